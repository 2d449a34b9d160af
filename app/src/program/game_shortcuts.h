// The engine's four game-time keys, joined from the handlers that own them:
// the price key is the price check's, the overlay, notes and stash keys the
// overlay's.
#pragma once

#include "helper/engine.h"

namespace brindlet {

class JoinedGameShortcuts final : public GameShortcuts {
 public:
  // Null handlers take no keys; both outlive the joined keys.
  JoinedGameShortcuts(GameShortcuts* price, GameShortcuts* overlay) : price_(price), overlay_(overlay) {}

  void on_price_shortcut() override {
    if (price_) price_->on_price_shortcut();
  }
  void on_overlay_shortcut() override {
    if (overlay_) overlay_->on_overlay_shortcut();
  }
  void on_notes_shortcut() override {
    if (overlay_) overlay_->on_notes_shortcut();
  }
  void on_stash_shortcut() override {
    if (overlay_) overlay_->on_stash_shortcut();
  }

 private:
  GameShortcuts* price_;
  GameShortcuts* overlay_;
};

}  // namespace brindlet
