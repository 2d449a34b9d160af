#include "trade/price_card_commands.h"

#include <array>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "settings/settings_commands.h"
#include "trade/trade_views.h"
#include "trade/trade_worker.h"

namespace brindlet {

CommandAnswer price_avoid_command(CommandHost& host, const CommandCall& call) {
  auto key = command_arg<std::string>(call, "key");
  if (!key) return CommandAnswer::error(key.error());
  auto on = command_arg<bool>(call, "on");
  if (!on) return CommandAnswer::error(on.error());
  auto state = command_state(host, call);
  if (!state) return CommandAnswer::error(state.error());
  Shared& shared = **state;
  {
    LockGuard write(shared.settings.settings_write_lock);
    const AppConfig old = shared.settings.app_settings.copy();
    AppConfig next = old;
    std::erase(next.price.avoid, *key);
    if (*on) next.price.avoid.push_back(*key);
    auto replaced = replace_settings(shared, host.shell(), old, std::move(next));
    if (!replaced) return CommandAnswer::error(replaced.error());
  }
  std::vector<std::string> avoid = shared.settings.app_settings.with([](const AppConfig& c) { return c.price.avoid; });
  (void)emit_text(host.events(), "avoid", to_json_text(avoid));
  show_price(trade_reach(shared), host.events());
  return CommandAnswer::null();
}

std::span<const CommandEntry> price_card_commands() {
  static constexpr std::array kEntries{
      CommandEntry{{"price_avoid", CommandKind::async}, price_avoid_command},
  };
  return kEntries;
}

}  // namespace brindlet
