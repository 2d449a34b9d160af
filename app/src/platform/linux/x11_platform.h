// The platform on an X11 desktop. This file opens the connections; each
// concept has a body of its own (x11_windows, x11_capture, x11_input,
// x11_clipboard) over the state they share (x11_state.h).
//
// Windows: the window manager's client list (_NET_CLIENT_LIST_STACKING,
// else _NET_CLIENT_LIST), processes through _NET_WM_PID, minimised through
// WM_STATE and _NET_WM_STATE_HIDDEN, the foreground through
// _NET_ACTIVE_WINDOW. The news a wait ends on is a change of the root's
// _NET_CLIENT_LIST or _NET_ACTIVE_WINDOW, which the window manager makes
// as windows come, go and take the focus, or a change of a listed window's
// names, _NET_WM_PID, WM_STATE or mapping (a window is often listed before
// it is shown and named after). The window at a point follows the stacking order of the
// root's children and each window's input shape, so a click-through window
// (empty input shape) counts as not there. Window handles are the X window
// ids of the client windows.
//
// Capture: while a compositing manager runs (it owns _NET_WM_CM_S<screen>),
// every top-level window has a picture of its own in the server, and the
// game's is read through XComposite: windows lying over the game, the
// overlay among them, are left out, as a window excluded from capture is.
// Without a compositing manager the root window is read, that is what the
// screen shows: windows lying over the game are part of the picture. X has
// no way to keep one window out of that, so the overlay is not left out;
// callers that must not read the overlay rely on the point test
// (`point_on_game_window`), which counts the overlay as part of the game.
// Only the asked rectangle is copied, through MIT-SHM when the server offers
// it, else with XGetImage; parts of the rectangle outside the source (off
// the screen, or outside the game's picture) come out as zero bytes.
//
// Input goes through XTest. Virtual-key codes are mapped to keysyms and then
// to keycodes through the current keyboard map; the mouse codes 1, 2, 4, 5, 6
// are the X buttons 1, 3, 2, 8, 9. A key without a keycode in the map is
// refused, which ends the batch there.
//
// The clipboard is the CLIPBOARD selection, served by a thread of its own on
// a separate connection. X keeps no change counter: ownership changes
// reported by XFixes are counted instead. Contents this program set or
// restored are served for as long as it owns the selection; large data goes
// in incremental chunks both ways. A save asks only for the kinds worth
// keeping (base/clipboard_snapshot.h) among those the owner lists, when they
// come as 8-bit data, within the cap on their bytes (larger data is refused
// as soon as its size is known, before it is taken) and the one wait for the
// whole save. An entry's type is the name of its target atom (UTF8_STRING,
// text/plain;charset=utf-8, image/png...).
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace brindlet {

class X11Platform : public Platform {
 public:
  enum class CaptureMethod { automatic, shared_memory, get_image };

  // Opens the display (nullptr: $DISPLAY); nullptr when it cannot be opened.
  static std::unique_ptr<X11Platform> open(const char* display_name = nullptr);
  ~X11Platform() override;

  std::vector<ProcessEntry> list_processes() override;
  std::vector<TopWindow> top_level_windows() override;
  bool window_exists(WindowHandle window) override;
  bool window_minimised(WindowHandle window) override;
  std::optional<std::pair<std::int32_t, std::int32_t>> client_size(WindowHandle window) override;
  std::optional<ScreenPoint> client_origin(WindowHandle window) override;
  std::uint32_t own_pid() override;
  WindowHandle foreground_window() override;
  void bring_to_front(WindowHandle window) override;
  bool wait_for_foreground(WindowHandle window, std::chrono::steady_clock::time_point deadline) override;
  WindowHandle window_at(ScreenPoint point) override;
  std::optional<ScreenPoint> cursor_position() override;
  bool wait_for_window_news(std::optional<std::chrono::steady_clock::time_point> deadline) override;
  void wake_window_wait() override;
  std::optional<ClientCover> client_cover(WindowHandle window, WindowHandle allowed) override;
  std::optional<CapturedFrame> capture_client_area(WindowHandle window, CaptureRect rect,
                                                   CaptureStorage storage = {}) override;
  std::size_t send_input(const std::vector<InputEvent>& batch) override;
  bool key_held(std::uint8_t vk) override;
  std::uint64_t idle_milliseconds() override;
  std::optional<ClipboardSnapshot> save_clipboard() override;
  bool restore_clipboard(const ClipboardSnapshot& contents) override;
  bool set_clipboard_text(const std::string& text) override;
  std::optional<std::string> clipboard_text() override;
  std::uint64_t clipboard_sequence() override;
  std::uint64_t clipboard_reads() override;
  bool wait_for_clipboard_read(std::uint64_t seen, std::chrono::steady_clock::time_point deadline) override;

  // Chooses how pictures are taken; automatic is shared memory when the
  // server offers it.
  void set_capture_method(CaptureMethod method);
  bool shared_memory_available() const;

  struct State;

 private:
  explicit X11Platform(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The keysym a virtual-key code stands for; 0 when it has none.
unsigned long keysym_for_virtual_key(std::uint8_t vk);

}  // namespace brindlet
