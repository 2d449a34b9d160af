// Fakes of plain data for unit tests of the code above the platform, one for
// each of its concepts: the test sets up windows, processes, held keys,
// pictures and the clipboard, and reads back every input batch, every
// bring-to-front request and the calls made. A test fakes only the concepts
// its code uses; `FakePlatform` puts all four together, over one lock, for
// code that takes the whole platform.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>

#include "platform/platform.h"

namespace brindlet::testing {

// What every fake shares: the lock its data is set and read under, one for
// all of them when they are put together, so that a fake's hook (a key the
// game answers with a copy) may touch another's data.
class FakeState {
 public:
  using Clock = std::chrono::steady_clock;
  // Everything the fakes hold may be set and read by the test while holding
  // `lock` (or before other threads run).
  mutable std::recursive_mutex lock;
};

class FakeWindowSystem : public virtual WindowSystem, public virtual FakeState {
 public:
  struct WindowState {
    bool exists = true;
    bool minimised = false;
    std::int32_t width = 800;
    std::int32_t height = 600;
    std::optional<ScreenPoint> origin = ScreenPoint{0, 0};
  };

  std::vector<ProcessEntry> processes;
  std::vector<TopWindow> windows;
  std::map<WindowHandle, WindowState> states;
  WindowHandle foreground = 0;
  // Called with the window on each bring_to_front; the default does nothing,
  // so a test decides whether the window comes to the front.
  std::function<void(WindowHandle)> on_bring_to_front;
  std::vector<WindowHandle> brought_to_front;
  std::function<WindowHandle(ScreenPoint)> window_at_point = [](ScreenPoint) { return WindowHandle{0}; };
  std::vector<ScreenPoint> points_asked;
  std::optional<ScreenPoint> cursor = ScreenPoint{0, 0};
  std::uint32_t pid = 4242;

  int list_processes_calls = 0;
  int window_list_calls = 0;

  // Tells a wait for the desktop's news that the windows changed, as the
  // window manager's list or the active window does on a desktop.
  void announce_news();
  // The waits for news begun, and the wakes asked for.
  int news_waits = 0;
  int wakes = 0;

  // Adds a visible, unowned top-level window with its state.
  void add_window(WindowHandle window, std::uint32_t owner_pid, std::string title, std::int32_t width = 800,
                  std::int32_t height = 600);

  std::vector<ProcessEntry> list_processes() override;
  std::vector<TopWindow> top_level_windows() override;
  bool window_exists(WindowHandle window) override;
  bool window_minimised(WindowHandle window) override;
  std::optional<std::pair<std::int32_t, std::int32_t>> client_size(WindowHandle window) override;
  std::optional<ScreenPoint> client_origin(WindowHandle window) override;
  std::uint32_t own_pid() override;
  WindowHandle foreground_window() override;
  void bring_to_front(WindowHandle window) override;
  // Until `foreground` is the window: a test that sets it later announces
  // the news.
  bool wait_for_foreground(WindowHandle window, Clock::time_point deadline) override;
  WindowHandle window_at(ScreenPoint point) override;
  std::optional<ScreenPoint> cursor_position() override;
  bool wait_for_window_news(std::optional<Clock::time_point> deadline) override;
  void wake_window_wait() override;

 private:
  std::condition_variable_any news_changed_;
  std::uint64_t news_ = 0;
  std::uint64_t news_taken_ = 0;
  bool woken_ = false;
};

class FakeScreenCapture : public virtual ScreenCapture, public virtual FakeState {
 public:
  std::map<WindowHandle, std::function<std::optional<CapturedFrame>(CaptureRect)>> pictures;

  std::optional<CapturedFrame> capture_client_area(WindowHandle window, CaptureRect rect,
                                                   CaptureStorage storage = {}) override;
};

class FakeInput : public virtual InputInjection, public virtual FakeState {
 public:
  struct Batch {
    Clock::time_point at;
    std::vector<InputEvent> events;
    std::size_t taken = 0;
  };

  std::set<std::uint8_t> held;
  // How many elements each coming send_input call takes; calls beyond the
  // queue take all.
  std::deque<std::size_t> accept;
  std::vector<Batch> batches;
  // Called under `lock` after each send_input with the events it took, so
  // that a test can answer keys as the game would.
  std::function<void(const std::vector<InputEvent>&)> on_input;
  std::uint64_t idle_ms = 0;

  // The events of every batch so far, in order.
  std::vector<InputEvent> all_events() const;

  std::size_t send_input(const std::vector<InputEvent>& batch) override;
  bool key_held(std::uint8_t vk) override;
  std::uint64_t idle_milliseconds() override;
};

class FakeClipboard : public virtual Clipboard, public virtual FakeState {
 public:
  ClipboardSnapshot clipboard;
  std::uint64_t sequence = 0;
  bool clipboard_busy = false;    // save/read answer busy
  bool refuse_ownership = false;  // restore and set fail
  bool refuse_text = false;       // only set_clipboard_text fails
  std::vector<ClipboardSnapshot> clipboard_writes;
  // A clipboard that tells of its reads (a paste), which a test makes
  // with read_by_game(); without, it cannot tell.
  bool tells_reads = false;
  std::uint64_t reads = 0;
  void read_by_game();

  std::optional<ClipboardSnapshot> save_clipboard() override;
  bool restore_clipboard(const ClipboardSnapshot& contents) override;
  bool set_clipboard_text(const std::string& text) override;
  std::optional<std::string> clipboard_text() override;
  std::uint64_t clipboard_sequence() override;
  std::uint64_t clipboard_reads() override;
  bool wait_for_clipboard_read(std::uint64_t seen, Clock::time_point deadline) override;

 private:
  std::condition_variable_any read_done_;
};

class FakePlatform : public Platform,
                     public FakeWindowSystem,
                     public FakeScreenCapture,
                     public FakeInput,
                     public FakeClipboard {};

// Shorthands for expected input events.
inline InputEvent key_down(std::uint8_t vk) { return {InputEvent::Kind::key, vk, false}; }
inline InputEvent key_up(std::uint8_t vk) { return {InputEvent::Kind::key, vk, true}; }
inline InputEvent button_down(std::uint8_t code) { return {InputEvent::Kind::button, code, false}; }
inline InputEvent button_up(std::uint8_t code) { return {InputEvent::Kind::button, code, true}; }

}  // namespace brindlet::testing
