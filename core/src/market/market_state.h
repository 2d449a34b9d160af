// The market search as the shared state holds it: the search, its
// generation, its state, what the trade site answered and the listings
// shown, and the steps that apply a fetched batch of listings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "market/market_rows.h"
#include "trade/listings.h"
#include "trade/market_search.h"
#include "trade/trade_state.h"

namespace brindlet {

struct MarketState {
  std::optional<CheckState> state;  // none before the first search
  std::uint64_t generation = 0;     // raised by every new search and request for more
  MarketSearch search;
  std::string league;  // of the last search posted
  Json request;        // the JSON body posted for it; null before
  std::string query_id;
  std::vector<std::string> pending_ids;  // listing ids not fetched yet, in the site's order
  std::uint32_t total = 0;
  std::vector<MarketListing> offers;  // in the order shown
  CurrencyMap currencies;
  std::size_t left = 0;    // pending ids after the last batch
  std::uint64_t list = 0;  // the generation whose offers are shown
  bool adding = false;     // a request for more offers is under way
};

// One fetched batch of a market search.
struct MarketBatch {
  std::vector<MarketListing> offers;
  CurrencyMap currencies;
};

// Applies a fetched batch: the first of a search replaces the offers, a
// further one appends those not shown yet; the fetched ids leave the
// pending ones and the search is listed.
void next_fetch_batch(MarketState& state, MarketBatch batch);

// The listing of each offer, in order.
std::vector<Listing> offer_listings(const std::vector<MarketListing>& offers);

// The estimate, only for a search sorted by price upward.
std::optional<Estimate> keep_estimate_if_price_sorted(std::optional<Estimate> estimate, const MarketSearch& search);

}  // namespace brindlet
