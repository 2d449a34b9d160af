// The market search made for one wanted piece: its text, category and
// rarity, and the trade stats its wanted lines resolve to, over a small
// stat list and mod pool.
#include "builds/gear_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brindlet {
namespace {

// Two rows share the life text (one entry with a further id); the
// attribute line reads lower for "reduced".
const StatIndex& stats() {
  // Parsed on the first call and then shared by the tests, which only read it; the reference stays
  // valid until the program ends.
  static const StatIndex index = [] {
    auto built = build_stat_index(R"({"result":[
      {"id":"pseudo","entries":[{"id":"pseudo.pseudo_total_life","text":"+# total maximum Life","type":"pseudo"}]},
      {"id":"explicit","entries":[
        {"id":"explicit.stat_3299347043","text":"# to maximum Life","type":"explicit"},
        {"id":"explicit.stat_life_again","text":"# to maximum Life","type":"explicit"},
        {"id":"explicit.stat_3372524247","text":"#% to Fire Resistance","type":"explicit"},
        {"id":"explicit.stat_3639275092","text":"#% increased Attribute Requirements","type":"explicit"},
        {"id":"explicit.stat_2739148464","text":"Has no Attribute Requirements","type":"explicit"},
        {"id":"explicit.stat_1509134228","text":"#% increased Physical Damage","type":"explicit"}]}]})");
    // EXPECT instead of ASSERT, because ASSERT returns without a value and this lambda must return
    // one. A failed parse is reported here and leaves an empty index, so nothing reads a result
    // that isn't there.
    EXPECT_TRUE(built) << (built ? "" : built.error());
    return built ? std::move(*built) : StatIndex{};
  }();
  return index;
}

// The tags decide the weapon category: "mace" with "two_hand_weapon" is expected as
// weapon.twomace, with "one_hand_weapon" as weapon.onemace. "Marble Maul" must stay out of this
// pool, since one case needs a base that the pool lacks.
const ModPool& pool() {
  static const ModPool built = [] {
    ModPool p;
    p.bases.emplace("Oak Greathammer", Base{"item", {"mace", "two_hand_weapon", "weapon"}});
    p.bases.emplace("Wooden Club", Base{"item", {"mace", "one_hand_weapon", "weapon"}});
    p.bases.emplace("Iron Cap", Base{"item", {"helmet", "str_armour"}});
    return p;
  }();
  return built;
}

Gear gear(GearSlot slot, std::vector<std::string> mods = {}, std::optional<std::string> base = std::nullopt) {
  Gear g;
  g.slot = slot;
  g.mods = std::move(mods);
  g.base = std::move(base);
  return g;
}

// The search expected from build_gear_search. Rarity is always set; without a category the map
// gets no "category" key at all, which is what the unique case compares against.
MarketSearch search_of(std::string text, std::optional<std::string> category, std::string rarity,
                       std::vector<MarketStat> stats = {}) {
  MarketSearch s;
  s.text = std::move(text);
  if (category) s.filters["category"] = MarketFilter{std::nullopt, std::nullopt, std::move(category)};
  s.filters["rarity"] = MarketFilter{std::nullopt, std::nullopt, std::move(rarity)};
  s.stats = std::move(stats);
  return s;
}

// `also` holds the further ids that share the stat's text. The kind is fixed to explicit, so the
// pseudo life entry in the list is never the expected match.
MarketStat stat(std::string id, std::vector<std::string> also, std::string text, std::optional<double> min,
                std::optional<double> max) {
  return MarketStat{std::move(id), std::move(also), std::move(text), ModKind::explicit_, min, max, true};
}

// Also the expected result for "+80" followed by "+40" to maximum Life: the two lines give one
// stat, and its lower bound is 80, not 40 or the sum of 120.
const MarketStat kLife =
    stat("explicit.stat_3299347043", {"explicit.stat_life_again"}, "# to maximum Life", 80, std::nullopt);

