// What the desktop shell needs of the desktop: windows that each hold one
// web view showing one of the program's pages, the bridge that carries a
// page's calls in and their answers and events out, the tray, the global
// keys, and the main loop with its tasks, watches and stop requests. The
// shell decides which windows and pages there are and what they do; a body
// of this interface only does what it is told, on the main loop's thread
// unless a call says otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "game/shortcut.h"
#include "game/window_record.h"

namespace brindlet {

// A window's place and size in logical pixels (physical pixels divided by
// the window's scale).
struct WindowArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const WindowArea&) const = default;
};

struct ViewColour {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
};

// One window and its view, as the shell asks for them.
struct WebWindowSpec {
  std::string label;  // names the window in every later call
  std::string title;
  int width = 800;  // logical pixels
  int height = 600;
  std::optional<int> min_width;
  std::optional<int> min_height;
  bool centered = false;
  bool places_client_area = false;  // moves place the client area, not the frame
  bool decorated = true;
  bool transparent = false;  // see-through where the page paints nothing
  bool keep_above = false;
  bool skip_taskbar = false;  // also kept out of the pager
  bool focusable = true;
  bool resizable = true;
  bool dark = false;  // asks the desktop's dark look for the program
  std::optional<ViewColour> background;
  std::string icon_svg;  // the picture the window carries
  std::string page_uri;
  // Another window's label: the view runs in that view's page process, and
  // so shares its crashes. Empty: a process of its own.
  std::string beside;
  bool reports_moves = false;  // moved() and maximised() hear of this window
};

// The answer to one page call on its way back. Either call may come from
// any thread; the first one counts.
class PageReply {
 public:
  virtual ~PageReply() = default;
  // The bridge's answer text, JSON.
  virtual void answer(std::string json_text) = 0;
  // The call fails with `text`.
  virtual void refuse(std::string text) = 0;
};

struct ServedPage {
  std::string bytes;
  std::string content_type;
  std::string policy;  // the Content-Security-Policy it is served with
};

// The kinds of picture a page takes when pasted, in the order a picture is
// read when the clipboard offers several: its own bytes, not a copy drawn
// again. A picture of another kind arrives drawn again as a PNG.
inline constexpr std::array<std::string_view, 4> kPastedPictureTypes{"image/png", "image/jpeg", "image/gif",
                                                                     "image/webp"};

// The program's pages and their bridge, as the views serve them.
struct PageSite {
  std::string scheme;  // the pages' address scheme, answered by `serve`
  std::string origin;  // documents there get the bridge script
  // The bridge script, given the expression that reaches the body's
  // message channel (a function taking the call's text).
  std::function<std::string(std::string_view channel)> bridge_script;
  std::function<Result<ServedPage>(std::string_view uri, std::string_view path)> serve;
  // Whether a view may navigate to, or show, `uri`.
  std::function<bool(std::string_view uri)> may_show;
  // A page's call: the window's label, the address the view shows, the
  // call's text (none when the page sent no text).
  std::function<void(std::string_view label, std::string_view shown, std::optional<std::string_view> text,
                     std::shared_ptr<PageReply> reply)>
      on_call;
  // The script that hands a pasted picture of MIME `type` to the page at
  // `shown`; none leaves the page alone.
  std::function<std::optional<std::string>(std::string_view shown, std::string_view type, std::string_view bytes)>
      pasted_picture;
};

// What the windows tell the shell, on the main loop's thread.
struct WindowNews {
  std::function<void(std::string_view label)> moved;
  std::function<void(std::string_view label, bool maximised)> maximised;
  // The view's page process ended without being asked to.
  std::function<void(std::string_view label)> view_ended;
  // The view is drawn on screen again.
  std::function<void(std::string_view label)> view_mapped;
};

struct TrayEntry {
  std::string id;
  std::string text;
};

struct TraySpec {
  std::string icon_name;
  std::string theme_folder;  // where the host looks the icon up first; empty: none
  std::string title;
  std::vector<TrayEntry> items;
  std::function<void(std::string_view id)> on_click;
};

class WebDesktop {
 public:
  virtual ~WebDesktop() = default;

  // Connects to the desktop as `program_name`; false when it cannot.
  virtual bool start(std::string_view program_name) = 0;
  // Serves the pages to every view made afterwards; `site` must outlive them.
  virtual void open_pages(const PageSite* site, WindowNews news) = 0;
  // Lets every window, view, tray item and watch go.
  virtual void close() = 0;

