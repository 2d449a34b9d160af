// Totals that compare a price check's item with the listings found: damage
// per second for weapons; resistance, life and one of energy shield, mana or
// attributes for other items.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "item/item.h"
#include "item/stat_ids.h"
#include "trade/listings.h"
#include "trade/search.h"

namespace brindlet {

struct Total {
  std::optional<double> value;               // the player's item; none when it cannot be told
  std::vector<std::size_t> covers;           // indices of the search's stat filters that feed it
  std::vector<std::optional<double>> rolls;  // one per listing
  TotalKind kind = TotalKind::dps;

  bool operator==(const Total&) const = default;
};

std::vector<Total> compute_totals(const Item& item, const Search& search, const std::vector<Listing>& listings);
Total compute_total(TotalKind kind, const Item& item, const Search& search, const std::vector<Listing>& listings);
std::optional<double> listing_total(TotalKind kind, const Listing& listing);
bool covers_total(TotalKind kind, const StatFilter& filter);

}  // namespace brindlet
