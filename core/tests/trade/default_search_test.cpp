// Default searches made from real and hand-written item copies against the
// trade site's English static data.
#include "trade/default_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/item_copies.h"
#include "support/test_data.h"
#include "support/test_files.h"

namespace brindlet {
namespace {

// Root of the tests' data folder. The static data read below lies under its trade2/en folder.
const std::string kData = BRINDLET_TEST_DATA;

// The two things build_default_search needs besides the item: the index that matches modifier
// lines to stat ids, and the known base names.
struct StaticData {
  StatIndex index;
  BaseNames bases;
};

// Parses both files on the first call and shares the result with later cases. Call it only after
// BRINDLET_NEEDS_SHARED_DATA, as the tests below do, because read_file fails the test when a file
// cannot be opened.
const StaticData& english() {
  static const StaticData data = [] {
    StaticData d;
    auto index = build_stat_index(testing::read_file(kData + "/trade2/en/stats.json"));
    auto bases = read_base_names(testing::read_file(kData + "/trade2/en/items.json"));
    // The check does not stop the lambda, so a part that failed to parse stays empty and the cases
    // that use it fail as well.
    EXPECT_TRUE(index && bases);
    if (index) d.index = std::move(*index);
    if (bases) d.bases = std::move(*bases);
    return d;
  }();
  return data;
}

std::string n(double v) { return plain_number_text(v); }

// One line for the search's header, one per fact and one per stat filter.
std::vector<std::string> summary(const Search& s) {
  // The lines are the header, then facts, stats and unmatched lines, each group in the search's
  // own order. The tests compare the whole list, so a changed order or an extra line fails them
  // too.
  std::vector<std::string> out;
  // The base is written for every search, the other parts only when they are set. An expected
  // header without "rarity" therefore states that there is no rarity filter.
  std::string head = "base " + s.base;
  if (s.name) head += "; name " + *s.name;
  if (s.category) head += "; category " + s.category->id + (s.category->any ? " any" : "");
  if (s.rarity) head += "; rarity " + *s.rarity;
  // Three outcomes are kept apart: no filter writes nothing, while a filter writes yes or no. The
  // waystone and currency cases expect the first, ordinary gear the others.
  if (s.corrupted) head += std::string("; corrupted ") + (s.corrupted->value ? "yes" : "no");
  if (s.unidentified) head += "; unidentified";
  out.push_back(head);
  for (const auto& f : s.facts) {
    std::string line = "fact " + std::string(enum_name(f.id)) + " '" + f.text + "' " + n(f.value);
    if (f.min) line += " min " + n(*f.min);
    if (f.max) line += " max " + n(*f.max);
    // A filter that is off leaves no mark, so a missing " on" in an expected line is a check as
    // well.
    if (f.enabled) line += " on";
    if (f.scaled) line += " scaled";
    out.push_back(line);
  }
  for (const auto& st : s.stats) {
    std::string line = "stat " + std::string(enum_name(st.kind));
    // One filter can carry several ids; they are written with spaces between them, ahead of the
    // quoted text.
    for (const auto& id : st.ids) line += " " + id;
    line += " '" + st.text + "'";
    if (st.value) line += " " + n(*st.value);
    if (st.range) line += " range " + n((*st.range)[0]) + ".." + n((*st.range)[1]);
    if (st.min) line += " min " + n(*st.min);
    // Stats with a negative value are bounded from above: "25% reduced Attribute Requirements" is
    // held as -25 and gets max -23 instead of a min.
    if (st.max) line += " max " + n(*st.max);
    if (st.tier) line += " tier " + std::to_string(*st.tier);
    if (st.enabled) line += " on";
    if (st.minor) line += " minor";
    // Marks the filters for which less is wanted; in the cases below it comes with a max bound.
    if (st.lower) line += " lower";
    out.push_back(line);
  }
  // A modifier line that found no stat shows up as a line of its own, so an expected list without
  // one also states that all the lines were matched.
  for (const auto& u : s.unmatched) out.push_back("unmatched " + u);
  return out;
}

struct Case {
  // Added to the failure messages, since a parameterised test's generated name does not tell the
  // rows apart.
  const char* what;
  const char* copy;
  std::vector<std::string> expected;  // empty: no search, the base is unknown
};

// Carries no state of its own; it exists so that the real and the hand-written copies can run
// through the same test body.
class DefaultSearchOf : public ::testing::TestWithParam<Case> {};

// Takes one item copy through the whole path: the text is parsed to an item, the item is turned
// into a search, and the search is compared as summary lines.
TEST_P(DefaultSearchOf, Copy) {
  // Has to stand before the first use of english(), which reads the shared files.
  BRINDLET_NEEDS_SHARED_DATA();
  auto item = parse_item_text(GetParam().copy);
  // A copy that fails to parse is a failure even in the row that expects no search, so that row
  // really tests the unknown base.
  ASSERT_TRUE(item) << GetParam().what;
  auto search = build_default_search(*item, english().index, english().bases);
  // Returns early because there is no search to summarise when the base is unknown.
  if (GetParam().expected.empty()) {
    EXPECT_FALSE(search) << GetParam().what;
    return;
  }
  ASSERT_TRUE(search) << GetParam().what;
  EXPECT_EQ(summary(*search), GetParam().expected) << GetParam().what;
  // The summary does not show the status, so it is checked on its own here.
  EXPECT_EQ(search->status, ListingStatus::available);
}

// Most bounds are 90% of the value, rounded: armour 552 gives 496.8, so 497. Item level, quality
// and sockets keep their full value. An "Adds 20 to 36" line counts as its mean, 28. A single
// stat's min does not fall below the low end of its roll range: on the belt 92 Life would give 83
// and is raised to 85. The resistance total adds up its parts, 42 + 38 = 80 with range 73..82, and
// keeps its plain 90%, 72, although that lies below the range.
INSTANTIATE_TEST_SUITE_P(
    RealCopies, DefaultSearchOf,
    ::testing::Values(
        Case{
            "corrupted rare body armour: defences enabled, the increased-defence stat covered",
            testing::kRareBodyArmour,
            {"base Sacrificial Regalia; category armour.chest any; rarity nonunique; corrupted yes",
             "fact ar 'Armour' 552 min 497 on", "fact ev 'Evasion' 503 min 453 on",
             "fact es 'Energy shield' 191 min 172 on", "fact ilvl 'Item level' 83 min 83",
             "fact quality 'Quality' 20 min 20", "fact rune_sockets 'Sockets' 3 min 3",
             "stat implicit implicit.stat_2251279027 '+1 to Level of all Corrupted Skill Gems' 1 min 1",
             "stat explicit explicit.stat_3523867985 '71% increased Armour, Evasion and Energy Shield' 71 min 64 minor",
             "stat explicit explicit.stat_3299347043 '+83 to maximum Life' 83 min 75 on",
             "stat explicit explicit.stat_3639275092 '25% reduced Attribute Requirements' -25 max -23 on lower",
             "stat explicit explicit.stat_4220027924 '+23% to Cold Resistance' 23 min 21 on",
             "stat explicit explicit.stat_915769802 '+249 to Stun Threshold' 249 min 224 on",
             "stat explicit explicit.stat_2881298780 '115 to 154 Physical Thorns damage' 134.5 min 121 on"}},
        Case{"rare crossbow: damage per second at 20% quality, local damage stats covered",
             testing::kRareCrossbow,
             {"base Bombard Crossbow; category weapon.crossbow any; rarity nonunique; corrupted no",
              "fact dps 'DPS' 522 min 470 on scaled", "fact pdps 'Physical DPS' 477 min 429 scaled",
              "fact edps 'Elemental DPS' 45 min 41", "fact crit 'Critical chance' 5 min 4.5",
              "fact aps 'Attacks per second' 1.65 min 1.49", "fact ilvl 'Item level' 80 min 80",
              "fact rune_sockets 'Sockets' 1 min 1",
              "stat rune rune.stat_1509134228 '40% increased Physical Damage' 40 min 36 minor",
              "stat implicit implicit.stat_1980802737 'Grenade Skills Fire an additional Projectile'",
              "stat explicit explicit.stat_1509134228 '132% increased Physical Damage' 132 min 119 minor",
              "stat explicit explicit.stat_1940865751 'Adds 20 to 36 Physical Damage' 28 min 25 minor",
              "stat explicit explicit.stat_3336890334 'Adds 1 to 53 Lightning Damage' 27 min 24 minor",
              "stat explicit explicit.stat_3639275092 '20% reduced Attribute Requirements' -20 max -18 on lower",
              "stat explicit explicit.stat_3261801346 '+33 to Dexterity' 33 min 30 on",
              "stat explicit explicit.stat_55876295 'Leeches 6.68% of Physical Damage as Life' 6.68 min 6 on"}},
        Case{"advanced rare belt: tiers of 3 and more stay off, two resistances make one total",
             testing::kAdvancedRareBelt,
             {"base Linen Belt; category accessory.belt any; rarity nonunique; corrupted no",
              "fact ilvl 'Item level' 81 min 81",
              "stat implicit implicit.stat_2222186378 '30% increased Mana Recovery from Flasks' 30 range 20..30 min 27",
              "stat explicit explicit.stat_3299347043 '+92 to maximum Life' 92 range 85..99 min 85 tier 7",
              "stat pseudo pseudo.pseudo_total_elemental_resistance '+80% total Elemental Resistance' 80 range 73..82 "
              "min 72",
              "stat explicit explicit.stat_1671376347 '+42% to Lightning Resistance' 42 range 37..42 min 38 tier 6 "
              "minor",
              "stat explicit explicit.stat_3372524247 '+38% to Fire Resistance' 38 range 36..40 min 36 tier 7 minor"}},
        Case{"unique amulet: its name, no category, nothing enabled",
             testing::kUniqueAmulet,
             {"base Amber Amulet; name Revered Resin; rarity unique; corrupted no", "fact ilvl 'Item level' 79 min 79",
              "stat implicit implicit.stat_4080418644 '+15 to Strength' 15 min 14",
              "stat explicit explicit.stat_3299347043 '+53 to maximum Life' 53 min 48",
              "stat explicit explicit.stat_51994685 '26% increased Flask Life Recovery rate' 26 min 23",
              "stat explicit explicit.stat_1102738251 'Life Flasks gain 0.23 charges per Second' 0.23 min 0.21"}},
        Case{"magic gloves without a base line: the base found in the name",
             testing::kMagicGloves,
             {"base Gold Gloves; category armour.gloves; rarity nonunique; corrupted no",
              "fact es 'Energy shield' 47 min 42 scaled", "fact ilvl 'Item level' 67 min 67",
              "stat explicit explicit.stat_1754445556 'Adds 1 to 26 Lightning damage to Attacks' 13.5 min 12 on",
              "stat explicit explicit.stat_3261801346 '+11 to Dexterity' 11 min 10 on"}},
        Case{
            "waystone: no facts, no enabled stat, no corrupted filter",
            testing::kRareWaystone,
            {"base Waystone (Tier 16); rarity nonunique",
             "stat explicit explicit.stat_4130878258 'Area contains 12 additional packs of Faridun Monsters' 12 min 11",
             "stat explicit explicit.stat_1588049749 'Monsters have 40% increased Accuracy Rating' 40 min 36",
             "stat explicit explicit.stat_2539290279 'Monsters are Armoured'",
             "stat explicit explicit.stat_3998863698 'Monsters have 125% increased Freeze Buildup' 125 min 113",
             "stat explicit explicit.stat_2508044078 'Monsters inflict 125% increased Flammability Magnitude' 125 min "
             "113",
             "stat explicit explicit.stat_1984618452 'Monsters have 125% increased Shock Chance' 125 min 113"}}));

// Worked values: the mace averages 100 physical damage at 1.5 attacks, so 150 DPS, and 180 at 20%
// quality. At 10% quality it is 100 / 1.1 * 1.2 * 1.5, rounded to 164, and the chaos part adds 30
// for 194. The min comes from the rounded value: 90% of 194 is 174.6, so 175. The merged Life line
// is 20 + 25 = 45 with min 41 and counts as fractured. Dexterity 30 lies below its range 31..35,
// so its min stops at the value itself.
INSTANTIATE_TEST_SUITE_P(
    HandWritten, DefaultSearchOf,
    ::testing::Values(
        Case{"a base the static data lacks",
             "Item Class: Rings\nRarity: Normal\nMystery Loop\n--------\nItem Level: 5\n",
             {}},
        Case{"normal base: the item level is enabled",
             "Item Class: Rings\nRarity: Normal\nGold Ring\n--------\nItem Level: 80\n--------\n"
             "8% increased Rarity of Items found (implicit)\n",
             {"base Gold Ring; category accessory.ring; rarity normal; corrupted no",
              "fact ilvl 'Item level' 80 min 80 on",
              "stat implicit implicit.stat_3917489142 '8% increased Rarity of Items found' 8 min 7"}},
        Case{"rare ring: same explicit stats merge, an implicit stays apart, fire and cold make a total",
             "Item Class: Rings\nRarity: Rare\nStorm Loop\nGold Ring\n--------\nItem Level: 80\n--------\n"
             "+10 to maximum Life (implicit)\n--------\n+30% to Fire Resistance\n+20 to maximum Life\n"
             "+20% to Cold Resistance\n+25 to maximum Life (fractured)\n",
             {"base Gold Ring; category accessory.ring any; rarity nonunique; corrupted no",
              "fact ilvl 'Item level' 80 min 80",
              "stat implicit implicit.stat_3299347043 '+10 to maximum Life' 10 min 9",
              "stat pseudo pseudo.pseudo_total_elemental_resistance '+50% total Elemental Resistance' 50 min 45 on",
              "stat explicit explicit.stat_3372524247 '+30% to Fire Resistance' 30 min 27 minor",
              "stat fractured explicit.stat_3299347043 '+20 to maximum Life + +25 to maximum Life' 45 min 41 on",
              "stat explicit explicit.stat_4220027924 '+20% to Cold Resistance' 20 min 18 minor"}},
        Case{"advanced rare ring: tiers 1 and 2 and a fractured tier 5 enabled, tier 3 not",
             "Item Class: Rings\nRarity: Rare\nStorm Loop\nGold Ring\n--------\nItem Level: 80\n--------\n"
             "{ Prefix Modifier \"Rotund\" (Tier: 1) — Life }\n+92(85-99) to maximum Life\n"
             "{ Prefix Modifier \"Hale\" (Tier: 3) — Mana }\n+40(35-45) to maximum Mana\n"
             "{ Suffix Modifier \"of the Lynx\" (Tier: 2) — Attribute }\n+30(31-35) to Dexterity\n"
             "{ Fractured Suffix Modifier \"of the Brute\" (Tier: 5) — Attribute }\n+12(9-15) to Strength\n",
             {"base Gold Ring; category accessory.ring any; rarity nonunique; corrupted no",
              "fact ilvl 'Item level' 80 min 80",
              "stat explicit explicit.stat_3299347043 '+92 to maximum Life' 92 range 85..99 min 85 tier 1 on",
              "stat explicit explicit.stat_1050105434 '+40 to maximum Mana' 40 range 35..45 min 36 tier 3",
              "stat explicit explicit.stat_3261801346 '+30 to Dexterity' 30 range 31..35 min 30 tier 2 on",
              "stat fractured explicit.stat_4080418644 '+12 to Strength' 12 range 9..15 min 11 tier 5 on"}},
        Case{"unidentified rare: no category of any item, nothing covered, no enabled defence",
             "Item Class: Helmets\nRarity: Rare\nArmoured Cap\n--------\nArmour: 100\n--------\nItem Level: 70\n"
             "--------\nUnidentified\n",
             {"base Armoured Cap; category armour.helmet; rarity nonunique; corrupted no; unidentified",
              "fact ar 'Armour' 120 min 108 scaled", "fact ilvl 'Item level' 70 min 70"}},
        Case{"normal mace of quality 0: physical damage normalised to 20% quality",
             "Item Class: One Hand Maces\nRarity: Normal\nWooden Club\n--------\nPhysical Damage: 80-120\n"
             "Attacks per Second: 1.50\n--------\nItem Level: 10\n",
             {"base Wooden Club; category weapon.onemace; rarity normal; corrupted no",
              "fact dps 'DPS' 180 min 162 scaled", "fact aps 'Attacks per second' 1.5 min 1.35",
              "fact ilvl 'Item level' 10 min 10 on"}},
        Case{"the same mace corrupted: no normalisation",
             "Item Class: One Hand Maces\nRarity: Normal\nWooden Club\n--------\nPhysical Damage: 80-120\n"
             "Attacks per Second: 1.50\n--------\nItem Level: 10\n--------\nCorrupted\n",
             {"base Wooden Club; category weapon.onemace; rarity normal; corrupted yes", "fact dps 'DPS' 150 min 135",
              "fact aps 'Attacks per second' 1.5 min 1.35", "fact ilvl 'Item level' 10 min 10 on"}},
        Case{"the same mace at 10% quality, chaos damage added: physical part below the total",
             "Item Class: One Hand Maces\nRarity: Normal\nWooden Club\n--------\nQuality: +10%\n"
             "Physical Damage: 80-120\nChaos Damage: 10-30\nAttacks per Second: 1.50\n--------\nItem Level: 10\n",
             {"base Wooden Club; category weapon.onemace; rarity normal; corrupted no",
              "fact dps 'DPS' 194 min 175 scaled", "fact pdps 'Physical DPS' 164 min 148 scaled",
              "fact aps 'Attacks per second' 1.5 min 1.35", "fact ilvl 'Item level' 10 min 10 on",
              "fact quality 'Quality' 10 min 10"}},
        Case{"gem of quality 18: the quality filter enabled",
             "Item Class: Skill Gems\nRarity: Gem\nSpark\n--------\nLightning, Spell, Projectile\nLevel: 20\n"
             "Quality: +18%\n--------\nRequires: Level 90, 205 Int\n",
             {"base Spark; corrupted no", "fact gem_level 'Gem level' 20 min 20 on",
              "fact quality 'Quality' 18 min 18 on"}},
        Case{"gem of quality 10: the quality filter off",
             "Item Class: Skill Gems\nRarity: Gem\nSpark\n--------\nLightning, Spell, Projectile\nLevel: 20\n"
             "Quality: +10%\n--------\nRequires: Level 90, 205 Int\n",
             {"base Spark; corrupted no", "fact gem_level 'Gem level' 20 min 20 on",
              "fact quality 'Quality' 10 min 10"}},
        Case{"stack of currency: no rarity option, no corrupted filter",
             "Item Class: Stackable Currency\nRarity: Currency\nExalted Orb\n--------\nStack Size: 3/20\n--------\n"
             "Augments a Rare item with a new random modifier\n",
             {"base Exalted Orb"}}));

TEST(DefaultSearch, BoundsOfNegatedAndRangedValues) {
  // The stat list is written out below, but the base names still come from english(), so this test
  // needs the shared data as well.
  BRINDLET_NEEDS_SHARED_DATA();
  // Hand-made matches through a tiny stat list: decimals, negated and
  // ranged values.
  auto index = build_stat_index(R"({"result":[{"id":"explicit","label":"Explicit","entries":[
    {"id":"explicit.stat_a","text":"#% increased Cast Speed","type":"explicit"},
    {"id":"explicit.stat_b","text":"#% increased Movement Speed","type":"explicit"},
    {"id":"explicit.stat_c","text":"# to Accuracy Rating","type":"explicit"},
    {"id":"explicit.stat_d","text":"#% to Fire Resistance","type":"explicit"},
    {"id":"explicit.stat_e","text":"#% increased Attack Speed","type":"explicit"}]}]})");
  // Stops here with the parser's message, because the index is dereferenced further down.
  ASSERT_TRUE(index) << index.error();
  Item item;
  item.item_class = "Rings";
  item.rarity = Rarity::magic;
  // No base line is set, so the base has to be found in the name, as with the magic gloves above.
  item.name = "Gold Ring";
  // All six lines sit on one explicit modifier, so any merging below comes from equal stat ids and
  // not from how the modifiers are grouped.
  item.mods = {ItemMod{ModKind::explicit_,
                       std::nullopt,
                       std::nullopt,
                       std::nullopt,
                       std::nullopt,
                       {"8.0% increased Cast Speed", "2.0% increased Movement Speed", "20% reduced Cast Speed",
                        "+120 to Accuracy Rating", "+30(28-35)% to Fire Resistance", "8.0% increased Attack Speed"}}};
  auto search = build_default_search(item, *index, english().bases);
  ASSERT_TRUE(search);
  // The two Cast Speed lines share a stat: 8 - 20 = -12, and 90% of that is -10.8, rounded to a
  // max of -11. Fire Resistance 30 would give 27 and is raised to the low end of its range, 28.
  // The speeds keep one decimal, 2 to 1.8 and 8 to 7.2, whereas the "8% increased Rarity" line of
  // the Gold Ring above gets a whole 7.
  EXPECT_EQ(summary(*search), (std::vector<std::string>{
                                  "base Gold Ring; category accessory.ring; rarity nonunique; corrupted no",
                                  "stat explicit explicit.stat_a '8.0% increased Cast Speed + 20% reduced Cast Speed' "
                                  "-12 max -11 on lower",
                                  "stat explicit explicit.stat_b '2.0% increased Movement Speed' 2 min 1.8 on",
                                  "stat explicit explicit.stat_c '+120 to Accuracy Rating' 120 min 108 on",
                                  "stat explicit explicit.stat_d '+30% to Fire Resistance' 30 range 28..35 min 28 on",
                                  "stat explicit explicit.stat_e '8.0% increased Attack Speed' 8 min 7.2 on"}));
}

