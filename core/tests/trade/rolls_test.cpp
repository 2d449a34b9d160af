#include "trade/rolls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brindlet {
namespace {

using Rolls = std::vector<std::optional<double>>;

constexpr const char* kFire = "explicit.stat_3372524247";
constexpr const char* kCold = "explicit.stat_4220027924";
constexpr const char* kAllElemental = "explicit.stat_2901986750";
constexpr const char* kLife = "explicit.stat_3299347043";

StatFilter filter(std::vector<std::string> ids, bool enabled = true) {
  StatFilter f;
  f.ids = std::move(ids);
  f.enabled = enabled;
  return f;
}

Fact fact(FactKind id) { return Fact{id, "", 0, {}, {}, true, false}; }

Listing listing(std::string id, std::map<std::string, double> stats, std::map<FactKind, double> facts = {}) {
  Listing l;
  l.id = std::move(id);
  l.stats = std::move(stats);
  l.facts = std::move(facts);
  return l;
}

Rolls stat_rolls(const Listing& l, const std::vector<StatFilter>& stats) {
  auto rolled = listing_rolls({l}, 0, {}, stats, {});
  return rolled.at(0).stat_rolls;
}

TEST(ListingRolls, PseudoResistancesCountEachStatOncePerAskedResistance) {
  // Fire 10, cold 10 and 5 to all three elemental resistances.
  Listing item = listing("a", {{kFire, 10}, {kCold, 10}, {kAllElemental, 5}, {kLife, 70}});
  EXPECT_EQ(
      stat_rolls(item,
                 {filter({"pseudo.pseudo_total_elemental_resistance"}), filter({"pseudo.pseudo_total_fire_resistance"}),
                  filter({"pseudo.pseudo_total_chaos_resistance"}), filter({"pseudo.pseudo_total_resistance"}),
                  filter({"pseudo.pseudo_total_cold_resistance"})}),
      (Rolls{35.0, 15.0, 0.0, 35.0, 15.0}));

  // A pseudo id the item holds itself: the stored value, not the sum.
  Listing own = listing("b", {{kFire, 10}, {"pseudo.pseudo_total_fire_resistance", 44}});
  EXPECT_EQ(stat_rolls(own, {filter({"pseudo.pseudo_total_fire_resistance"})}), (Rolls{44.0}));
  // An item without stat values still sums, to zero.
  EXPECT_EQ(stat_rolls(listing("c", {}), {filter({"pseudo.pseudo_total_resistance"})}), (Rolls{0.0}));
}

TEST(ListingRolls, AStatFilterTakesItsFirstIdTheItemHolds) {
  Listing item = listing("a", {{kLife, 70}, {kFire, 12}});
  EXPECT_EQ(stat_rolls(item,
                       {
                           filter({"explicit.stat_missing", kLife}),  // the second id's value
                           filter({"crafted.stat_3372524247"}),       // held under its explicit id
                           filter({"explicit.stat_missing", "implicit.stat_3299347043"}),
                           filter({}),
                           filter({kFire}, false),  // disabled filters get their roll too
                           // The first id that gives a value ends the look, a pseudo sum included.
                           filter({"explicit.stat_missing", "pseudo.pseudo_total_fire_resistance", kLife}),
                       }),
            (Rolls{70.0, 12.0, std::nullopt, std::nullopt, 12.0, 12.0}));
}

TEST(ListingRolls, FactsTotalsAndOrderFollowTheListings) {
  std::vector<Listing> listings = {
      listing("first", {{kLife, 1}}, {{FactKind::quality, 20}, {FactKind::es, 100}}),
      listing("second", {{kLife, 2}}, {{FactKind::quality, 10}}),
      listing("third", {{kLife, 3}}),  // no property values at all
  };
  std::vector<Fact> facts = {fact(FactKind::es), fact(FactKind::quality)};
  Total life;
  life.kind = TotalKind::life;
  life.rolls = {10.0, 20.0, 30.0};
  Total resistance;
  resistance.kind = TotalKind::resistance;
  resistance.rolls = {std::nullopt, 5.0, 6.0};

  auto rolled = listing_rolls(listings, 0, facts, {filter({kLife})}, {life, resistance});
  ASSERT_EQ(rolled.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(rolled[i].listing, listings[i]);
  EXPECT_EQ(rolled[0].fact_rolls, (Rolls{100.0, 20.0}));
  EXPECT_EQ(rolled[1].fact_rolls, (Rolls{std::nullopt, 10.0}));
  EXPECT_EQ(rolled[2].fact_rolls, (Rolls{std::nullopt, std::nullopt}));
  EXPECT_EQ(rolled[0].total_rolls, (Rolls{10.0, std::nullopt}));
  EXPECT_EQ(rolled[1].total_rolls, (Rolls{20.0, 5.0}));
  EXPECT_EQ(rolled[2].total_rolls, (Rolls{30.0, 6.0}));
  EXPECT_EQ(rolled[2].stat_rolls, (Rolls{3.0}));

  // Listings further on in the fetch read their totals from their own place.
  auto later = listing_rolls({listings[2]}, 2, {}, {}, {life, resistance});
  EXPECT_EQ(later.at(0).total_rolls, (Rolls{30.0, 6.0}));
  EXPECT_TRUE(listing_rolls({}, 0, facts, {filter({kLife})}, {life}).empty());
}

}  // namespace
}  // namespace brindlet
