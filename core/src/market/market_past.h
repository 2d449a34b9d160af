// The Market tab's searches as saved and recent searches: an entry keeps
// the market search, and their rows as the Market tab reads them.
//
// An entry is the search of a market search when their text, filters and
// stats are equal; the sort is not compared, and a new entry keeps the
// search with its own sort.
#pragma once

#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "searches/kept.h"
#include "searches/search_store.h"
#include "trade/market_search.h"

namespace brindlet {

using MarketEntry = Entry<MarketSearch>;
using MarketHistory = SearchStore<MarketSearch>;
using KeptMarket = Kept<MarketSearch>;

// The search and the stored entry's search are the same apart from the sort.
bool same_search(const MarketSearch& search, const MarketEntry& stored);

template <>
struct SearchKind<MarketSearch> {
  // The market search's keys of a stored entry (`text`, `filters`, `stats`,
  // `sort`); the entry's own keys and unknown ones are skipped.
  static Result<MarketSearch> read(const Json& entry_object) { return read_market_search(entry_object); }
  static void write(JsonWriter& w, const MarketSearch& kept) { write_market_search_members(w, kept); }
  static bool same(const MarketSearch& a, const MarketSearch& b) { return same_market_search(a, b); }
  static bool replaces(const MarketSearch& fresh, const MarketSearch& old) { return same_market_search(fresh, old); }
  static std::string_view shown(const MarketSearch& kept) { return kept.text; }
  // {"before", "filters", "id", "last", "name", "saved", "sort", "stats",
  //  "text"}, its keys sorted: a row without a name shows its search text.
  static void write_row(JsonWriter& w, const MarketEntry& entry, bool saved);
};

}  // namespace brindlet
