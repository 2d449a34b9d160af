// Links that open a price check's or the market's search on the trade site
// in the player's browser, and the commands that open them.
#pragma once

#include <span>

#include <cstdint>
#include <optional>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "shell/commands.h"
#include "trade/trade_worker.h"

namespace brindlet {

// The search page of a league and query, filtered to a seller when an
// account is given (without the query's stats when the link is too long
// with them); an empty league is the current one. None when too long.
std::optional<std::string> trade_site_query(TradeReach reach, std::string league, const Json& query,
                                            const std::optional<std::string>& account);

// The trade-site page of a check's last request: the exchange page for a
// currency check that went to the exchange (the account is not used there),
// else the search page. A check no longer open gives the plain search page
// of the current league.
std::optional<std::string> trade_site_url(TradeReach reach, std::uint64_t id,
                                          const std::optional<std::string>& account);

// The trade-site page of the market's last search, filtered to a seller
// when an account is given.
std::optional<std::string> market_site_query(TradeReach reach, const std::optional<std::string>& account);

// Opens a link in the browser; no link is a search too long to open.
Result<void> open_trade_query(const std::optional<std::string>& link);

CommandAnswer price_site_command(CommandHost& host, const CommandCall& call);
CommandAnswer market_site_command(CommandHost& host, const CommandCall& call);

// The trade site link commands: this subsystem's span of the command table.
std::span<const CommandEntry> trade_link_commands();

}  // namespace brindlet