TEST(GearSearch, TheSearchOfOneWantedPiece) {
  using S = GearSlot;
  // The piece has a base and a line as well, but neither may reach the search: no category, no
  // stats, and the text is the unique's name.
  Gear unique = gear(S::ring1, {"+80 to maximum Life"}, "Gold Ring");
  unique.unique = "Ventor's Gamble";
  // A null pool stands for mod data that is not there yet. The armour, ring and charm cases still
  // get their full category without it, while a weapon falls back to plain "weapon".
  struct Case {
    const char* what;
    Gear gear;
    const ModPool* pool;
    MarketSearch search;
  };
  // "15% reduced" is read against the text "#% increased Attribute Requirements" as -15. Lower is
  // better for this stat, so -15 becomes the upper bound; "15% increased" gives 15 as the lower
  // bound instead. The base serves as the text only when the piece has no lines.
  const Case cases[] = {
      {"a base and no lines: the base as the text", gear(S::helmet, {}, "Iron Cap"), &pool(),
       search_of("Iron Cap", "armour.helmet", "nonunique")},
      {"lines: no text, one stat per line",
       gear(S::helmet, {"+80 to maximum Life", "+30% to Fire Resistance"}, "Iron Cap"), &pool(),
       search_of("", "armour.helmet", "nonunique",
                 {kLife, stat("explicit.stat_3372524247", {}, "#% to Fire Resistance", 30, std::nullopt)})},
      {"two lines of one stat give it once", gear(S::body, {"+80 to maximum Life", "+40 to maximum Life"}), nullptr,
       search_of("", "armour.chest", "nonunique", {kLife})},
      {"a unique: its name and the rarity only", unique, &pool(), search_of("Ventor's Gamble", std::nullopt, "unique")},
      {"lower is better: the value as the upper bound", gear(S::gloves, {"15% reduced Attribute Requirements"}),
       nullptr,
       search_of("", "armour.gloves", "nonunique",
                 {stat("explicit.stat_3639275092", {}, "#% increased Attribute Requirements", std::nullopt, -15)})},
      {"the same stat wanted higher: the lower bound", gear(S::gloves, {"15% increased Attribute Requirements"}),
       nullptr,
       search_of("", "armour.gloves", "nonunique",
                 {stat("explicit.stat_3639275092", {}, "#% increased Attribute Requirements", 15, std::nullopt)})},
      {"a line without a number: no bounds", gear(S::boots, {"Has no Attribute Requirements"}), nullptr,
       search_of("", "armour.boots", "nonunique",
                 {stat("explicit.stat_2739148464", {}, "Has no Attribute Requirements", std::nullopt, std::nullopt)})},
      {"a line that matches nothing is left out", gear(S::amulet, {"+1 to Level of all Spell Skills"}), nullptr,
       search_of("", "accessory.amulet", "nonunique")},
      {"the second ring by the ring's tag", gear(S::ring2), nullptr, search_of("", "accessory.ring", "nonunique")},
      {"the third charm by the charm's tag", gear(S::charm3, {}, "Golden Charm"), nullptr,
       search_of("Golden Charm", "flask.charm", "nonunique")},
      {"a two-handed base", gear(S::weapon1, {}, "Oak Greathammer"), &pool(),
       search_of("Oak Greathammer", "weapon.twomace", "nonunique")},
      {"a one-handed base", gear(S::offhand2, {}, "Wooden Club"), &pool(),
       search_of("Wooden Club", "weapon.onemace", "nonunique")},
      {"a weapon without a base", gear(S::weapon2, {"+80 to maximum Life"}), &pool(),
       search_of("", "weapon", "nonunique", {kLife})},
      {"a weapon before the mod data", gear(S::weapon1, {}, "Oak Greathammer"), nullptr,
       search_of("Oak Greathammer", "weapon", "nonunique")},
      {"a weapon base the mod data does not know", gear(S::weapon1, {}, "Marble Maul"), &pool(),
       search_of("Marble Maul", "weapon", "nonunique")},
  };
  for (const Case& c : cases) {
    // The whole search is compared, so a filter or stat too many fails as well as a missing one.
    // EXPECT lets the other cases run after a failure.
    EXPECT_EQ(build_gear_search(c.gear, stats(), c.pool), c.search) << c.what;
  }
}

TEST(GearSearch, WeaponLinesAreMatchedWithTheBasesClass) {
  // A local stat matches on a weapon only; the class comes from the base.
  auto built = build_stat_index(R"json({"result":[{"id":"explicit","entries":[
      {"id":"explicit.stat_local_speed","text":"#% increased Attack Speed (Local)","type":"explicit"},
      {"id":"explicit.stat_681332047","text":"#% increased Attack Speed","type":"explicit"}]}]})json");
  ASSERT_TRUE(built) << built.error();
  // "Wooden Club" has weapon tags in the pool, so of the two rows that fit the line the local one
  // is wanted.
  const Gear mace = gear(GearSlot::weapon1, {"12% increased Attack Speed"}, "Wooden Club");
  const MarketSearch with_class = build_gear_search(mace, *built, &pool());
  ASSERT_EQ(with_class.stats.size(), 1u);
  EXPECT_EQ(with_class.stats[0].id, "explicit.stat_local_speed");
  // The same line on an amulet, with no base, takes the row without "(Local)".
  const MarketSearch without =
      build_gear_search(gear(GearSlot::amulet, {"12% increased Attack Speed"}), *built, &pool());
  ASSERT_EQ(without.stats.size(), 1u);
  EXPECT_EQ(without.stats[0].id, "explicit.stat_681332047");
}

// A line that finds no stat is dropped without spoiling the search: category and rarity are still
// set.
TEST(GearSearch, AnEmptyStatListGivesNoStats) {
  const StatIndex empty;
  EXPECT_EQ(build_gear_search(gear(GearSlot::helmet, {"+80 to maximum Life"}), empty, nullptr),
            search_of("", "armour.helmet", "nonunique"));
}

}  // namespace
}  // namespace brindlet