// Works on stat templates alone, with # in place of the numbers, and so needs no shared data. The
// verdicts matter to the search: on the crossbow and the body armour above, lines of these
// templates come out as minor while a DPS or defence fact is enabled.
TEST(DefaultSearch, LocalStatTemplates) {
  // In the "Adds" form exactly one word must stand between the numbers and a closing "Damage":
  // "Fire" passes, while "Cold Fire", an empty word and no word at all do not. The "damage to
  // Attacks" form is refused too, and the gloves above keep that line enabled. The "increased"
  // forms must match to the end, so "with Bows" turns Physical Damage into another stat.
  const std::pair<const char*, bool> damage[] = {
      {"Adds # to # Fire Damage", true},
      {"Adds # to # Physical Damage", true},
      {"Adds # to # Lightning damage to Attacks", false},
      {"Adds # to # Cold Fire Damage", false},
      {"Adds # to #  Damage", false},
      {"Adds # to # Damage", false},
      {"#% increased Attack Speed", true},
      {"#% increased Physical Damage", true},
      {"#% increased Physical Damage with Bows", false},
      {"#% increased Cast Speed", false},
  };
  // The template is added to the message because the loop does not stop at a failed row.
  for (const auto& [t, local] : damage) EXPECT_EQ(is_local_damage_text(t), local) << t;
  // The flat forms are matched whole, so "# to Energy Shield" fails for want of "maximum". After
  // "#% increased " comes a list of defence names joined by commas or "and": one foreign name such
  // as Life spoils it, and so do an empty list, a trailing comma, or further words such as
  // "Recharge Rate".
  const std::pair<const char*, bool> defence[] = {
      {"# to Armour", true},
      {"# to Evasion Rating", true},
      {"# to maximum Energy Shield", true},
      {"# to Energy Shield", false},
      {"#% increased Armour", true},
      {"#% increased Evasion Rating", true},
      {"#% increased Armour and Evasion", true},
      {"#% increased Armour, Evasion and Energy Shield", true},
      {"#% increased Evasion and Energy Shield", true},
      {"#% increased Armour and Life", false},
      {"#% increased Armour, ", false},
      {"#% increased ", false},
      {"#% increased Energy Shield Recharge Rate", false},
  };
  for (const auto& [t, local] : defence) EXPECT_EQ(is_local_defence_text(t), local) << t;
}

}  // namespace
}  // namespace brindlet
