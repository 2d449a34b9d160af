// The rules of the Market tab's saved and recent searches: keeping and
// un-keeping a search, naming a saved one, and the lists as the page reads
// them.
//
// An entry is the search of a market search when their text, filters and
// stats are equal; the sort is not compared.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/json.h"
#include "trade/history.h"
#include "trade/market_search.h"

namespace brindlet::price {

// keep_search for a market search: a saved entry of the same search is the
// search kept, whatever its sort; a new entry without a recent one to copy
// keeps `search` as given.
void update_market_history(MarketHistory& store, const MarketSearch& search, bool on);

// Names the saved entry of `id` from what the player typed (saved_name): no
// name when it comes to the entry's search text. Another id changes nothing.
void rename_market_entry(MarketHistory& store, std::uint64_t id, std::string_view typed);

// The lists as the page reads them, as a JSON value (every object's keys
// then sorted): {"full", "recent", "saved", "unsaved"}, one row per entry
// in list order, {"before", "filters", "id", "last", "name", "saved",
// "sort", "stats", "text"}. A row without a name shows its search text; a
// recent row is saved when a saved entry is the same search.
Json market_past_view(const MarketHistory& store);

}  // namespace brindlet::price
