// The trade site's search query for a price check, and the value builders
// the market queries share. Objects keep their members in ascending key
// order; the callers write the value as compact JSON.
#pragma once

#include <optional>
#include <string_view>

#include "base/json.h"
#include "trade/search.h"

namespace brindlet {

// {"min", "max"} with the bounds in order; whole numbers below 10^15 as
// integers; not finite as null; {} without bounds.
Json range_value(std::optional<double> min, std::optional<double> max);

// {"option": "true"} or {"option": "false"}.
Json option_filter(bool flag);

std::string_view status_word(ListingStatus status);

// {"query": ..., "sort": {"price": "asc"}}.
Json build_item_query(const Search& search);

}  // namespace brindlet