  // The main loop.
  virtual void run() = 0;
  virtual void quit() = 0;
  // Whether the caller may touch the windows now: it is the loop's thread,
  // or start() has not run yet.
  virtual bool on_loop_thread() const = 0;
  // Any thread: runs `task` on the loop's thread, at once when called there.
  virtual void invoke(std::function<void()> task) = 0;
  // Any thread: runs `task` on a later turn of the loop, never at once. A
  // task the loop never runs is let go.
  virtual void post(std::function<void()> task) = 0;
  // Any thread: the same, once the loop has nothing else waiting.
  virtual void when_idle(std::function<void()> task) = 0;
  // Runs `on_ready` each time `handle` (a handle the system waits on) has
  // something to read, until close().
  virtual void watch(std::intptr_t handle, std::function<void()> on_ready) = 0;
  // Runs `on_stop` when the system asks the program to end (as at logout).
  virtual void on_stop_request(std::function<void()> on_stop) = 0;

  // Global keys, from any thread: a key grabbed runs `on_press` on the
  // loop's thread at each press.
  virtual bool has_keys() const = 0;
  virtual Result<void> grab_key(const Shortcut& key, std::function<void()> on_press) = 0;
  virtual void release_key(const Shortcut& key) = 0;

  // The windows, by label; calls naming no window do nothing.
  virtual void make_window(const WebWindowSpec& spec) = 0;
  virtual WindowHandle native_handle(std::string_view label) = 0;
  virtual void realize(std::string_view label) = 0;
  // Shows the window and its view; show_view shows the view alone, for a
  // window shown later.
  virtual void show(std::string_view label) = 0;
  virtual void show_view(std::string_view label) = 0;
  virtual void hide(std::string_view label) = 0;
  // Brings the window out of the dock and gives it the focus.
  virtual void present(std::string_view label) = 0;
  virtual void maximise(std::string_view label) = 0;
  virtual bool visible(std::string_view label) = 0;
  virtual bool minimised(std::string_view label) = 0;
  // The window's place and size as the desktop has them.
  virtual std::optional<WindowArea> area(std::string_view label) = 0;
  // Places the main window where the player left it.
  virtual void restore_area(std::string_view label, const WindowArea& area) = 0;
  virtual void move(std::string_view label, int x, int y) = 0;
  // The size of the window and its view; `exact` holds the window at that
  // size, so that neither the window manager nor the player resize it.
  virtual void resize(std::string_view label, int width, int height, bool exact) = 0;
  virtual void set_keep_above(std::string_view label, bool above) = 0;
  // Stacks the window just above another program's window `other`.
  virtual void stack_above(std::string_view label, WindowHandle other) = 0;
  // Lets the window take the keyboard focus, and gives it the focus when it
  // is shown; or keeps it from ever taking the focus.
  virtual void set_focusable(std::string_view label, bool focusable) = 0;
  // The parts of the window that are drawn and that take clicks, in its
  // physical pixels; an empty list of clickable parts passes every click.
  virtual void shape(std::string_view label, const std::vector<PixelEdges>& drawn,
                     const std::vector<PixelEdges>& clickable) = 0;
  // Physical pixels per logical one: of the window, and of the monitor at
  // a point in physical pixels.
  virtual int window_scale(std::string_view label) = 0;
  virtual int monitor_scale_at(int x, int y) = 0;

  // The views.
  virtual double zoom(std::string_view label) = 0;
  virtual void set_zoom(std::string_view label, double zoom) = 0;
  virtual void run_script(std::string_view label, const std::string& script) = 0;
  virtual bool view_mapped(std::string_view label) = 0;
  // After its page process ended: the view loads its page again, in a new
  // process, or beside its window's view in that one's, keeping its size,
  // zoom and whether it was shown.
  virtual void reload_page(std::string_view label) = 0;

  // The tray.
  virtual void make_tray(TraySpec spec) = 0;
  virtual void set_tray_text(std::string_view id, const std::string& text) = 0;
  // The items' texts in menu order; empty before the tray exists.
  virtual std::vector<std::string> tray_texts() = 0;

  // The program's logo, an SVG, drawn at `size` x `size` pixels as a PNG;
  // none when the system cannot read SVG.
  virtual std::optional<std::string> draw_icon(std::string_view svg, int size) = 0;
};

}  // namespace brindlet
