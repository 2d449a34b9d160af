/*
 * Answers the platform's calls from plain data a test sets, and records the requests made so that
 * the test can read them back. Hooks such as on_input run with the shared lock held; it is
 * recursive, so a hook may call the fakes again on its own thread. The waits pair a counter or
 * value with a condition variable: whoever changes one under the lock notifies, and the waiter
 * looks at it again before sleeping.
 */
#include "fake_platform.h"

namespace brindlet::testing {

void FakeWindowSystem::add_window(WindowHandle window, std::uint32_t owner_pid, std::string title, std::int32_t width,
                                  std::int32_t height) {
  std::lock_guard guard(lock);
  TopWindow top;
  top.window = window;
  top.pid = owner_pid;
  top.title = std::move(title);
  top.visible = true;
  // Widened before the multiplication: 70000 x 40000 is 2,800,000,000, more than 32 bits signed
  // can hold.
  top.area = std::int64_t{width} * height;
  windows.push_back(top);
  WindowState state;
  state.width = width;
  state.height = height;
  // Adding a handle again replaces its state but leaves two entries in `windows`, so it is listed
  // twice, both with the newest size.
  states[window] = state;
}

void FakeWindowSystem::announce_news() {
  std::lock_guard guard(lock);
  ++news_;
  news_changed_.notify_all();
}

bool FakeWindowSystem::wait_for_window_news(std::optional<Clock::time_point> deadline) {
  // The wait releases one level of the recursive lock, so the caller must not hold it already, or
  // no other thread could announce anything.
  std::unique_lock guard(lock);
  ++news_waits;
  while (true) {
    // Counting keeps news announced before the wait began, and folds several announcements into
    // one: with 3 announced and 1 taken, this wait returns true at once and the next one sleeps.
    if (news_ != news_taken_) {
      news_taken_ = news_;
      return true;
    }
    // A wake stays set until a wait uses it up, even if it came before that wait. News goes first,
    // so a wake that arrives with it ends the following wait.
    if (std::exchange(woken_, false)) return false;
    if (!deadline) {
      news_changed_.wait(guard);
    } else if (news_changed_.wait_until(guard, *deadline) == std::cv_status::timeout) {
      return false;
    }
  }
}

void FakeWindowSystem::wake_window_wait() {
  std::lock_guard guard(lock);
  ++wakes;
  woken_ = true;
  news_changed_.notify_all();
}

std::vector<InputEvent> FakeInput::all_events() const {
  std::lock_guard guard(lock);
  std::vector<InputEvent> out;
  // Only the part of each batch that was taken: 2 of a batch of 4 adds its first two events.
  for (const Batch& b : batches)
    out.insert(out.end(), b.events.begin(), b.events.begin() + static_cast<std::ptrdiff_t>(b.taken));
  return out;
}

std::vector<ProcessEntry> FakeWindowSystem::list_processes() {
  std::lock_guard guard(lock);
  ++list_processes_calls;
  return processes;
}

std::vector<TopWindow> FakeWindowSystem::top_level_windows() {
  std::lock_guard guard(lock);
  ++window_list_calls;
  std::vector<TopWindow> out;
  for (TopWindow w : windows) {
    auto it = states.find(w.window);
    if (it == states.end() || !it->second.exists) continue;
    // Worked out from the state on a copy, so a test resizes a window through `states` alone.
    w.area = std::int64_t{it->second.width} * it->second.height;
    out.push_back(w);
  }
  return out;
}

bool FakeWindowSystem::window_exists(WindowHandle window) {
  std::lock_guard guard(lock);
  auto it = states.find(window);
  return it != states.end() && it->second.exists;
}

bool FakeWindowSystem::window_minimised(WindowHandle window) {
  std::lock_guard guard(lock);
  auto it = states.find(window);
  return it != states.end() && it->second.exists && it->second.minimised;
}

std::optional<std::pair<std::int32_t, std::int32_t>> FakeWindowSystem::client_size(WindowHandle window) {
  std::lock_guard guard(lock);
  auto it = states.find(window);
  if (it == states.end() || !it->second.exists) return std::nullopt;
  return std::make_pair(it->second.width, it->second.height);
}

std::optional<ScreenPoint> FakeWindowSystem::client_origin(WindowHandle window) {
  std::lock_guard guard(lock);
  auto it = states.find(window);
  if (it == states.end() || !it->second.exists) return std::nullopt;
  return it->second.origin;
}

std::uint32_t FakeWindowSystem::own_pid() { return pid; }

WindowHandle FakeWindowSystem::foreground_window() {
  std::lock_guard guard(lock);
  return foreground;
}

void FakeWindowSystem::bring_to_front(WindowHandle window) {
  std::lock_guard guard(lock);
  brought_to_front.push_back(window);
  if (on_bring_to_front) on_bring_to_front(window);
}

bool FakeWindowSystem::wait_for_foreground(WindowHandle window, Clock::time_point deadline) {
  std::unique_lock guard(lock);
  while (foreground != window) {
    // Looks once more at the deadline, which finds a `foreground` that was set without an
    // announcement.
    if (news_changed_.wait_until(guard, deadline) == std::cv_status::timeout) return foreground == window;
  }
  return true;
}

WindowHandle FakeWindowSystem::window_at(ScreenPoint point) {
  std::lock_guard guard(lock);
  points_asked.push_back(point);
  return window_at_point(point);
}

std::optional<ScreenPoint> FakeWindowSystem::cursor_position() {
  std::lock_guard guard(lock);
  return cursor;
}

std::optional<CapturedFrame> FakeScreenCapture::capture_client_area(WindowHandle window, CaptureRect rect,
                                                                    CaptureStorage /*storage*/) {
  std::lock_guard guard(lock);
  auto it = pictures.find(window);
  if (it == pictures.end()) return std::nullopt;
  return it->second(rect);
}

std::size_t FakeInput::send_input(const std::vector<InputEvent>& batch) {
  std::lock_guard guard(lock);
  std::size_t taken = batch.size();
  // Each call uses up one limit: with `accept` holding just 1, a batch of 3 has 1 event taken and
  // the next batch is taken whole. A limit of 5 on a batch of 3 still gives 3.
  if (!accept.empty()) {
    taken = std::min(taken, accept.front());
    accept.pop_front();
  }
  // Recorded before the hook runs, so input the hook sends itself comes later in `batches`.
  batches.push_back(Batch{Clock::now(), batch, taken});
  if (on_input) on_input(std::vector<InputEvent>(batch.begin(), batch.begin() + static_cast<std::ptrdiff_t>(taken)));
  return taken;
}

bool FakeInput::key_held(std::uint8_t vk) {
  std::lock_guard guard(lock);
  return held.count(vk) != 0;
}

std::uint64_t FakeInput::idle_milliseconds() { return idle_ms; }

std::optional<ClipboardSnapshot> FakeClipboard::save_clipboard() {
  std::lock_guard guard(lock);
  if (clipboard_busy) return std::nullopt;
  return clipboard;
}

bool FakeClipboard::restore_clipboard(const ClipboardSnapshot& contents) {
  std::lock_guard guard(lock);
  if (refuse_ownership) return false;
  clipboard = contents;
  clipboard_writes.push_back(contents);
  ++sequence;
  return true;
}

bool FakeClipboard::set_clipboard_text(const std::string& text) {
  {
    std::lock_guard guard(lock);
    if (refuse_text) return false;
  }
  // Goes through restore_clipboard, so `refuse_ownership` applies here too, and a success is
  // recorded and raises `sequence`.
  return restore_clipboard({{"UTF8_STRING", text}});
}

std::optional<std::string> FakeClipboard::clipboard_text() {
  std::lock_guard guard(lock);
  if (clipboard_busy) return std::nullopt;
  for (const ClipboardEntry& e : clipboard) {
    if (e.type == "UTF8_STRING") return e.bytes;
  }
  return std::nullopt;
}

std::uint64_t FakeClipboard::clipboard_sequence() {
  std::lock_guard guard(lock);
  return sequence;
}

void FakeClipboard::read_by_game() {
  std::lock_guard guard(lock);
  ++reads;
  read_done_.notify_all();
}

std::uint64_t FakeClipboard::clipboard_reads() {
  std::lock_guard guard(lock);
  return reads;
}

bool FakeClipboard::wait_for_clipboard_read(std::uint64_t seen, Clock::time_point deadline) {
  std::unique_lock guard(lock);
  if (!tells_reads) return false;
  // `seen` is a count taken before the paste, so a read that came in between is not missed: with 2
  // seen and 3 now, this returns without sleeping.
  while (reads == seen) {
    if (read_done_.wait_until(guard, deadline) == std::cv_status::timeout) return reads != seen;
  }
  return true;
}

}  // namespace brindlet::testing
