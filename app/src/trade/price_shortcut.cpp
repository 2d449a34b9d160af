/*
 * A press copies the game window and the shortcut's key on the calling thread, then leaves the
 * check to a counted thread, which the destructor waits for because it uses this object.
 */
#include "trade/price_shortcut.h"

#include <memory>

#include "settings/live_settings.h"

namespace brindlet {

PriceShortcuts::PriceShortcuts(PriceFlow flow, SharedPlatform& desktop) : flow_(std::move(flow)), desktop_(desktop) {
  flow_.spawn = [this](std::function<void()> body) { threads_.spawn(std::move(body)); };
}

PriceShortcuts::~PriceShortcuts() { wait_idle(); }

void PriceShortcuts::on_price_shortcut() {
  std::optional<GameWindow> game = flow_.shared->helper.game_window.copy();
  if (!game || game->window == 0) return;
  const std::shared_ptr<const SettingsSnapshot> settings = flow_.shared->settings.app_settings.snapshot();
  const std::uint8_t key = settings->price_shortcut ? settings->price_shortcut->key : 0;
  threads_.spawn([this, game = *game, key] {
    PriceFlow flow = flow_;
    // Set in the check's own copy, so checks running side by side never write the shared flow.
    flow.platform = desktop_.get();
    run_price_check(flow, game, key);
  });
}

}  // namespace brindlet
