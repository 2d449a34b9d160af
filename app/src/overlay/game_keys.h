// The overlay's game-time shortcuts: the overlay, notes and stash keys open
// and close the overlay's panels. The price key is the price check's: the
// program joins the two handlers into the engine's four keys.
#pragma once

#include <memory>

#include "helper/engine.h"
#include "helper/overlay_focus.h"
#include "overlay/overlay_window.h"
#include "platform/desktop.h"
#include "shell/counted_threads.h"
#include "shell/events.h"
#include "shell/shared.h"

namespace brindlet {

class GameKeys final : public GameShortcuts {
 public:
  // `window` and `focus` are the overlay window's, null without one;
  // `desktop` serves the stash key's hand-back of the keyboard. All of them
  // outlive the keys.
  GameKeys(std::shared_ptr<Shared> shared, EventSender& events, OverlayWindowShell* window, OverlayWindowControl* focus,
           SharedPlatform& desktop);
  // Waits for the stash toggles still running.
  ~GameKeys() override;
  GameKeys(const GameKeys&) = delete;
  GameKeys& operator=(const GameKeys&) = delete;

  // Turns the editing of the meters off, or on while the overlay lies over
  // the game; then tells the overlay.
  void on_overlay_shortcut() override;
  // Opens or closes the notes panel and tells the overlay.
  void on_notes_shortcut() override;
  // Opens or closes the stash panel on a thread of its own, since closing
  // waits for Esc and Enter to be let go; returns at once.
  void on_stash_shortcut() override;

  // Blocks until no stash toggle runs.
  void wait_idle() { threads_.wait_idle(); }

 private:
  void apply();

  std::shared_ptr<Shared> shared_;
  EventSender& events_;
  OverlayWindowShell* window_;
  OverlayWindowControl* focus_;
  SharedPlatform& desktop_;
  // Last: the toggles are waited for before what they use goes.
  CountedThreads threads_;
};

}  // namespace brindlet
