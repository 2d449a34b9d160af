#include "trade/trade_data_refresh.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_record.h"
#include "base/store_file.h"
#include "item/stats.h"
#include "platform/desktop_open.h"
#include "trade/static_data.h"
#include "trade/urls.h"

namespace brindlet {

namespace {

// The two flags of one pass.
struct PassFlags {
  bool complete = true;      // every kind came from a fresh file or a download
  bool may_download = true;  // cleared by a download that failed without an answer
};

// A kind's reader: the value, or none when the text does not read.
template <class T>
using KindReader = std::optional<T> (*)(std::string_view text);

template <class T>
std::optional<T> value_of(Result<T> read) {
  if (!read) return std::nullopt;
  return std::move(*read);
}

// An empty league list is no list: it neither replaces the file nor the
// list the pages show.
std::optional<std::vector<std::string>> leagues_of(std::string_view text) {
  auto leagues = value_of(read_leagues(text));
  if (leagues && leagues->empty()) return std::nullopt;
  return leagues;
}
std::optional<BaseNames> bases_of(std::string_view text) { return value_of(read_base_names(text)); }
std::optional<StatIndex> stats_of(std::string_view text) { return value_of(build_stat_index(text)); }
std::optional<CurrencyMap> currencies_of(std::string_view text) { return value_of(read_currencies(text)); }

// The body of the site's answer for the kind, or none. A failure without an
// answer (no connection, the time limit, a body that could not be taken)
// clears may-download; an error status does not.
std::optional<std::string> fetch_trade_data(TradeWorker& worker, PassFlags& flags, std::string_view kind) {
  if (!flags.may_download) return std::nullopt;
  // A program that quits waits for no download.
  if (worker.reach().quitting.load() || !worker.job_current()) return std::nullopt;
  HttpClient* client = worker.http_client();
  if (!client) {
    flags.may_download = false;
    return std::nullopt;
  }
  HttpResult answer = client->get(data_url(worker.reach().trade.trade_site, kind));
  if (!answer) {
    flags.may_download = false;
    return std::nullopt;
  }
  if (answer->status >= 400 && answer->status <= 599) return std::nullopt;
  return std::move(answer).value().body;
}

// A cache file read whole. No file of ours is larger than the largest
// answer the client takes, so a larger one is not read.
template <class T>
std::optional<T> load_cached(const std::optional<std::filesystem::path>& path, KindReader<T> read) {
  if (!path) return std::nullopt;
  auto bytes = read_file_bytes_at_most(*path, kApiAnswerBytes);
  if (!bytes) return std::nullopt;
  return read(*bytes);
}

template <class T>
std::optional<T> obtain(TradeWorker& worker, PassFlags& flags, const TradeDataSetup& setup, std::string_view kind,
                        KindReader<T> read) {
  std::optional<std::filesystem::path> path;
  if (setup.trade_folder) path = *setup.trade_folder / (std::string(kind) + ".json");
  if (path && file_is_fresh(*path)) {
    if (auto cached = load_cached(path, read)) return cached;
  }
  if (auto text = fetch_trade_data(worker, flags, kind)) {
    if (auto value = read(*text)) {
      // A cache that cannot be written only costs a download next time.
      if (path) (void)write_cache_bytes(*path, *text);
      return value;
    }
  }
  flags.complete = false;
  return load_cached(path, read);
}

}  // namespace

Result<std::optional<std::string>> trade_site_from_env(const EnvLookup& env) {
  std::optional<std::string> value = env(kTradeSiteVariable);
  if (!value || value->empty()) return std::optional<std::string>{};
  std::string site = std::move(*value);
  while (site.ends_with('/')) site.pop_back();
  if (!is_web_address(site) || site.find_first_of("?#") != std::string::npos) {
    return fail(ErrorKind::unreadable, std::string(kTradeSiteVariable) +
                                           " is not an http or https address with a host; the trade site's own "
                                           "address is used");
  }
  return std::optional<std::string>(std::move(site));
}

void refresh_trade_data(TradeWorker& worker, const TradeDataSetup& setup) {
  if (setup.start_mod_pool_load) setup.start_mod_pool_load();
  if (worker.clock().now() < worker.next_refresh) return;

  TradePart& trade = worker.reach().trade;
  PassFlags flags;
  if (auto leagues = obtain<std::vector<std::string>>(worker, flags, setup, "leagues", leagues_of)) {
    trade.league_list.replace(std::move(*leagues));
    (void)emit(worker.events(), "leagues");
  }
  auto bases = obtain<BaseNames>(worker, flags, setup, "items", bases_of);
  auto stats = obtain<StatIndex>(worker, flags, setup, "stats", stats_of);
  auto currencies = obtain<CurrencyMap>(worker, flags, setup, "static", currencies_of);
  if (bases && stats) {
    trade.trade_data.replace(std::make_shared<const TradeData>(
        TradeData{std::move(*stats), std::move(*bases), std::move(currencies).value_or(CurrencyMap{})}));
  }

  const std::uint64_t now = worker.clock().now();
  if (flags.complete) {
    worker.next_refresh = now + kTradeDataRefreshMs;
    return;
  }
  // Without usable data the next call tries again at once.
  const bool has_data =
      trade.trade_data.with([](const std::shared_ptr<const TradeData>& data) { return data != nullptr; });
  if (has_data && league_known(worker.reach()) && worker.job_current()) worker.next_refresh = now + kTradeDataRetryMs;
}

TradeSteps trade_data_steps(TradeDataSetup setup) {
  TradeSteps steps;
  steps.refresh_trade_data = [setup = std::move(setup)](TradeWorker& worker) { refresh_trade_data(worker, setup); };
  return steps;
}

CommandAnswer leagues_command(CommandHost& host, const CommandCall& call) {
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  return CommandAnswer::json(to_json_text((*shared)->trade.league_list.copy()));
}

std::span<const CommandEntry> trade_data_commands() {
  static constexpr std::array kEntries{
      CommandEntry{{"leagues", CommandKind::sync}, leagues_command},
  };
  return kEntries;
}

}  // namespace brindlet
