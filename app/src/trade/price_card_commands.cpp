/*
 * Carries two choices made on the price card out to the settings and to the active build. Each
 * command reads its arguments, makes the change through the owner of that data, and sends its
 * events only after the change succeeded. The window's lock is held just long enough to copy the
 * item, not while a build is changed.
 */
#include "trade/price_card_commands.h"

#include <array>
#include <memory>
#include <optional>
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
    // Held from the copy to the replacement: a settings change by another holder of this lock in
    // between would be undone by writing back the older copy.
    LockGuard write(shared.settings.settings_write_lock);
    const AppConfig old = shared.settings.app_settings.copy();
    AppConfig next = old;
    // Erasing first keeps the key from being listed twice and moves it to the end: with [a, b],
    // turning a on gives [b, a] and turning it off gives [b].
    std::erase(next.price.avoid, *key);
    if (*on) next.price.avoid.push_back(*key);
    auto replaced = replace_settings(shared, host.shell(), old, std::move(next));
    if (!replaced) return CommandAnswer::error(replaced.error());
  }
  // Read back from the settings, since `next` was moved into the change.
  std::vector<std::string> avoid = shared.settings.app_settings.with([](const AppConfig& c) { return c.price.avoid; });
  (void)emit_text(host.events(), "avoid", to_json_text(avoid));
  show_price(trade_reach(shared), host.events());
  return CommandAnswer::null();
}

CommandAnswer price_wear_command(CommandHost& host, const CommandCall& call) {
  auto id = command_arg<std::uint64_t>(call, "id");
  if (!id) return CommandAnswer::error(id.error());
  auto on = command_arg<bool>(call, "on");
  if (!on) return CommandAnswer::error(on.error());
  auto state = command_state(host, call);
  if (!state) return CommandAnswer::error(state.error());
  Shared& shared = **state;
  std::optional<Item> item = shared.trade.price_window.with([&](const PriceWindow& w) {
    std::optional<Item> out;
    for (const Check& c : w.checks) {
      if (c.id == *id && c.item) out = *c.item;
    }
    return out;
  });
  if (!item) return CommandAnswer::null();
  BuildsSeam& builds = *shared.trade.builds;
  std::optional<std::uint64_t> active = builds.active_id();
  if (!active) return CommandAnswer::error(std::string(kBuildGoneText));
  // The shared pointer keeps this pool alive during the build change, even if the state is given
  // another one meanwhile.
  std::shared_ptr<const ModPool> pool = shared.trade.mod_pool.with([](const ModPoolState& s) { return s.pool; });
  const bool wear = *on;
  const Item& checked = *item;
  auto changed = builds.change_build(*active, [&](EditableBuild& build) {
    // Every slot is looked at, as equal items can be worn in more than one. Taking them off first
    // also means that wearing the same item twice does not leave it in two slots.
    for (GearSlot slot : all_gear_slots()) {
      const Item* worn = build.worn(slot);
      if (worn && item_eq(*worn, checked)) build.set_worn(slot, std::nullopt);
    }
    if (!wear) return;
    // The choice sees the build with this item taken off everywhere.
    if (auto table = build.slot_table(checked, pool.get())) build.set_worn(table->slot, checked);
  });
  if (!changed) return CommandAnswer::error(changed.error());
  (void)emit(host.events(), "builds");
  show_price(trade_reach(shared), host.events());
  return CommandAnswer::null();
}

std::span<const CommandEntry> price_card_commands() {
  static constexpr std::array kEntries{
      CommandEntry{{"price_avoid", CommandKind::async}, price_avoid_command},
      CommandEntry{{"price_wear", CommandKind::async}, price_wear_command},
  };
  return kEntries;
}

}  // namespace brindlet
