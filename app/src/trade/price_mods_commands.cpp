/*
 * Serves the price card's finder from the shared trade state. The handlers that take an argument
 * read it before they ask for the state, and a failure of either becomes the answer, so a bad call
 * reaches no trade data. The table at the end ties each handler to the name it is called by.
 */
#include "trade/price_mods_commands.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "trade/mods_view.h"
#include "trade/stat_list.h"
#include "trade/stat_suggestions.h"

namespace brindlet {

CommandAnswer price_mods_command(CommandHost& host, const CommandCall& call) {
  auto id = command_arg<std::uint64_t>(call, "id");
  if (!id) return CommandAnswer::error(id.error());
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  return CommandAnswer::json(write_mods_view(check_mods_view((*shared)->trade, *id)));
}

CommandAnswer price_stats_command(CommandHost& host, const CommandCall& call) {
  auto text = command_arg<std::string>(call, "text");
  if (!text) return CommandAnswer::error(text.error());
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  // Holding this pointer keeps the list alive while entries are looked up and copied, since the
  // lookup returns pointers and a refresh may put new data in its place during the call.
  const std::shared_ptr<const TradeData> data = trade_stats_cached((*shared)->trade);
  if (!data) return CommandAnswer::null();
  std::vector<MarketMod> found;
  for (const StatEntry* entry : find_stat_suggestions(data->stats, *text)) found.push_back(*entry);
  return CommandAnswer::json(write_market_mods(std::move(found)));
}

CommandAnswer price_mods_again_command(CommandHost& host, const CommandCall& call) {
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  // The hook may be empty; then no load starts and the answer is null all the same.
  if ((*shared)->trade.load_mod_pool_again) (*shared)->trade.load_mod_pool_again();
  return CommandAnswer::null();
}

std::span<const CommandEntry> price_mods_commands() {
  static constexpr std::array kEntries{
      CommandEntry{{"price_mods", CommandKind::async}, price_mods_command},
      CommandEntry{{"price_stats", CommandKind::async}, price_stats_command},
      CommandEntry{{"price_mods_again", CommandKind::async}, price_mods_again_command},
  };
  return kEntries;
}

}  // namespace brindlet
