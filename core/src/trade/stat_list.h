// The read side of the trade site's stat list, for the stat pickers of the
// price card and the Market tab: the kept static data, asked for while it is
// missing, and the entries as the pages get them.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json_record.h"
#include "item/stats.h"
#include "trade/trade_part.h"
#include "trade/trade_state.h"

namespace brindlet {

// The static trade data (its stat index and base names), or none before the
// first refresh. When there is none it asks the "price" worker for the data,
// at most once in kStaticDataAskGap of the monotonic clock. The data lock is
// let go before the ask's lock is taken.
std::shared_ptr<const TradeData> trade_stats_cached(TradePart& trade, std::chrono::steady_clock::time_point now);
std::shared_ptr<const TradeData> trade_stats_cached(TradePart& trade);

// One entry of the stat list as the stat pickers get it.
using MarketMod = StatEntry;

// Copies of the stat list's entries, in its order; none while
// trade_stats_cached finds no data (it may then ask for it).
std::optional<std::vector<MarketMod>> market_mod_list(TradePart& trade, std::chrono::steady_clock::time_point now);
std::optional<std::vector<MarketMod>> market_mod_list(TradePart& trade);

// Null without a list, else [{"id","also","text","kind"}, ...] in the list's
// order; "also" is written also when empty.
std::string write_market_mods(const std::optional<std::vector<MarketMod>>& mods);

template <>
struct JsonFields<StatEntry> {
  static constexpr std::string_view name = "MarketMod";
  static constexpr auto fields =
      std::make_tuple(json_required("id", &StatEntry::id), json_required("also", &StatEntry::also),
                      json_required("text", &StatEntry::text), json_required("kind", &StatEntry::kind));
};

}  // namespace brindlet
