// The trade site's static data on the "price" worker: the leagues, item
// bases, stats and currencies, cached in the trade data folder and refreshed
// once a day, and the `leagues` command that answers the league list.
//
// A pass obtains the four kinds in the order leagues, items, stats, static.
// Each is taken from its cache file while that is fresh and reads; else it is
// downloaded through the worker's client, outside the rate limits and with no
// second try, and the answer's body, once it reads, replaces the file; else
// the file serves whatever its age. An answer or a file that does not read
// never replaces anything. After a download failed without an answer no
// further request goes out in that pass, while an error status (400 to 599)
// stops only its own kind. A pass requests nothing once the job that it runs
// for is no longer current.
//
// What a pass publishes: the league list (then "leagues" to every window)
// whenever it obtained one, and a new TradeData whenever it obtained both the
// base names and the stats. The next pass is due a day later after a pass
// that obtained everything, five minutes later after one that missed
// something while usable data stand (data, a league, a current job), and at
// once otherwise.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "base/result.h"
#include "platform/environment.h"
#include "shell/commands.h"
#include "trade/trade_worker.h"

namespace brindlet {

// The worker-clock time from one pass to the next: after a complete pass,
// and after a failed one while usable data stand.
inline constexpr std::uint64_t kTradeDataRefreshMs = 86'400'000;
inline constexpr std::uint64_t kTradeDataRetryMs = 300'000;

struct TradeDataSetup {
  // The trade data folder, taken when the worker starts; none when caching
  // is off: then nothing is read from files or written.
  std::optional<std::filesystem::path> trade_folder;
  // Starts the mod pool's load when that is due (not forced). Run first on
  // every call, whether a pass is due or not.
  std::function<void()> start_mod_pool_load;
};

// Another trade site (a local stand-in) for the whole trade client.
inline constexpr const char* kTradeSiteVariable = "BRINDLET_TRADE_SITE";

// The trade site's address from kTradeSiteVariable, without a slash at the
// end: none when the variable is unset or empty; an error when its value is
// no http or https address with a host, or has a query or fragment (the
// client puts its paths after the address).
Result<std::optional<std::string>> trade_site_from_env(const EnvLookup& env);

// Runs a pass when one is due (see above); reports nothing to its caller.
void refresh_trade_data(TradeWorker& worker, const TradeDataSetup& setup);

// The worker's steps with this refresh.
TradeSteps trade_data_steps(TradeDataSetup setup);

// `leagues`: the league list as a JSON array of texts; [] before one is set.
CommandAnswer leagues_command(CommandHost& host, const CommandCall& call);

// The static data commands: this subsystem's span of the command table.
std::span<const CommandEntry> trade_data_commands();

}  // namespace brindlet
