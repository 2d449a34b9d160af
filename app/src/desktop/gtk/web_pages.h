// The web side of the windows: one web context that serves the embedded
// pages on the page origin, the navigation guard, the page bridge and the
// events sent to the pages. The bridge's script and texts are the shell's
// (shell/page_bridge.h); here they travel through WebKit's script messages.
//
// Calls are served only for views made here and only while the view shows
// one of the program's HTML pages.
#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "base/mutex.h"
#include "shell/assets.h"
#include "shell/commands.h"
#include "shell/events.h"

namespace brindlet {

// A new web context that answers the page scheme from the embedded assets.
// The caller owns it.
WebKitWebContext* new_page_context();

// Serves every page call; false when no command has the call's name.
using CommandHandler = std::function<bool(CommandCall)>;

// A web view in `context` whose pages get the bridge, serving calls from the
// window `label` with `handler` (which must outlive the view), and that
// hands its pages pasted pictures (pasted_pictures.h). It starts a
// web process of its own.
WebKitWebView* new_bridged_view(WebKitWebContext* context, std::string label, const CommandHandler* handler);

// The same in the web process and context of `beside`, another view made
// here: the views share one process, each with its own bridge. A crash of
// that process ends every view in it, and a view that reloads afterwards
// gets a process of its own; a new view beside the reloaded one shares
// again.
WebKitWebView* new_bridged_view(WebKitWebView* beside, std::string label, const CommandHandler* handler);

// Refuses every navigation to another origin, every new window, and every
// response the view cannot show (downloads, dropped files).
void guard_navigation(WebKitWebView* view);

// Events for the pages: posting queues the event for its windows and asks
// the main loop to deliver it; it never waits for the main thread. Each
// window's events arrive in the order they were posted, but for "status":
// a status tells the whole state of the helper, so a window not shown gets
// only the last one that came while it was hidden, when it shows again.
// Waking a hidden page five times a second for a state it does not draw
// would cost the game a share of a core.
class PageEvents : public EventSender {
 public:
  PageEvents() = default;
  ~PageEvents() override;
  PageEvents(const PageEvents&) = delete;
  PageEvents& operator=(const PageEvents&) = delete;

  // Main thread: the view that shows the window `label`'s page; nullptr
  // forgets it. A view stays attached until it is forgotten or another
  // takes its place, and is forgotten before it is destroyed.
  void attach(std::string_view label, WebKitWebView* view);

  // `window` empty: every window.
  Result<void> post(std::string_view window, std::string_view name, std::string payload) override;

 private:
  struct Pending {
    std::string window;
    std::string name;
    std::string payload;
  };
  struct Attached {
    WebKitWebView* view = nullptr;
    gulong on_map = 0;  // the handler that hands over a held status
    std::string held;   // the script of the last status that came while hidden
  };
  static gboolean deliver_queued(gpointer self);
  static void on_view_mapped(GtkWidget* view, gpointer self);
  void deliver();

  Mutex lock_;
  std::deque<Pending> queue_ GUARDED_BY(lock_);
  guint source_ GUARDED_BY(lock_) = 0;
  std::map<std::string, Attached, std::less<>> views_;  // main thread only
};

}  // namespace brindlet
