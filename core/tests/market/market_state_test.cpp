/*
 * Checks how fetched offers go into a market state and when a price estimate outlives a search.
 * next_fetch_batch changes one MarketState in place, so the second batch builds on what the first
 * left and their order matters. The estimate test needs no such state and compares plain return
 * values.
 */
#include "market/market_state.h"

#include <gtest/gtest.h>

namespace brindlet {
namespace {

MarketListing offer(const std::string& id, std::optional<Price> price = std::nullopt) {
  MarketListing row;
  row.listing.id = id;
  row.listing.price = std::move(price);
  return row;
}

std::vector<std::string> ids(const MarketState& m) {
  std::vector<std::string> out;
  for (const auto& o : m.offers) out.push_back(o.listing.id);
  return out;
}

TEST(MarketBatches, AFirstBatchReplacesAndAFurtherOneAppendsWhatIsNew) {
  MarketState m;
  m.generation = 4;
  m.offers = {offer("old")};
  for (int i = 1; i <= 12; ++i) m.pending_ids.push_back("p" + std::to_string(i));
  m.currencies["chaos"] = {"Chaos Orb", std::nullopt};
  // With adding unset, "old" goes and ten of the twelve pending ids are used up from the front,
  // leaving p11 and p12. The currencies are merged, so chaos stays beside divine.
  next_fetch_batch(m, {{offer("a"), offer("b")}, {{"divine", {"Divine Orb", std::nullopt}}}});
  EXPECT_EQ(ids(m), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(m.pending_ids, (std::vector<std::string>{"p11", "p12"}));
  EXPECT_EQ(m.left, 2u);
  EXPECT_EQ(m.list, 4u);
  EXPECT_EQ(m.state->kind, CheckState::Kind::listed);
  EXPECT_EQ(m.currencies.size(), 2u);

  m.generation = 5;
  m.adding = true;
  next_fetch_batch(m, {{offer("b"), offer("c")}, {}});
  EXPECT_EQ(ids(m), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(m.pending_ids.empty());
  EXPECT_EQ(m.left, 0u);
  // list took the generation of the first batch, 4; an adding batch leaves it there though
  // generation is now 5.
  EXPECT_EQ(m.list, 4u);  // still the offers of the search
  EXPECT_FALSE(m.adding);
}

TEST(MarketBatches, OnlyASearchSortedByPriceUpwardKeepsItsEstimate) {
  Estimate estimate{{2, "divine"}, {1, "divine"}, 3};
  MarketSearch search;
  // A search with its sort left at the default keeps the estimate too.
  EXPECT_EQ(keep_estimate_if_price_sorted(estimate, search), estimate);
  search.sort = Sort{"price", false};
  EXPECT_EQ(keep_estimate_if_price_sorted(estimate, search), estimate);
  search.sort = Sort{"price", true};
  EXPECT_EQ(keep_estimate_if_price_sorted(estimate, search), std::nullopt);
  search.sort = Sort{"indexed", false};
  EXPECT_EQ(keep_estimate_if_price_sorted(estimate, search), std::nullopt);
  EXPECT_EQ(offer_listings({offer("x", Price{1, "chaos"})})[0].price, (Price{1, "chaos"}));
}

}  // namespace
}  // namespace brindlet
