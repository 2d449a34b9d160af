/*
 * Applies fetched batches to the market state and derives listings and estimates from it. `adding`
 * tells a further batch from a first one, so it is read before being reset.
 */
#include "market/market_state.h"

#include <algorithm>
#include <set>

#include "market/market_query.h"

namespace brindlet {

void next_fetch_batch(MarketState& state, MarketBatch batch) {
  if (!state.adding) {
    state.offers.clear();
    state.list = state.generation;
  }
  // Up to ten ids leave per batch, however many offers came back: 23 pending become 13, and 4
  // become 0.
  auto fetched = std::min<std::size_t>(state.pending_ids.size(), 10);
  state.pending_ids.erase(state.pending_ids.begin(), state.pending_ids.begin() + static_cast<std::ptrdiff_t>(fetched));
  std::set<std::string> shown;
  for (const auto& offer : state.offers) shown.insert(offer.listing.id);
  for (auto& offer : batch.offers) {
    if (!shown.count(offer.listing.id)) state.offers.push_back(std::move(offer));
  }
  for (auto& [id, currency] : batch.currencies) state.currencies[id] = std::move(currency);
  state.left = state.pending_ids.size();
  state.adding = false;
  state.state = CheckState::of(CheckState::Kind::listed);
}

std::vector<Listing> offer_listings(const std::vector<MarketListing>& offers) {
  std::vector<Listing> out;
  out.reserve(offers.size());
  for (const auto& offer : offers) out.push_back(offer.listing);
  return out;
}

std::optional<Estimate> keep_estimate_if_price_sorted(std::optional<Estimate> estimate, const MarketSearch& search) {
  // Judges the sort market_sort settles on, so a search whose own sort falls back to price keeps
  // its estimate.
  MarketSort sort = market_sort(search);
  if (sort.key != "price" || sort.down) return std::nullopt;
  return estimate;
}

}  // namespace brindlet
