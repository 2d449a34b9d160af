#include "trade/price_shortcut.h"

#include "game/shortcut.h"

namespace brindlet {

PriceShortcuts::PriceShortcuts(PriceFlow flow, SharedPlatform& desktop) : flow_(std::move(flow)), desktop_(desktop) {
  flow_.spawn = [this](std::function<void()> body) { threads_.spawn(std::move(body)); };
}

PriceShortcuts::~PriceShortcuts() { wait_idle(); }

void PriceShortcuts::on_price_shortcut() {
  std::optional<GameWindow> game = flow_.shared->helper.game_window.copy();
  if (!game || game->window == 0) return;
  const std::string text = flow_.shared->settings.app_settings.with([](const AppConfig& c) { return c.price.shortcut; });
  auto shortcut = parse_shortcut(text);
  const std::uint8_t key = shortcut ? shortcut->key : 0;
  threads_.spawn([this, game = *game, key] {
    PriceFlow flow = flow_;
    flow.platform = desktop_.get();
    run_price_check(flow, game, key);
  });
}

}  // namespace brindlet
