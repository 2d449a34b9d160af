// The request bodies of a market search of item listings and of a currency
// exchange request. Objects keep their members in ascending key order; the
// callers write the values as compact JSON.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "settings/settings.h"
#include "trade/market_search.h"

namespace brindlet {

struct MarketFilterGroup {
  std::string_view name;
  std::vector<std::string_view> keys;
};

// The filter groups of a market query and the filter keys each takes.
const std::vector<MarketFilterGroup>& market_filter_groups();

// The currencies an exchange request offers to pay with.
inline constexpr std::array<std::string_view, 3> exchange_currencies{"divine", "exalted", "chaos"};

// Appends {"id": id, "value": range_value(stat's bounds)}.
void stat_filter_entry(std::vector<Json>& entries, std::string_view id, const MarketStat& stat);

// The (key, entry) of each key of the group that has a filter with bounds or
// an option ("input" for "account"), in the group's order.
std::vector<std::pair<std::string, Json>> filter_entries(const std::vector<std::string_view>& keys,
                                                         const std::map<std::string, MarketFilter>& filters);

struct MarketSort {
  std::string key;
  bool down = false;

  bool operator==(const MarketSort&) const = default;
};

// The search's own sort when the site takes it ("stat." only with the id of
// an enabled stat); else price, upward.
MarketSort market_sort(const MarketSearch& search);

// {"query": {"filters", "stats", "status", "term"}, "sort": {key: "asc"|"desc"}}.
Json build_market_query(const MarketSearch& search, ListingStatus status);

// {"engine": "new", "query": {"have", "minimum", "status", "want"}, "sort": {"have": "asc"}}.
Json build_exchange_query(std::string_view want, ListingStatus status);

}  // namespace brindlet
