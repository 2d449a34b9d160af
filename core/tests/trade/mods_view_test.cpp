// The mods view of a price check over a hand-made mod pool and the trade
// site's real English stats: the order of its decisions, the listed
// families and where the item's own modifiers sit among their tiers.
#include "trade/mods_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/english_stats.h"
#include "support/test_data.h"

namespace brindlet {
namespace {

using State = ModsView::State;

// Built once on the first call and shared by reference from then on. The English stats come from
// the shared test data, so tests that reach this pass BRINDLET_NEEDS_SHARED_DATA first.
const TradeData& trade_data() {
  static const TradeData data = [] {
    TradeData d;
    d.stats = testing::english_stat_index();
    for (const char* name : {"Ruby Ring", "Iron Ring", "Linen Belt", "Amber Amulet"}) {
      d.bases.all.insert(name);
      d.bases.words.insert(name);
    }
    d.bases.all.insert("Divine Orb");
    d.bases.most_words = 2;
    return d;
  }();
  return data;
}

// Without spawns given, the row can roll on a base tagged ring. The first tag in the list that the
// base has decides, so the order of the spawns matters.
Row row(std::string name, std::uint32_t level, std::string text, std::vector<Spawn> spawns = {{"ring", true}}) {
  return Row{std::move(name), level, std::move(text), std::move(spawns)};
}

Family family(Affix affix, std::vector<Row> rows, std::string domain = "item") {
  return Family{affix, std::move(domain), std::move(rows)};
}

// Rings roll life (two families of it), mana with life, and fire
// resistance; belts only a text no stat matches. "Iron Ring" is a trade
// base the pool does not know.
const ModPool& pool() {
  static const ModPool built = [] {
    ModPool p;
    p.bases.emplace("Ruby Ring", Base{"item", {"ring", "default"}});
    p.bases.emplace("Linen Belt", Base{"item", {"belt"}});
    // The families start with a suffix and mix the affixes, so the expected order can't come from
    // the pool's own. Rows stand highest level first, and the tier numbers in the tests are their
    // positions: Healthy is 0 and Hale 1. One test takes the first life family as families[1], so
    // its place must stay.
    p.families = {
        family(Affix::suffix, {row("of the Furnace", 12, "+16(16-20)% to Fire Resistance"),
                               row("of the Whelpling", 1, "+6(6-15)% to Fire Resistance")}),
        family(Affix::prefix,
               {row("Healthy", 11, "+20(20-29) to maximum Life"), row("Hale", 1, "+10(10-19) to maximum Life")}),
        // Matches no stat: never listed, on rings or belts.
        family(Affix::prefix,
               {row("Odd", 1, "Grants the wearer a feeling of unease", {{"ring", true}, {"belt", true}})}),
        // The lower tier lacks the life line.
        family(Affix::prefix, {row("Brimming", 20, "+30(30-39) to maximum Mana\n+10(10-14) to maximum Life"),
                               row("Filled", 5, "+15(15-29) to maximum Mana")}),
        // The same name as the first life family once lower-cased.
        family(Affix::prefix, {row("Lively", 30, "+40(40-49) to maximum Life")}),
        // Not for rings: another domain, and tiers whose first known tag forbids them.
        family(Affix::prefix, {row("Flask", 1, "+50(50-59) to maximum Life")}, "flask"),
        family(Affix::suffix, {row("Banned", 1, "+5(5-9) to Strength", {{"ring", false}, {"default", true}})}),
        // Life as a suffix too, so the same stat can come from both affixes.
        family(Affix::suffix, {row("of the Hearty", 3, "+3(3-6) to maximum Life")}),
    };
    return p;
  }();
  return built;
}

// With no name the tier is looked up by the ranges in the lines; with no affix nothing is placed
// at all. Kind defaults to explicit, and fractured, crafted and desecrated mods are placed the
// same way.
ItemMod mod(std::optional<Affix> affix, std::optional<std::string> name, std::vector<std::string> lines,
            ModKind kind = ModKind::explicit_) {
  ItemMod m;
  m.kind = kind;
  m.affix = affix;
  m.name = std::move(name);
  m.lines = std::move(lines);
  return m;
}

// The base is in base_line here, apart from the name. Tests that clear base_line leave the name as
// the one place to find it.
Item ring(std::vector<ItemMod> mods = {}, Rarity rarity = Rarity::rare) {
  Item item;
  item.item_class = "Rings";
  item.rarity = rarity;
  item.name = "Gale Loop";
  item.base_line = "Ruby Ring";
  item.mods = std::move(mods);
  return item;
}

std::vector<std::string> names_of(const ModsView& view) {
  std::vector<std::string> out;
  for (const auto& m : view.mods)
    out.push_back((m.affix == Affix::prefix ? "prefix " : "suffix ") + m.name + " " + m.best);
  return out;
}

// Takes the ids from the real stats instead of writing them into the tests. The kind is checked
// because the same text can stand under other kinds with other ids.
std::vector<std::string> ids_of(std::string_view text) {
  for (const auto& e : trade_data().stats.entries) {
    if (e.kind == ModKind::explicit_ && e.text == text) return {e.id};
  }
  ADD_FAILURE() << "no explicit stat " << text;
  return {};
}

// Owned entries as "ids tier".
std::vector<std::pair<std::vector<std::string>, std::uint32_t>> owned_of(const ModsView& view) {
  std::vector<std::pair<std::vector<std::string>, std::uint32_t>> out;
  for (const auto& o : view.owned) out.emplace_back(o.ids, o.tier);
  return out;
}

TEST(ModsView, DecidesItsStateInOrder) {
  BRINDLET_NEEDS_SHARED_DATA();
  Item unique = ring({}, Rarity::unique);
  Item gem = ring({}, Rarity::gem);
  // Currency has no base line, just its name, which trade_data() lists in all but not in words.
  Item currency = ring({}, Rarity::currency);
  currency.name = "Divine Orb";
  currency.base_line.reset();
  Item iron = ring();
  iron.base_line = "Iron Ring";
  Item unknown = ring();
  unknown.base_line = "Fancy Hat";
  // The pool knows this base, but the one family open to belts matches no stat, so the list comes
  // out empty and the state is none rather than ready.
  Item belt = ring();
  belt.item_class = "Belts";
  belt.base_line = "Linen Belt";
  const Item rare = ring();
  struct Case {
    const char* what;
    const Item* item;
    bool data;
    bool pool;
    bool loading;
    State state;
  };
  // The rows pin which check wins. Missing stat data comes before rarity: the unique is loading
  // without data but none with it. Rarity comes before the pool: with no pool a unique or gem is
  // none, while a rare is failed, or loading if a load runs. The base is looked up last, as it
  // needs the pool: currency is failed without one and none with one.
  const Case cases[] = {
      {"no check or no item", nullptr, true, true, false, State::none},
      {"no stat data", &rare, false, true, false, State::loading},
      {"no stat data, a unique", &unique, false, false, false, State::loading},
      {"no pool, no load: a rare", &rare, true, false, false, State::failed},
      {"no pool, no load: a unique", &unique, true, false, false, State::none},
      {"no pool, no load: a gem", &gem, true, false, false, State::none},
      {"no pool, no load: currency", &currency, true, false, false, State::failed},
      {"no pool, a load runs", &rare, true, false, true, State::loading},
      {"a pool: currency", &currency, true, true, false, State::none},
      {"a pool: a unique", &unique, true, true, true, State::none},
      {"a trade base the pool lacks", &iron, true, true, false, State::none},
      {"no base in the name", &unknown, true, true, false, State::none},
      {"no family that gives a mod", &belt, true, true, false, State::none},
      {"a rare ring", &rare, true, true, false, State::ready},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ModsView view = mods_view(c.item, c.data ? &trade_data() : nullptr, c.pool ? &pool() : nullptr, c.loading);
    EXPECT_EQ(view.state, c.state);
    if (c.state != State::ready) {
      // Apart from ready, a view is written as its state alone, without the mods and owned keys.
      EXPECT_EQ(write_mods_view(view), "{\"state\":\"" + std::string(enum_name(c.state)) + "\"}");
    }
  }
}

TEST(ModsView, ListsTheRollableFamiliesPrefixesFirstByName) {
  BRINDLET_NEEDS_SHARED_DATA();
  const Item item = ring();
  const ModsView view = mods_view(&item, &trade_data(), &pool(), false);
  ASSERT_EQ(view.state, State::ready);
  // The two life families keep the pool's order; the unmatched, the flask
  // and the forbidden families are not there.
  EXPECT_EQ(names_of(view), (std::vector<std::string>{
                                "prefix Maximum Life 20-29",
                                "prefix Maximum Life 40-49",
                                "prefix Maximum Mana and Maximum Life 30-39",
                                "suffix Fire Resistance 16-20%",
                                "suffix Maximum Life 3-6",
                            }));
  const RollableMod& brimming = view.mods[2];
  ASSERT_EQ(brimming.stats.size(), 2u);
  EXPECT_EQ(brimming.stats[0].ids, ids_of("# to maximum Mana"));
  // Each tier is low, high, level and roll, best first: 30 to 39 at level 20, then 15 to 29 at
  // level 5.
  EXPECT_EQ(brimming.stats[0].tiers, (std::vector<ModTier>{{30, 39, 20, "30-39"}, {15, 29, 5, "15-29"}}));
  // The stat itself stays listed, but with no tiers at all, not even the 10-14 of the upper row.
  EXPECT_TRUE(brimming.stats[1].tiers.empty());  // the lower tier has no life
  EXPECT_EQ(view.mods[0].stats[0].tiers, (std::vector<ModTier>{{20, 29, 11, "20-29"}, {10, 19, 1, "10-19"}}));
}

TEST(ModsView, AMagicItemFindsItsBaseInItsNameLine) {
  BRINDLET_NEEDS_SHARED_DATA();
  Item magic = ring({}, Rarity::magic);
  magic.name = "Hale Ruby Ring of the Whelpling";
  // With no base line, Ruby Ring has to be picked out of the six words of the name, between the
  // prefix Hale and the suffix of the Whelpling.
  magic.base_line.reset();
  const ModsView view = mods_view(&magic, &trade_data(), &pool(), false);
  EXPECT_EQ(view.state, State::ready);
  EXPECT_EQ(view.mods.size(), 5u);
}

TEST(ModsView, RowsStandHighestLevelFirst) {
  BRINDLET_NEEDS_SHARED_DATA();
  ModPool unordered = pool();
  auto& life = unordered.families[1].rows;
  // Puts Hale (level 1) ahead of Healthy (level 11). The view has to sort by level itself, or best
  // would read 10-19.
  std::swap(life[0], life[1]);
  const Item item = ring({mod(Affix::prefix, "Hale", {"+12(10-19) to maximum Life"})});
  const ModsView view = mods_view(&item, &trade_data(), &unordered, false);
  ASSERT_EQ(view.state, State::ready);
  EXPECT_EQ(view.mods[0].best, "20-29");
  EXPECT_EQ(view.mods[0].stats[0].tiers.front().level, 11u);
  // Hale is at position 0 in this pool but is tier 1 once sorted, so the tier counts in the view's
  // order and matches the tiers listed there.
  EXPECT_EQ(owned_of(view),
            (std::vector<std::pair<std::vector<std::string>, std::uint32_t>>{{ids_of("# to maximum Life"), 1}}));
}

TEST(ModsView, PlacesTheItemsOwnStatsInTheirTiers) {
  BRINDLET_NEEDS_SHARED_DATA();
  const auto life = ids_of("# to maximum Life");
  const auto mana = ids_of("# to maximum Mana");
  const auto fire = ids_of("#% to Fire Resistance");
  using Owned = std::vector<std::pair<std::vector<std::string>, std::uint32_t>>;
  struct Case {
    const char* what;
    std::vector<ItemMod> mods;
    Owned owned;
  };
  // A named mod is held to the row of that name and the other row is not tried: Hale with 25 is
  // outside 10-19 and gives nothing, though 20-29 would fit. Ranges allow a slack of 0.011 at each
  // end, so for 10-19 the values 9.989 and 19.011 count while 9.988 and 19.012 do not. A stat
  // found as both prefix and suffix is left out for both, which leaves just the fire resistance in
  // that case.
  const Case cases[] = {
      {"named tiers",
       {mod(Affix::prefix, "Healthy", {"+25(20-29) to maximum Life"}),
        mod(Affix::suffix, "of the Whelpling", {"+15(6-15)% to Fire Resistance"})},
       {{life, 0}, {fire, 1}}},
      {"an unnamed mod found by its ranges",
       {mod(Affix::prefix, std::nullopt, {"+12(10-19) to maximum Life"})},
       {{life, 1}}},
      {"0.011 above the range", {mod(Affix::prefix, std::nullopt, {"+19.011(10-19) to maximum Life"})}, {{life, 1}}},
      {"0.011 below the range", {mod(Affix::prefix, std::nullopt, {"+9.989(10-19) to maximum Life"})}, {{life, 1}}},
      {"0.012 above the range", {mod(Affix::prefix, std::nullopt, {"+19.012(10-19) to maximum Life"})}, {}},
      {"0.012 below the range", {mod(Affix::prefix, std::nullopt, {"+9.988(10-19) to maximum Life"})}, {}},
      // A value that fits the other tier does not count for the named one.
      {"a named mod by its name only", {mod(Affix::prefix, "Hale", {"+25(20-29) to maximum Life"})}, {}},
      {"a name no row has", {mod(Affix::prefix, "Mighty", {"+25(20-29) to maximum Life"})}, {}},
      {"no affix given", {mod(std::nullopt, std::nullopt, {"+25(20-29) to maximum Life"})}, {}},
      {"the same stat as prefix and suffix",
       {mod(Affix::prefix, "Healthy", {"+25(20-29) to maximum Life"}),
        mod(Affix::suffix, "of the Hearty", {"+4(3-6) to maximum Life"}),
        mod(Affix::suffix, "of the Furnace", {"+18(16-20)% to Fire Resistance"})},
       {{fire, 0}}},
      // Matched as one mod, the two lines find the two-stat tier; its life
      // has no tiers in that family and a name no life family has.
      {"a two-stat mod",
       {mod(Affix::prefix, "Brimming", {"+35(30-39) to maximum Mana", "+12(10-14) to maximum Life"})},
       {{mana, 0}}},
      {"a one-stat tier for a two-stat mod",
       {mod(Affix::prefix, "Healthy", {"+25(20-29) to maximum Life", "+35(30-39) to maximum Mana"})},
       {}},
      {"fractured, desecrated and crafted count",
       {mod(Affix::prefix, "Healthy", {"+25(20-29) to maximum Life"}, ModKind::fractured),
        mod(Affix::suffix, "of the Furnace", {"+17(16-20)% to Fire Resistance"}, ModKind::crafted),
        mod(Affix::prefix, "Filled", {"+20(15-29) to maximum Mana"}, ModKind::desecrated)},
       {{life, 0}, {fire, 0}, {mana, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Item item = ring(c.mods);
    const ModsView view = mods_view(&item, &trade_data(), &pool(), false);
    ASSERT_EQ(view.state, State::ready);
    // The comparison includes order: owned stats follow the item's own mods, not the
    // prefixes-first order of the list, as with life, fire, mana in the last case.
    EXPECT_EQ(owned_of(view), c.owned);
  }
}

TEST(ModsView, OwnedStatsCarryTheirFamilysTiers) {
  BRINDLET_NEEDS_SHARED_DATA();
  const Item item = ring({mod(Affix::suffix, "of the Whelpling", {"+15(6-15)% to Fire Resistance"})});
  const ModsView view = mods_view(&item, &trade_data(), &pool(), false);
  ASSERT_EQ(view.owned.size(), 1u);
  // The owned entry repeats all the tiers of its family, the one it didn't reach included, so its
  // tier 1 can be read straight off this list.
  EXPECT_EQ(view.owned[0].tiers, (std::vector<ModTier>{{16, 20, 12, "16-20%"}, {6, 15, 1, "6-15%"}}));
}

TEST(ModsView, WritesTheReadyView) {
  BRINDLET_NEEDS_SHARED_DATA();
  ModPool small;
  small.bases.emplace("Ruby Ring", Base{"item", {"ring"}});
  small.families = {family(Affix::prefix, {row("Hale", 1, "+10(10-19) to maximum Life")})};
  const Item item = ring({mod(Affix::prefix, "Hale", {"+12(10-19) to maximum Life"})});
  // Spliced into the expected text, so the test follows whatever id the stat data gives.
  const std::string life = ids_of("# to maximum Life").front();
  EXPECT_EQ(write_mods_view(mods_view(&item, &trade_data(), &small, false)),
            "{\"state\":\"ready\",\"mods\":[{\"affix\":\"prefix\",\"name\":\"Maximum Life\",\"best\":\"10-19\","
            "\"stats\":[{\"ids\":[\"" +
                life +
                "\"],\"text\":\"# to maximum Life\",\"lower\":false,"
                "\"tiers\":[{\"low\":10.0,\"high\":19.0,\"level\":1,\"roll\":\"10-19\"}]}]}],"
                "\"owned\":[{\"ids\":[\"" +
                life +
                "\"],\"tier\":0,"
                "\"tiers\":[{\"low\":10.0,\"high\":19.0,\"level\":1,\"roll\":\"10-19\"}]}]}");
}

// The view of a check in the live state: the check's item, the static data
// and the pool as they stand.
TEST(CheckModsView, TakesTheCheckTheDataAndThePool) {
  BRINDLET_NEEDS_SHARED_DATA();
  TradePart trade;
  // Two checks are put in, 4 with an item and 5 without; 6 is not there.
  trade.price_window.with([](PriceWindow& w) {
    Check with_item;
    with_item.id = 4;
    with_item.item = ring();
    Check empty;
    empty.id = 5;
    w.checks = {with_item, empty};
  });
  EXPECT_EQ(check_mods_view(trade, 4).state, State::loading);
  trade.trade_data.replace(std::make_shared<const TradeData>(trade_data()));
  // The data is there now, but there is no pool and no load running, which counts as failed.
  EXPECT_EQ(check_mods_view(trade, 4).state, State::failed);
  trade.mod_pool.with([](ModPoolState& s) { s.loading = true; });
  EXPECT_EQ(check_mods_view(trade, 4).state, State::loading);
  // Flag and pool change in one call, so no view in between sees a finished load without a pool,
  // which would read as failed.
  trade.mod_pool.with([](ModPoolState& s) {
    s.loading = false;
    s.pool = std::make_shared<const ModPool>(pool());
  });
  const Item item = ring();
  // The live view must equal the direct one made from the same parts, so it adds no decisions of
  // its own.
  EXPECT_EQ(check_mods_view(trade, 4), mods_view(&item, &trade_data(), &pool(), false));
  // A check without an item and an id that is not there both act like a null item.
  EXPECT_EQ(check_mods_view(trade, 5).state, State::none);
  EXPECT_EQ(check_mods_view(trade, 6).state, State::none);
}

}  // namespace
}  // namespace brindlet
