// The auto helper's part of the live state: the engine's status, the game
// window it found, the sound channel and the typing into the game.
//
// | lock              | rank | guards                                             |
// |-------------------|------|----------------------------------------------------|
// | stash_typing_lock | 50   | every keystroke and paste sent into the game       |
// | engine_status     | 60   | the engine's copies and runtime state              |
// | game_window       | 70   | the game window of the engine's latest lookup;     |
// |                   |      | readers copy it and let go before calling the      |
// |                   |      | window system                                      |
//
// Order: the price check lock -> stash_typing_lock -> the overlay state lock;
// engine_status -> game_window (the status record reads both at once).
// engine_status shares its rank with the app settings lock: never both. The
// engine thread takes every lock alone, except that it holds engine_status
// through a whole tick of the rules, key presses included. game_window is
// never held together with the overlay state or the run store, nor while
// waiting or calling the window system.
//
// `sound_sender` needs no lock: the channel takes its own for each send.
// The engine bell's lock is a leaf: only the engine's wake runs under it,
// which takes no lock.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <optional>
#include <utility>

#include "base/channel.h"
#include "base/guarded.h"
#include "base/lock_rank.h"
#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "game/window_record.h"
#include "helper/engine_status.h"
#include "rules/sounds.h"

namespace brindlet {

inline constexpr LockRank kStashTypingRank{50};
inline constexpr LockRank kEngineStatusRank{60};
inline constexpr LockRank kGameWindowRank{70};

// The chat watcher threads the pastes started. They poll the desktop
// connection of the paste, so the program ends them and waits for them
// before that connection goes away. `lock` is a leaf: nothing is taken
// while it is held.
struct ChatWatchers {
  Mutex lock;
  std::condition_variable changed;
  int running GUARDED_BY(lock) = 0;
  // Set once by the program's end; no watcher starts after it.
  std::atomic<bool> ending{false};
};

// Typing into the game, shared by the pastes, the watcher threads and the
// engine loop (which reads both on every tick).
struct GameTyping {
  // The window in which the last paste opened the chat input, until the
  // player is seen closing it; 0 when none.
  std::atomic<WindowHandle> open_chat_window{0};
  // True while a paste or the stash search typing sends its keys.
  std::atomic<bool> typing_into_game{false};
  ChatWatchers watchers;
};

// Wakes the engine thread while it waits for news of the desktop (no game
// window followed): rung by whatever changes what the engine does without a
// game, that is arming, the settings, the HUD layout, a move of the main
// window, a shortcut found busy and the quit. A ring while the engine is
// busy ends its next wait.
class EngineBell {
 public:
  // What a ring does; the engine sets its desktop's wake while it runs and
  // clears it (an empty function) before it ends.
  void set_waker(std::function<void()> waker) {
    LockGuard guard(lock_);
    waker_ = std::move(waker);
  }
  void ring() {
    LockGuard guard(lock_);
    if (waker_) waker_();
  }

 private:
  Mutex lock_;
  std::function<void()> waker_ GUARDED_BY(lock_);
};

// Shortcuts whose registration may fail because another program holds the key.
enum class ShortcutSlot { price = 0, toggle = 1, overlay = 2, notes = 3, stash = 4 };

struct HelperPart {
  explicit HelperPart(EngineStatus engine = {})
      : engine_status(std::move(engine), kEngineStatusRank, "engine_status") {}
  HelperPart(const HelperPart&) = delete;
  HelperPart& operator=(const HelperPart&) = delete;

  Guarded<EngineStatus> engine_status;
  // The sending end of the channel to the "sound" thread; set by setup
  // before the state is handed to the commands, kept for the program's life.
  Sender<SoundMessage> sound_sender;
  // The game window found by the engine's latest lookup (none included).
  Guarded<std::optional<GameWindow>> game_window{std::nullopt, kGameWindowRank, "game_window"};
  GameTyping typing;
  RankedMutex stash_typing_lock{kStashTypingRank, "stash_typing_lock"};

  EngineBell engine_bell;
  std::atomic<bool> game_found{false};
  std::atomic<bool> minimized{false};
  std::array<std::atomic<bool>, 5> shortcut_busy{};

  bool shortcut_is_busy(ShortcutSlot slot) const { return shortcut_busy[static_cast<int>(slot)].load(); }
  // A key found busy is tried again by the engine: raising the flag wakes a
  // waiting engine.
  void set_shortcut_busy(ShortcutSlot slot, bool busy) {
    shortcut_busy[static_cast<int>(slot)].store(busy);
    if (busy) engine_bell.ring();
  }
};

}  // namespace brindlet
