// Events for the pages: posting queues the event for its windows and asks
// the main loop to deliver it; it never waits for the main thread. Each
// window's events arrive in the order they were posted, but for "status":
// a status tells the whole state of the helper, so a window not shown gets
// only the last one that came while it was hidden, when it shows again.
// Waking a hidden page five times a second for a state it does not draw
// would cost the game a share of a core.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/mutex.h"
#include "platform/web_desktop.h"
#include "shell/events.h"

namespace brindlet {

class PageEvents : public EventSender {
 public:
  // `desktop` must outlive the events.
  explicit PageEvents(WebDesktop& desktop);
  ~PageEvents() override;
  PageEvents(const PageEvents&) = delete;
  PageEvents& operator=(const PageEvents&) = delete;

  // Main thread: the window `label`'s view takes events from now on (true),
  // or no more (false), forgetting what was held for it. A view is
  // forgotten before it goes.
  void attach(std::string_view label, bool attached);
  // Main thread: the window's view is drawn again; it gets the status held
  // for it.
  void view_mapped(std::string_view label);

  // `window` empty: every window.
  Result<void> post(std::string_view window, std::string_view name, std::string payload) override;

 private:
  struct Pending {
    std::string window;
    std::string name;
    std::string payload;
  };
  void deliver();

  WebDesktop& desktop_;
  Mutex lock_;
  std::deque<Pending> queue_ GUARDED_BY(lock_);
  bool asked_ GUARDED_BY(lock_) = false;  // a delivery waits on the loop
  // Attached views by label, with the script of the last status that came
  // while hidden; main thread only.
  std::map<std::string, std::string, std::less<>> views_;
  // Lets a delivery that the loop runs after the events are gone do nothing.
  std::shared_ptr<PageEvents*> alive_ GUARDED_BY(lock_);
};

}  // namespace brindlet
