/*
 * Serves the Market tab's kept searches: one command reads the store as text, two change it. Both
 * changes go through change_market_history, which edits the store, saves it and then sends
 * "market-past", an event without the new data. The answer to a change is null, so a page that
 * wants the new state asks for it with market_past.
 */
#include "market/market_past_commands.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "market/market_past.h"
#include "trade/market_search.h"
#include "trade/price_past.h"

namespace brindlet {

namespace {

// Runs a change of the store and writes its file, then tells the main
// window with the lock let go.
template <class Change>
CommandAnswer change_market_history(CommandHost& host, Shared& shared, const Change& change) {
  // Change and save share one hold of the lock, so two commands cannot write their files in the
  // opposite order of their changes.
  shared.market.market_history.with([&](price::MarketHistory& store) {
    change(store);
    price::save_search_store(store);
  });
  (void)emit(host.events(), "market-past");
  return CommandAnswer::null();
}

}  // namespace

CommandAnswer market_past_command(CommandHost& host, const CommandCall& call) {
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  std::string view = (*shared)->market.market_history.with(
      [](const price::MarketHistory& store) { return price::past_text(store); });
  return CommandAnswer::json(std::move(view));
}

CommandAnswer market_save_command(CommandHost& host, const CommandCall& call) {
  // The arguments are read before the store is touched, so a call with a bad one answers its error
  // and changes, saves and announces nothing.
  auto search = command_arg<price::MarketSearch>(call, "search");
  if (!search) return CommandAnswer::error(search.error());
  auto on = command_arg<bool>(call, "on");
  if (!on) return CommandAnswer::error(on.error());
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  return change_market_history(host, **shared, [&](price::MarketHistory& store) {
    price::keep_search(store, *search, *on);
  });
}

CommandAnswer market_rename_command(CommandHost& host, const CommandCall& call) {
  auto entry = command_arg<std::uint64_t>(call, "entry");
  if (!entry) return CommandAnswer::error(entry.error());
  auto name = command_arg<std::string>(call, "name");
  if (!name) return CommandAnswer::error(name.error());
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  return change_market_history(host, **shared, [&](price::MarketHistory& store) {
    price::rename_saved(store, *entry, *name);
  });
}

std::span<const CommandEntry> market_past_commands() {
  // Static, because the returned span only points at the entries and must stay valid after the
  // call.
  static constexpr std::array kEntries{
      CommandEntry{{"market_past", CommandKind::async}, market_past_command},
      CommandEntry{{"market_save", CommandKind::async}, market_save_command},
      CommandEntry{{"market_rename", CommandKind::async}, market_rename_command},
  };
  return kEntries;
}

}  // namespace brindlet
