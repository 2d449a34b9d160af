// The one road to the game and the desktop.
//
// `Platform` holds the primitive operations of the window system: windows and
// their processes, the foreground, the window under a point, screen capture,
// injected input, held keys, idle time and the clipboard. Everything built on
// them (the game window tracker, key chords, pasting, the overlay's keyboard
// hand-over) is plain code over this interface, in the headers beside it, so
// that callers can be tested against the recording fake as well as against a
// real desktop.
//
// Window handles are the window system's numbers of client windows (the
// windows the applications made, not the window manager's frames); 0 means
// none.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clipboard_snapshot.h"
#include "platform/processes.h"
#include "game/window_record.h"

namespace brindlet {

// One top-level window as the window list gives it.
struct TopWindow {
  WindowHandle window = 0;
  std::uint32_t pid = 0;     // 0 when the window names no process
  std::string title;         // UTF-8
  bool visible = false;      // shown or minimised (not withdrawn)
  bool owned = false;        // a dialog or helper of another window
  std::int64_t area = 0;     // client width x height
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
  ScreenRect client;              // the client area
  ScreenRect screen;              // the whole screen
  std::vector<ScreenRect> above;  // windows above the client that overlap it, the allowed one apart
  std::vector<ScreenRect> solid;  // those of them that take input at every point (no part lets it through)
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

// A rectangle in client-area pixels, relative to the client's top-left corner.
struct CaptureRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Pixels of a capture: rows top-down, each pixel blue, green, red and a
// fourth byte without meaning; stride is always width x 4.
struct CapturedFrame {
  std::vector<std::uint8_t> pixels;
  std::uint64_t stride = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Pixels lent without a copy (the memory the window system wrote them
  // to, kept for as long as this is held); `pixels` is then empty.
  std::shared_ptr<const std::uint8_t> lent;

  const std::uint8_t* data() const { return lent ? lent.get() : pixels.data(); }
};

// Where a capture may put its pixels: into the storage of an earlier
// capture (`room`), when large enough, instead of new memory; and, when
// `lend` is set, nowhere at all, the capture lending the memory the window
// system wrote them to (see CapturedFrame::lent).
struct CaptureStorage {
  std::vector<std::uint8_t> room;
  bool lend = false;
};

// One element of an input batch. `code` is a virtual-key code for keys and
// one of the mouse codes 1, 2, 4, 5, 6 for buttons.
struct InputEvent {
  enum class Kind : std::uint8_t { key, button };
  Kind kind = Kind::key;
  std::uint8_t code = 0;
  bool up = false;
  bool operator==(const InputEvent&) const = default;
};

class Platform {
 public:
  virtual ~Platform() = default;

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

  // Copies the rectangle of the client area as the screen shows it.
  virtual std::optional<CapturedFrame> capture_client_area(WindowHandle window, CaptureRect rect,
                                                           CaptureStorage storage = {}) = 0;

  // Injects the events in order; answers how many were injected (a shorter
  // count means the rest was refused).
  virtual std::size_t send_input(const std::vector<InputEvent>& batch) = 0;
  // Whether the key (a virtual-key code; 16, 17, 18 mean either Shift, Ctrl,
  // Alt) is held down right now.
  virtual bool key_held(std::uint8_t vk) = 0;
  // Milliseconds since the last keyboard or mouse input of the desktop; 0
  // when unknown.
  virtual std::uint64_t idle_milliseconds() = 0;

  // The clipboard. `save_clipboard` gives nullopt when the clipboard's owner
  // did not answer in time (busy), an empty list when the clipboard is empty.
  // It keeps the kinds worth keeping within the bounds of
  // base/clipboard_snapshot.h, and waits for the owner kMostClipboardWait
  // at most: a kind that does not come in time, or would not fit, is left
  // out.
  virtual std::optional<ClipboardSnapshot> save_clipboard() = 0;
  // Makes this program the clipboard's owner serving these contents (an
  // empty snapshot empties the clipboard). False when ownership was refused,
  // or the contents are not within those bounds.
  virtual bool restore_clipboard(const ClipboardSnapshot& contents) = 0;
  // Makes this program the owner serving the text as UTF-8 text.
  virtual bool set_clipboard_text(const std::string& text) = 0;
  // The clipboard's text, of kMostClipboardBytes at most; nullopt when there
  // is none, it is larger, or the owner is busy.
  virtual std::optional<std::string> clipboard_text() = 0;
  // Raised by one at every change of the clipboard's owner, our own changes
  // included; tells whether someone replaced the contents.
  virtual std::uint64_t clipboard_sequence() = 0;
};

}  // namespace brindlet
