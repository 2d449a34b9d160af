/*
 * Looks the stat list up in the kept trade data and writes it as JSON. Nothing here waits for a
 * download: a call that finds no data returns none, and a later call may find it.
 */
#include "trade/stat_list.h"

namespace brindlet {

std::shared_ptr<const TradeData> trade_stats_cached(TradePart& trade, std::chrono::steady_clock::time_point now) {
  std::shared_ptr<const TradeData> data = trade.trade_data.copy();
  if (!data) (void)trade.price_requests.ask_for_static_data(now);
  return data;
}

std::shared_ptr<const TradeData> trade_stats_cached(TradePart& trade) {
  return trade_stats_cached(trade, std::chrono::steady_clock::now());
}

std::optional<std::vector<MarketMod>> market_mod_list(TradePart& trade, std::chrono::steady_clock::time_point now) {
  const std::shared_ptr<const TradeData> data = trade_stats_cached(trade, now);
  if (!data) return std::nullopt;
  // This copy is made with no lock held; the shared reference keeps the data alive meanwhile.
  return data->stats.entries;
}

std::optional<std::vector<MarketMod>> market_mod_list(TradePart& trade) {
  return market_mod_list(trade, std::chrono::steady_clock::now());
}

std::string write_market_mods(const std::optional<std::vector<MarketMod>>& mods) { return to_json_text(mods); }

}  // namespace brindlet
