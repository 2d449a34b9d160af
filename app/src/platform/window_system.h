// The window system: windows and their processes, the foreground, the
// window under a point, the cursor, and the wait for the desktop's news.
//
// Window handles are the window system's numbers of client windows (the
// windows the applications made, not the window manager's frames); 0 means
// none.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/window_record.h"
#include "platform/processes.h"

namespace brindlet {

// One top-level window as the window list gives it.
struct TopWindow {
  WindowHandle window = 0;
  std::uint32_t pid = 0;  // 0 when the window names no process
  std::string title;      // UTF-8
  bool visible = false;   // shown or minimised (not withdrawn)
  bool owned = false;     // a dialog or helper of another window
  std::int64_t area = 0;  // client width x height
};

struct ScreenPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

// A rectangle of the screen.
struct ScreenRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const ScreenRect&) const = default;

  bool contains(std::int64_t px, std::int64_t py) const {
    const std::int64_t dx = px - x, dy = py - y;
    return dx >= 0 && dy >= 0 && dx < width && dy < height;
  }
};

// Where a window's client area lies on the screen and which windows lie over
// it, as the window system told at one moment: a tick's point tests are
// answered from it instead of asking the window system for each point.
struct ClientCover {
  ScreenRect client;                // the client area
  ScreenRect screen;                // the whole screen
  std::vector<ScreenRect> above;    // windows above the client that overlap it, the allowed one apart
  std::vector<ScreenRect> solid;    // those of them that take input at every point (no part lets it through)
  std::vector<ScreenRect> allowed;  // where the allowed window overlaps it

  // Every point of the area lies on the screen, and no window but the
  // allowed one lies over it.
  bool clear() const {
    const std::int64_t right = std::int64_t{client.x} + client.width, bottom = std::int64_t{client.y} + client.height;
    return above.empty() && client.x >= screen.x && client.y >= screen.y &&
           right <= std::int64_t{screen.x} + screen.width && bottom <= std::int64_t{screen.y} + screen.height;
  }
  // Whether the client point (x, y), in pixels, takes input in the window
  // or the allowed one: true for a point of the area that no window above
  // overlaps (as for window_at, the screen's edges do not matter); false
  // for one under a solid window above, and not under the allowed window;
  // nullopt when the cover cannot tell (a point outside the area, or where
  // only the window system knows which window takes input).
  std::optional<bool> shows(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= client.width || y >= client.height) return std::nullopt;
    const std::int64_t px = std::int64_t{client.x} + x, py = std::int64_t{client.y} + y;
    auto under = [&](const std::vector<ScreenRect>& rects) {
      for (const ScreenRect& rect : rects) {
        if (rect.contains(px, py)) return true;
      }
      return false;
    };
    if (!under(above)) return true;
    if (under(solid) && !under(allowed)) return false;
    return std::nullopt;
  }
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // Processes and windows.
  virtual std::vector<ProcessEntry> list_processes() = 0;
  // Every top-level window of the window manager's list, topmost first.
  virtual std::vector<TopWindow> top_level_windows() = 0;
  virtual bool window_exists(WindowHandle window) = 0;
  virtual bool window_minimised(WindowHandle window) = 0;
  // Width and height of the client area; nullopt when it cannot be read.
  virtual std::optional<std::pair<std::int32_t, std::int32_t>> client_size(WindowHandle window) = 0;
  // The screen position of the client area's top-left corner.
  virtual std::optional<ScreenPoint> client_origin(WindowHandle window) = 0;
  virtual std::uint32_t own_pid() = 0;

  // The foreground window; 0 when none.
  virtual WindowHandle foreground_window() = 0;
  // Asks for the window to be brought to the front (restored when minimised).
  virtual void bring_to_front(WindowHandle window) = 0;
  // Waits until the window system tells that `window` is the foreground
  // window, or until `deadline`; answers whether it is. Any thread: the wait
  // takes no news from wait_for_window_news.
  virtual bool wait_for_foreground(WindowHandle window, std::chrono::steady_clock::time_point deadline) = 0;
  // The top-level window that takes input at the point; 0 when none. A
  // window whose input shape leaves the point out (click-through) is passed
  // over.
  virtual WindowHandle window_at(ScreenPoint point) = 0;
  virtual std::optional<ScreenPoint> cursor_position() = 0;
  // Waits until the window system tells of a change of its list of
  // top-level windows, of the active window, or of what top_level_windows()
  // last said of a listed window (title, process, shown), until wake_window_wait() is
  // called, or until `deadline` (none: no end). A wake that comes while no
  // wait runs ends the next one at once. Answers whether news came.
  virtual bool wait_for_window_news(std::optional<std::chrono::steady_clock::time_point> deadline) = 0;
  // Ends the wait under way, or the next one; any thread.
  virtual void wake_window_wait() = 0;

  // The client area of `window` and the windows above it that overlap it,
  // `allowed` apart; nullopt when that cannot be told (callers then test
  // points one by one through window_at).
  virtual std::optional<ClientCover> client_cover(WindowHandle, WindowHandle /*allowed*/) { return std::nullopt; }
};

}  // namespace brindlet
