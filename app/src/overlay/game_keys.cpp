#include "overlay/game_keys.h"

#include "overlay/overlay_upkeep.h"

namespace brindlet {

GameKeys::GameKeys(std::shared_ptr<Shared> shared, EventSender& events, OverlayWindowShell* window,
                   OverlayWindowControl* focus, SharedPlatform& desktop)
    : shared_(std::move(shared)), events_(events), window_(window), focus_(focus), desktop_(desktop) {}

GameKeys::~GameKeys() { wait_idle(); }

void GameKeys::apply() { apply_overlay(*shared_, events_, window_); }

// The keys stop once the program quits: the overlay window is going away.
void GameKeys::on_overlay_shortcut() {
  if (shared_->quitting.load()) return;
  shared_->overlay.overlay_state.with([](OverlayState& state) {
    // Without a frame over the game there are no meters to move.
    state.editing = !state.editing && state.overlay_frame.has_value();
  });
  apply();
}

void GameKeys::on_notes_shortcut() {
  if (shared_->quitting.load()) return;
  shared_->overlay.overlay_state.with([](OverlayState& state) { state.notes_open = !state.notes_open; });
  apply();
}

void GameKeys::on_stash_shortcut() {
  if (shared_->quitting.load()) return;
  threads_.spawn([this] {
    // Presses come only from an engine that watches a desktop, so the
    // connection opens; should it not, there is no keyboard to hand over.
    Platform* platform = desktop_.get();
    if (!platform) return;
    toggle_stash_panel(*platform, focus_, *shared_, [this] { apply(); });
  });
}

}  // namespace brindlet
