#include "trade/price_shortcut.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "game/shortcut.h"

namespace brindlet {

PriceShortcuts::PriceShortcuts(PriceFlow flow, SharedPlatform& desktop) : flow_(std::move(flow)), desktop_(desktop) {
  flow_.spawn = [this](std::function<void()> body) { spawn(std::move(body)); };
}

PriceShortcuts::~PriceShortcuts() { wait_idle(); }

void PriceShortcuts::spawn(std::function<void()> body) {
  {
    std::lock_guard lock(running_lock_);
    ++running_;
  }
  try {
    std::thread([this, body = std::move(body)] {
      body();
      std::lock_guard lock(running_lock_);
      if (--running_ == 0) idle_.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    std::fputs("failed to spawn thread\n", stderr);
    std::abort();
  }
}

void PriceShortcuts::wait_idle() {
  std::unique_lock lock(running_lock_);
  idle_.wait(lock, [this] { return running_ == 0; });
}

void PriceShortcuts::on_price_shortcut() {
  std::optional<GameWindow> game = flow_.shared->helper.game_window.copy();
  if (!game || game->window == 0) return;
  const std::string text = flow_.shared->settings.app_settings.with([](const AppConfig& c) { return c.price.shortcut; });
  auto shortcut = parse_shortcut(text);
  const std::uint8_t key = shortcut ? shortcut->key : 0;
  spawn([this, game = *game, key] {
    PriceFlow flow = flow_;
    flow.platform = desktop_.get();
    run_price_check(flow, game, key);
  });
}

}  // namespace brindlet
