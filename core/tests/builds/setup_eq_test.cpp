// Whether the setup in place differs from the one a build brings, and the
// name of the build that then keeps it.
#include "builds/setup_eq.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "builds/build_names.h"

namespace brindlet {
namespace {

// gtest's own Test::Setup would hide the record inside test bodies.
using BuildSetup = brindlet::Setup;

// A quiet NaN compares unequal to itself, and SetupEq.NaNsEqualNothing rests on that.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Returns a fresh search on each call, so edits to one never reach another. The parts are filled
// so that the cases below have something to change: a filter with only an option, one with only a
// range, an enabled stat with a minimum, a disabled stat with an `also` id, and a sort. Without
// the sort, the case that writes `sort->key` would write through an empty optional.
MarketSearch bow_search() {
  MarketSearch s;
  s.text = "Expert Bombard Crossbow";
  s.filters["rarity"] = MarketFilter{std::nullopt, std::nullopt, "rare"};
  s.filters["ilvl"] = MarketFilter{75.0, 86.0, std::nullopt};
  s.stats = {
      MarketStat{"explicit.stat_1", {}, "#% increased Physical Damage", ModKind::explicit_, 100.0, std::nullopt, true},
      MarketStat{"pseudo.total_life",
                 {"explicit.stat_2"},
                 "+# total maximum Life",
                 ModKind::pseudo,
                 std::nullopt,
                 std::nullopt,
                 false}};
  s.sort = Sort{"price", false};
  return s;
}

// Holds exactly one stat, so cases may index `stats[0]` and no further. The "check stat minimum"
// case sets 26.0, a number that does not occur in this record.
KeptCheck ring_check() {
  KeptCheck k;
  k.name = "ring";
  k.kept.item.rarity = Rarity::rare;
  k.kept.item.name = "Storm Loop";
  k.kept.item.base_line = "Ruby Ring";
  k.kept.search.base = "Ruby Ring";
  k.kept.search.stats = {StatFilter{{"explicit.stat_3"},
                                    "+#% to Fire Resistance",
                                    ModKind::explicit_,
                                    std::nullopt,
                                    30.0,
                                    std::nullopt,
                                    25.0,
                                    std::nullopt,
                                    true}};
  return k;
}

// Both optional lists are present and hold two entries each, one named and one with no name. The
// cases index entries 0 and 1 without checking, so shortening either list here would make them
// read out of bounds.
BuildSetup full_setup() {
  BuildSetup s;
  s.rules = default_rules();
  s.checks = std::vector<KeptCheck>{ring_check(), ring_check()};
  (*s.checks)[1].name = std::nullopt;
  // The two entries differ only in their names. The "market name" case gives the second one the
  // name of the first, which makes the entries twins within one setup, yet the setup must still
  // differ from the base.
  s.market = std::vector<KeptMarket>{KeptMarket{"bow", bow_search()}, KeptMarket{std::nullopt, bow_search()}};
  return s;
}

// Gives a reference into the setup's first rule, so writes through it change the setup itself. If
// the first default rule ever stopped holding a globe condition, `std::get` would throw
// `std::bad_variant_access` and the tests using it would fail there.
GlobeCondition& first_globe(BuildSetup& s) { return std::get<GlobeCondition>(s.rules[0].condition.node); }

// Each row changes one part of an otherwise equal setup. The first row changes nothing and shows
// that two separately built setups are equal, without which the unequal rows would prove little.
// None, an empty list and a shorter list are separate rows because each has to count as a
// different setup.
TEST(SetupEq, EveryPartCounts) {
  const struct {
    const char* what;
    std::function<void(BuildSetup&)> change;
    bool equal;
  } cases[] = {
      {"nothing", [](BuildSetup&) {}, true},
      {"rule id", [](BuildSetup& s) { s.rules[0].id = "life-2"; }, false},
      {"rule name", [](BuildSetup& s) { s.rules[0].name += " "; }, false},
      {"rule enabled", [](BuildSetup& s) { s.rules[1].enabled = !s.rules[1].enabled; }, false},
      {"rule key", [](BuildSetup& s) { s.rules[2].key = 0x231; }, false},
      {"rule mode", [](BuildSetup& s) { s.rules[0].mode = RuleMode::both; }, false},
      {"rule sound", [](BuildSetup& s) { s.rules[0].sound = Sound::harp; }, false},
      {"rule cooldown", [](BuildSetup& s) { s.rules[0].cooldown_ms += 1; }, false},
      {"rule debounce", [](BuildSetup& s) { s.rules[0].debounce_ticks += 1; }, false},
      {"globe below by 0.0001", [](BuildSetup& s) { first_globe(s).below += 0.0001; }, false},
      {"globe tuning", [](BuildSetup& s) { first_globe(s).tuning.max_gap_rows += 1; }, false},
      {"globe region added",
       [](BuildSetup& s) {
         first_globe(s).region = RelativeRegion{0.1, 0.8, 0.05, 0.1};
       },
       false},
      {"globe colour band added", [](BuildSetup& s) { first_globe(s).color = HsvRange{}; }, false},
      {"condition kind", [](BuildSetup& s) { s.rules[0].condition = Condition(SkillCondition{0}); }, false},
      {"rules swapped", [](BuildSetup& s) { std::swap(s.rules[0], s.rules[1]); }, false},
      {"a rule fewer", [](BuildSetup& s) { s.rules.pop_back(); }, false},
      {"checks none", [](BuildSetup& s) { s.checks.reset(); }, false},
      {"checks empty", [](BuildSetup& s) { s.checks->clear(); }, false},
      {"check name none", [](BuildSetup& s) { (*s.checks)[0].name.reset(); }, false},
      {"check name empty", [](BuildSetup& s) { (*s.checks)[1].name = ""; }, false},
      {"check item", [](BuildSetup& s) { (*s.checks)[0].kept.item.corrupted = true; }, false},
      {"check search status", [](BuildSetup& s) { (*s.checks)[0].kept.search.status = ListingStatus::any; }, false},
      {"check stat minimum", [](BuildSetup& s) { (*s.checks)[0].kept.search.stats[0].min = 26.0; }, false},
      {"a check fewer", [](BuildSetup& s) { s.checks->pop_back(); }, false},
      {"market none", [](BuildSetup& s) { s.market.reset(); }, false},
      {"market empty", [](BuildSetup& s) { s.market->clear(); }, false},
      {"market name", [](BuildSetup& s) { (*s.market)[1].name = "bow"; }, false},
      {"market sort", [](BuildSetup& s) { (*s.market)[0].kept.sort->down = true; }, false},
  };
  const BuildSetup base = full_setup();
  for (const auto& c : cases) {
    // Built anew for each case, so that changes do not pile up from row to row.
    BuildSetup changed = full_setup();
    c.change(changed);
    EXPECT_EQ(setup_eq(base, changed), c.equal) << c.what;
    // The same pair the other way round: a comparison that walked only the left list would miss a
    // missing last entry in one of the two directions.
    EXPECT_EQ(setup_eq(changed, base), c.equal) << c.what;
  }

  BuildSetup none;
  BuildSetup also_none;
  EXPECT_TRUE(setup_eq(none, also_none));  // no rules, both lists none
  // `emplace()` with no arguments turns none into a present but empty list.
  also_none.checks.emplace();
  EXPECT_FALSE(setup_eq(none, also_none));  // none is not known, not empty
}

// Each setup is compared with itself, so a shortcut that compares addresses or raw bytes would
// wrongly call it equal. The NaN sits in a rule's globe threshold, a check's search stat and a
// market search's stat in turn, to show that doubles are compared by value in all three lists.
TEST(SetupEq, NaNsEqualNothing) {
  BuildSetup a = full_setup();
  first_globe(a).below = kNaN;
  EXPECT_FALSE(setup_eq(a, a));

  BuildSetup b = full_setup();
  (*b.checks)[0].kept.search.stats[0].value = kNaN;
  EXPECT_FALSE(setup_eq(b, b));

  BuildSetup c = full_setup();
  (*c.market)[0].kept.stats[0].min = kNaN;
  EXPECT_FALSE(setup_eq(c, c));
}

TEST(RulesEq, SavedMarketSearchesEntryByEntry) {
  const struct {
    const char* what;
    std::function<void(MarketSearch&)> change;
    bool equal;
  } cases[] = {
      {"nothing", [](MarketSearch&) {}, true},
      {"filters set in another order",
       [](MarketSearch& s) {
         // Refilled with the same two entries in the opposite order. Filters are looked up by key,
         // so the order of insertion must not count, while the stats are a list whose order does.
         s.filters.clear();
         s.filters["ilvl"] = MarketFilter{75.0, 86.0, std::nullopt};
         s.filters["rarity"] = MarketFilter{std::nullopt, std::nullopt, "rare"};
       },
       true},
      {"stats in another order", [](MarketSearch& s) { std::swap(s.stats[0], s.stats[1]); }, false},
      {"text", [](MarketSearch& s) { s.text += "s"; }, false},
      {"filter minimum", [](MarketSearch& s) { s.filters["ilvl"].min = 76.0; }, false},
      {"filter option gone", [](MarketSearch& s) { s.filters["rarity"].option.reset(); }, false},
      {"filter added", [](MarketSearch& s) { s.filters["corrupted"] = {}; }, false},
      {"stat also", [](MarketSearch& s) { s.stats[1].also.clear(); }, false},
      {"stat enabled", [](MarketSearch& s) { s.stats[1].enabled = true; }, false},
      {"stat kind", [](MarketSearch& s) { s.stats[0].kind = ModKind::implicit; }, false},
      {"stat maximum", [](MarketSearch& s) { s.stats[0].max = 200.0; }, false},
      {"sort none", [](MarketSearch& s) { s.sort.reset(); }, false},
      {"sort key", [](MarketSearch& s) { s.sort->key = "ilvl"; }, false},
  };
  const std::vector<KeptMarket> base{KeptMarket{"bow", bow_search()}};
  for (const auto& c : cases) {
    // Copying the vector copies the searches in it, so the change below leaves `base` as it was.
    std::vector<KeptMarket> changed = base;
    c.change(changed[0].kept);
    EXPECT_EQ(rules_eq(base, changed), c.equal) << c.what;
  }

  // Names are compared exactly: "Bow" differs from "bow", and an empty name differs from no name,
  // while two missing names are equal.
  const struct {
    std::optional<std::string> a, b;
    bool equal;
  } names[] = {
      {std::nullopt, std::nullopt, true}, {"Bow", "Bow", true},      {"Bow", "bow", false},
      {"Bow", std::nullopt, false},       {"", std::nullopt, false},
  };
  for (const auto& n : names) {
    // Both sides hold the same search, so the name alone decides the result.
    EXPECT_EQ(rules_eq({KeptMarket{n.a, bow_search()}}, {KeptMarket{n.b, bow_search()}}), n.equal)
        << n.a.value_or("(none)") << " / " << n.b.value_or("(none)");
  }
  EXPECT_FALSE(rules_eq(base, {}));
  EXPECT_TRUE(rules_eq({}, {}));
}

// The count starts at the plain name and goes on with 2, taking the first free name and not the
// one after the highest: with "My build" and "My build 3" in use the answer is "My build 2". The
// order of the builds has no effect, as the row listing "My build 2" first shows.
TEST(SetupBuildName, FirstNameNoBuildHas) {
  const struct {
    std::vector<std::string> names;
    std::string want;
  } cases[] = {
      {{}, "My build"},
      {{"Storm Bow", "my build", "My build 2"}, "My build"},  // only the exact name counts
      {{"My build"}, "My build 2"},
      {{"My build 2", "My build"}, "My build 3"},
      {{"My build", "My build 3"}, "My build 2"},
      {{"My build", "My build 2", "My build 3", "My build 5"}, "My build 4"},
  };
  for (const auto& c : cases) {
    Builds builds;
    for (const std::string& name : c.names) builds.all.push_back(new_build(name));
    EXPECT_EQ(setup_build_name(builds), c.want) << c.want;
  }
}

}  // namespace
}  // namespace brindlet
