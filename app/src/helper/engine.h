// The "engine" thread: once per capture period it runs one tick of the
// rules over the game's picture, plays the sounds and sends "fired" for the
// rules that fired, keeps the HUD layout, publishes the game window, holds
// the game-time shortcuts while the game is in front, and at most every
// 200 ms sends the status and hands over to the overlay side. While no game
// window is followed and nothing else falls due, it searches once a second
// for the first seconds after the start and after each piece of news, and
// otherwise runs a tick only when the desktop tells of a window coming,
// going, taking the focus or being named, when its bell rings
// (HelperPart::engine_bell), or when the start/stop key's retry or a
// held-back status falls due.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "helper/overlay_focus.h"
#include "helper/rule_eval.h"
#include "helper/status_pass.h"
#include "platform/platform.h"
#include "shell/events.h"
#include "shell/shared.h"
#include "shell/shell_services.h"

namespace brindlet {

// What the four game-time shortcuts do; the price check and the overlay
// tools fill them in. Each runs on the main thread on a press.
class GameShortcuts {
 public:
  virtual ~GameShortcuts() = default;
  virtual void on_price_shortcut() {}
  virtual void on_overlay_shortcut() {}
  virtual void on_notes_shortcut() {}
  virtual void on_stash_shortcut() {}
};

// The engine's time: the instant of each tick and the sleep after it, or,
// while no game window is followed, the wait for the desktop's news (see
// Platform::wait_for_window_news) until `deadline` (none: no end).
class EngineClock {
 public:
  virtual ~EngineClock() = default;
  virtual Instant now() { return std::chrono::steady_clock::now(); }
  virtual void sleep_for(std::chrono::nanoseconds span);
  virtual bool wait_for_news(Platform& platform, std::optional<Instant> deadline) {
    return platform.wait_for_window_news(deadline);
  }
};

// Everything the loop reaches besides its own state.
struct EngineDeps {
  std::shared_ptr<Shared> shared;
  EventSender& events;
  ShellServices& shell;
  Platform& platform;
  OverlayUpkeep* overlay = nullptr;                // null: no overlay side
  OverlayWindowControl* overlay_window = nullptr;  // null: no overlay window
  GameShortcuts* shortcuts = nullptr;              // null: the keys do nothing
  EngineClock* clock = nullptr;                    // null: the steady clock
};

// What a game-time shortcut is registered as.
struct GameShortcutSlot {
  std::optional<std::string> key;  // the key text last asked for
  bool registered = false;         // the program holds that key
};

// Registers, replaces or releases one game-time shortcut so that it holds
// `wanted`, recording in `busy` whether the key was refused. A text refused
// once is not tried again while it stays wanted.
void rebind_shortcut(ShellServices& shell, std::atomic<bool>& busy, GameShortcutSlot& slot,
                     std::optional<std::string> wanted, std::function<void()> handler);

// One tick every 1/captures_per_second s; once a second below 2.
std::chrono::nanoseconds capture_period(std::uint32_t captures_per_second);

// The payload of "fired".
std::string fired_payload(const Fired& fired);

// The body of the "engine" thread; returns once `quitting` is raised and the
// threads it started to close the stash panel have ended.
void engine_loop(const EngineDeps& deps);

}  // namespace brindlet
