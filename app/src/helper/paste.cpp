/*
 * Types a text into the game's chat by lending it to the clipboard and sending keys.
 * open_chat_window links one paste to the next: a paste sets it, a detached watcher thread clears
 * it when the chat counts as closed, and the next paste reads it to choose its first key. The
 * watchers use the caller's platform and typing by reference, so end_chat_watchers must return
 * before either goes.
 */
#include "helper/paste.h"

#include <system_error>
#include <thread>

#include "platform/clipboard_loan.h"
#include "platform/game_input.h"

namespace brindlet {

using namespace std::chrono_literals;

namespace {

// Counts a watcher in; false once the watchers are ended.
bool enter_watcher(ChatWatchers& watchers) {
  // Testing the flag and raising the count under one lock means the ending either sees this
  // watcher or keeps it from starting.
  LockGuard guard(watchers.lock);
  if (watchers.ending.load()) return false;
  ++watchers.running;
  return true;
}

// The watcher's last touch of the shared state: the ending waits for it.
void leave_watcher(ChatWatchers& watchers) {
  LockGuard guard(watchers.lock);
  --watchers.running;
  watchers.changed.notify_all();
}

// Starts the watcher of a chat the paste opened; false when none could start.
bool start_watcher(Platform& platform, GameTyping& typing, WindowHandle window) {
  if (!enter_watcher(typing.watchers)) return false;
  try {
    std::thread([&platform, &typing, window] {
      watch_chat_input(platform, typing, window);
      leave_watcher(typing.watchers);
    }).detach();
  } catch (const std::system_error&) {
    // The thread never ran, so its count is taken back here; otherwise end_chat_watchers would
    // wait forever.
    leave_watcher(typing.watchers);
    return false;
  }
  return true;
}

}  // namespace

Result<void> paste_into_game(Platform& platform, GameTyping& typing, WindowHandle window, const std::string& text) {
  WindowHandle previous = typing.open_chat_window.load();
  if (platform.foreground_window() != window) {
    platform.bring_to_front(window);
    std::this_thread::sleep_for(80ms);
  }
  if (window == 0 || platform.foreground_window() != window) return fail(std::string(kGameNotInFrontText));

  std::optional<ClipboardLoan> loan = ClipboardLoan::take(platform);
  if (!loan || !loan->lend_text(text)) return fail(std::string(kClipboardBusyText));

  typing.typing_into_game.store(true);
  // In a chat that is still open, Ctrl+A selects the old text so that the paste replaces it; Enter
  // there would send it.
  Result<void> first = previous == window ? press_ctrl_key(platform, 65) : send_key_combo(platform, 13);
  Result<void> result = first;
  if (first.ok()) {
    typing.open_chat_window.store(window);
    std::this_thread::sleep_for(60ms);
    result = press_ctrl_key(platform, 86);
  }
  typing.typing_into_game.store(false);

  // The game reads the clipboard some time after the key press; giving it back at once could paste
  // the earlier contents.
  std::this_thread::sleep_for(200ms);
  loan->give_back();

  if (first.ok() && previous != window && typing.open_chat_window.load() == window) {
    // Without a watcher nobody would see the chat close: count it closed.
    if (!start_watcher(platform, typing, window)) typing.open_chat_window.store(0);
  }
  return result;
}

void watch_chat_input(Platform& platform, GameTyping& typing, WindowHandle window, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline && !typing.watchers.ending.load()) {
    // Enter or Esc pressed in another window does not close the game's chat, so the keys count
    // only while the game is in front.
    if (platform.foreground_window() == window && (platform.key_held(13) || platform.key_held(27))) break;
    std::this_thread::sleep_for(10ms);
  }
  typing.open_chat_window.store(0);
}

void end_chat_watchers(GameTyping& typing) {
  ChatWatchers& watchers = typing.watchers;
  UniqueLock guard(watchers.lock);
  watchers.ending.store(true);
  while (watchers.running > 0) guard.wait(watchers.changed);
}

}  // namespace brindlet
