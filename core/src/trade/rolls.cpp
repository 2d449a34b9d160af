/*
 * Pairs fetched listings with their values for the filters of a search. listing_rolls takes the
 * listings over one by one and looks up stats and facts in the listing itself, but reads totals
 * from rolls computed beforehand over a longer run of listings. The order of filters, facts and
 * totals is kept, as the rolls carry no ids.
 */
#include "trade/rolls.h"

#include "item/stat_ids.h"

namespace brindlet {

namespace {

std::optional<double> stat_roll(const Listing& listing, const StatFilter& filter) {
  for (const std::string& id : filter.ids) {
    if (!listing.stats.empty()) {
      auto held = listing.stats.find(normalize_stat_id(id));
      if (held != listing.stats.end()) return held->second;
    }
    // A resistance id the item does not hold ends the search with a sum, even a sum of 0, so the
    // ids after it are not tried. A stat of value 12 whose adds.sum is 2 contributes 24.
    if (auto weights = resistance_weights(id)) {
      double sum = 0;
      for (const auto& [stat, value] : listing.stats) {
        ResistanceSum adds = adds_resistance(stat, *weights);
        if (adds.adds) sum += value * adds.sum;
      }
      return sum;
    }
  }
  return std::nullopt;
}

std::optional<double> fact_roll(const Listing& listing, const Fact& fact) {
  auto held = listing.facts.find(fact.id);
  if (held == listing.facts.end()) return std::nullopt;
  return held->second;
}

}  // namespace

std::vector<RolledListing> listing_rolls(std::vector<Listing> listings, std::size_t first,
                                         const std::vector<Fact>& facts, const std::vector<StatFilter>& stats,
                                         const std::vector<Total>& totals) {
  std::vector<RolledListing> out;
  out.reserve(listings.size());
  for (std::size_t i = 0; i < listings.size(); ++i) {
    // The listing is moved first, so the lookups below must read rolled.listing; listings[i] has
    // been emptied into it.
    RolledListing rolled{std::move(listings[i]), {}, {}, {}};
    for (const StatFilter& filter : stats) rolled.stat_rolls.push_back(stat_roll(rolled.listing, filter));
    for (const Fact& fact : facts) rolled.fact_rolls.push_back(fact_roll(rolled.listing, fact));
    // A total holds one roll per listing it was computed over; a shorter
    // one, which its maker never gives, reads as none rather than past its end.
    const std::size_t place = first + i;
    // With first at 10, the listing at i = 2 takes rolls[12] of each total.
    for (const Total& total : totals) {
      rolled.total_rolls.push_back(place < total.rolls.size() ? total.rolls[place] : std::nullopt);
    }
    out.push_back(std::move(rolled));
  }
  return out;
}

}  // namespace brindlet
