/*
 * Answers the mod picker's command by writing the trade state's mod list as JSON; a failure to
 * reach the shared state becomes the command's error.
 */
#include "market/market_mods_commands.h"

#include <array>

#include "trade/stat_list.h"

namespace brindlet {

CommandAnswer market_mods_command(CommandHost& host, const CommandCall& call) {
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  return CommandAnswer::json(write_market_mods(market_mod_list((*shared)->trade)));
}

std::span<const CommandEntry> market_mods_commands() {
  static constexpr std::array kEntries{
      CommandEntry{{"market_mods", CommandKind::async}, market_mods_command},
  };
  return kEntries;
}

}  // namespace brindlet
