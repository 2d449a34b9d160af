// How each listing a price check fetched fares on the check's filters: its
// value of every stat filter, every property filter and every total.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "trade/listings.h"
#include "trade/search.h"
#include "trade/totals.h"

namespace brindlet {

struct RolledListing {
  Listing listing;
  std::vector<std::optional<double>> stat_rolls;   // one per stat filter, disabled ones too
  std::vector<std::optional<double>> fact_rolls;   // one per fact
  std::vector<std::optional<double>> total_rolls;  // one per total

  bool operator==(const RolledListing&) const = default;
};

// The listings, in their order, with their rolls. `first` is the place of
// the first listing among those the totals were computed over. A stat
// filter takes the value of its first id the listing's item holds; a pseudo
// resistance id the item does not hold sums the item's resistances, each
// counted once per asked resistance it adds (zero when none adds).
std::vector<RolledListing> listing_rolls(std::vector<Listing> listings, std::size_t first,
                                         const std::vector<Fact>& facts, const std::vector<StatFilter>& stats,
                                         const std::vector<Total>& totals);

}  // namespace brindlet
