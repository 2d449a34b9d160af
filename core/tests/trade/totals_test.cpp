/*
 * Checks the totals worked out for an item from its search and from the listings found: which
 * totals it gets, their values, and what each listing scores. The helpers build filters and
 * listings with only the members a test needs. In a total, `covers` holds places in the search's
 * stats and `rolls` one slot per listing, in the listings' order. An empty roll means the listing
 * gives no basis for a number, which is not the same as zero.
 */
#include "trade/totals.h"

#include <gtest/gtest.h>

namespace brindlet {
namespace {

// Makes a filter with a single id; a filter with several is built by hand where a test needs it.
StatFilter stat(std::string id, std::optional<double> value, bool enabled = true) {
  StatFilter s;
  s.ids = {std::move(id)};
  s.value = value;
  s.enabled = enabled;
  return s;
}

Listing listing(std::map<FactKind, double> facts, std::map<std::string, double> stats = {}) {
  Listing l;
  l.facts = std::move(facts);
  l.stats = std::move(stats);
  return l;
}

// Keeps the order of the totals, which the tests check along with the choice.
std::vector<TotalKind> kinds(const std::vector<Total>& totals) {
  std::vector<TotalKind> out;
  for (const auto& t : totals) out.push_back(t.kind);
  return out;
}

// Life comes first, followed by a single further total, picked among the other kinds.
TEST(ItemTotals, ArmourGetsLifeWithStrengthAndTheBestThirdTotal) {
  Search s;
  s.stats = {stat("explicit.stat_3299347043", 40), stat("explicit.stat_4080418644", 20, false),
             stat("explicit.stat_3489782002", std::nullopt)};
  std::vector<Listing> ls = {listing({}, {{"explicit.stat_3299347043", 50}}),
                             listing({{FactKind::es, 30}}, {{"explicit.stat_1050105434", 10}})};
  Item item;
  auto totals = compute_totals(item, s, ls);
  ASSERT_EQ(kinds(totals), (std::vector<TotalKind>{TotalKind::life, TotalKind::es}));
  // 40 from the first filter plus twice the 20 of the second: 40 + 2 * 20 = 80. The second filter
  // is switched off and still counts, in the value as well as in `covers`.
  EXPECT_EQ(totals[0].value, 80.0);
  EXPECT_EQ(totals[0].covers, (std::vector<std::size_t>{0, 1}));
  // The second listing has no stat that adds to life, so it scores 0 and not an empty roll.
  EXPECT_EQ(totals[0].rolls, (std::vector<std::optional<double>>{50.0, 0.0}));
  EXPECT_EQ(totals[1].covers, (std::vector<std::size_t>{2}));
  EXPECT_EQ(totals[1].rolls, (std::vector<std::optional<double>>{0.0, 30.0}));

  // Equal scores: energy shield before mana before attributes.
  Search tie;
  tie.stats = {stat("explicit.stat_3489782002", 10), stat("explicit.stat_1050105434", 10)};
  // Both filters hold 10 and neither adds to life, so only the further total is left, and the tie
  // decides it.
  EXPECT_EQ(kinds(compute_totals(item, tie, {})), (std::vector<TotalKind>{TotalKind::es}));
  EXPECT_TRUE(compute_totals(item, Search{}, {}).empty());
}

// Damage totals replace the life and defence ones here. A search for damage per second brings them
// in, and so do listings that carry it.
TEST(ItemTotals, WeaponsGetDamageTotals) {
  Search s;
  s.facts = {Fact{FactKind::dps, "DPS", 300, {}, {}, true, false}};
  Item item;
  item.damage.physical = 0;
  item.damage.elemental = 12;
  std::vector<Listing> ls = {listing({{FactKind::dps, 250}, {FactKind::pdps, 250}}), listing({{FactKind::dps, 100}}),
                             listing({})};
  auto totals = compute_totals(item, s, ls);
  ASSERT_EQ(kinds(totals), (std::vector<TotalKind>{TotalKind::dps, TotalKind::pdps, TotalKind::edps}));
  EXPECT_EQ(totals[1].value, 0.0);  // no physical damage of its own
  EXPECT_EQ(totals[1].rolls, (std::vector<std::optional<double>>{250.0, 0.0, std::nullopt}));
  // The item's physical damage is 0 and its elemental 12, so the whole searched 300 falls to the
  // elemental total.
  EXPECT_EQ(totals[2].value, 300.0);
  // Listings with a dps fact but no elemental one count as 0; the last one has no dps at all and
  // stays empty.
  EXPECT_EQ(totals[2].rolls, (std::vector<std::optional<double>>{0.0, 0.0, std::nullopt}));

  std::vector<Listing> only_physical = {listing({{FactKind::dps, 250}, {FactKind::pdps, 250}, {FactKind::edps, 0}})};
  item.damage.elemental = 0;
  // The search is empty, so the listings alone bring the totals. The elemental one is left out
  // because neither the item nor the listing has any.
  EXPECT_EQ(kinds(compute_totals(item, Search{}, only_physical)),
            (std::vector<TotalKind>{TotalKind::dps, TotalKind::pdps}));
}

TEST(ItemTotals, CoversPseudoAndWeightedIds) {
  auto covers = [](TotalKind k, std::string id) { return covers_total(k, stat(std::move(id), 1)); };
  EXPECT_TRUE(covers(TotalKind::resistance, "pseudo.pseudo_total_elemental_resistance"));
  EXPECT_TRUE(covers(TotalKind::attributes, "pseudo.pseudo_total_strength"));
  EXPECT_FALSE(covers(TotalKind::life, "pseudo.pseudo_total_strength"));
  EXPECT_TRUE(covers(TotalKind::life, "pseudo.pseudo_total_life"));
  EXPECT_FALSE(covers(TotalKind::dps, "pseudo.pseudo_total_life"));
  EXPECT_TRUE(covers(TotalKind::life, "explicit.stat_4080418644"));
  EXPECT_TRUE(covers(TotalKind::resistance, "explicit.stat_2901986750"));
  EXPECT_FALSE(covers(TotalKind::resistance, "explicit.stat_3299347043"));
  StatFilter both;
  both.ids = {"explicit.stat_1", "explicit.stat_3299347043"};
  // One matching id is enough, wherever it stands in the filter's list.
  EXPECT_TRUE(covers_total(TotalKind::life, both));
}

TEST(ItemTotals, ListingTotals) {
  // The listing's own fact wins over its stats: 12, not 99 and not their sum. Without the fact,
  // the stat is used.
  EXPECT_EQ(listing_total(TotalKind::es, listing({{FactKind::es, 12}}, {{"explicit.stat_3489782002", 99}})), 12.0);
  EXPECT_EQ(listing_total(TotalKind::es, listing({}, {{"explicit.stat_3489782002", 99}})), 99.0);
  // Missing damage gives no number, while a missing stat total such as mana gives 0.
  EXPECT_EQ(listing_total(TotalKind::dps, listing({})), std::nullopt);
  // This stat counts three times towards the total: 3 * 10 = 30.
  EXPECT_EQ(listing_total(TotalKind::resistance, listing({}, {{"explicit.stat_2901986750", 10}})), 30.0);
  EXPECT_EQ(listing_total(TotalKind::mana, listing({})), 0.0);
}

}  // namespace
}  // namespace brindlet
