// Real item copies read and matched against the trade site's English stat
// list: every modifier line of a rare, a unique, a weapon, a waystone, a
// jewel and a translated German copy finds its trade stat.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "item/item.h"
#include "item/language.h"
#include "item/stats.h"
#include "support/english_stats.h"
#include "support/item_copies.h"
#include "support/test_data.h"
#include "support/test_files.h"

namespace brindlet {
namespace {

// Root of the shared data, fixed at build time by the macro. The paths added to it below begin
// with their own slash.
const std::string kData = BRINDLET_TEST_DATA;

const StatIndex& english_index() { return testing::english_stat_index(); }

struct Copy {
  const char* what;
  std::string text;
  std::size_t lines;  // modifier lines the copy holds
};

// Carries no state beyond the parameter. The TEST_P cases run under the name
// RealCopies/ReadAndMatch, so the plain TESTs further down can use the suite name ReadAndMatch
// without clashing, though they get no parameter.
class ReadAndMatch : public ::testing::TestWithParam<Copy> {};

// Reads the copy, then matches one modifier at a time. A line passes when it is not in the
// unmatched list and its match carries at least one trade id.
TEST_P(ReadAndMatch, EveryModifierLineFindsItsStat) {
  BRINDLET_NEEDS_SHARED_DATA();
  auto item = parse_item_text(GetParam().text);
  ASSERT_TRUE(item) << GetParam().what;
  std::size_t lines = 0;
  for (const auto& mod : item->mods) {
    lines += mod.lines.size();
    // The class goes along because it can change which wordings are tried, as the waystone cases
    // below show. An item without a class line passes an empty one.
    StatMatches m = match_stat_lines(english_index(), item->item_class.value_or(""), mod);
    EXPECT_TRUE(m.unmatched.empty()) << GetParam().what << ": " << (m.unmatched.empty() ? "" : m.unmatched[0]);
    for (const auto& match : m.matched) EXPECT_FALSE(match.ids.empty());
  }
  // A line lost by the reader would never reach the matcher and so never show up as unmatched.
  // Only this count reveals it.
  EXPECT_EQ(lines, GetParam().lines) << GetParam().what;
}

// The numbers count lines over all modifiers of a copy, so implicit, rune and skill lines belong
// in them beside the explicit ones.
INSTANTIATE_TEST_SUITE_P(RealCopies, ReadAndMatch,
                         ::testing::Values(Copy{"rare body armour", testing::kRareBodyArmour, 7},
                                           Copy{"rare crossbow", testing::kRareCrossbow, 8},
                                           Copy{"unique amulet", testing::kUniqueAmulet, 4},
                                           Copy{"magic gloves", testing::kMagicGloves, 2},
                                           Copy{"rare waystone", testing::kRareWaystone, 6},
                                           Copy{"corrupted jewel", testing::kCorruptedJewel, 3},
                                           Copy{"rare sceptre with a skill", testing::kRareSceptre, 4},
                                           Copy{"advanced rare belt", testing::kAdvancedRareBelt, 4}));

// A waystone's copy speaks of "this Area"; the trade site words those stats
// for the map. Only a waystone's lines are read that way.
TEST(ReadAndMatch, WaystoneLinesFindTheTradeSitesMapWordings) {
  BRINDLET_NEEDS_SHARED_DATA();
  struct Case {
    const char* item_class;
    const char* line;
    const char* stat;  // nullptr: no stat
  };
  // The Rarity line and the Rare Monsters line each appear twice, once as a waystone's and once
  // under another class. The words are equal, so the class alone decides whether a stat is found.
  const Case cases[] = {
      {"Waystones", "10% increased Quantity of Items found in this Area", "explicit.stat_2390685262"},
      {"Waystones", "85% increased Rarity of Items found in this Area", "explicit.stat_2306002879"},
      {"Waystones", "51% increased number of Rare Monsters", "explicit.stat_3793155082"},
      {"Waystones", "Monsters have 52% increased Ailment Threshold", "explicit.stat_1994551050"},
      {"Precursor Tablets", "85% increased Rarity of Items found in this Area", nullptr},
      {"Rings", "51% increased number of Rare Monsters", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item_class) + ": " + c.line);
    // The modifier is built by hand, so a failure here lies with the matcher and not with the text
    // reader.
    ItemMod mod;
    mod.kind = ModKind::explicit_;
    mod.lines = {c.line};
    StatMatches m = match_stat_lines(english_index(), c.item_class, mod);
    if (!c.stat) {
      EXPECT_TRUE(m.matched.empty());
      continue;
    }
    ASSERT_EQ(m.matched.size(), 1u);
    // Comparing the whole list also fails when a second id comes along with the right one.
    EXPECT_EQ(m.matched[0].ids, std::vector<std::string>{c.stat});
    EXPECT_EQ(m.matched[0].text, c.line) << "the line as the game wrote it";
  }
  // The players' copy: every line matched.
  auto copy = parse_item_text(testing::read_data_file(kData + "/items/copies/English/waystone-rare.txt"));
  ASSERT_TRUE(copy);
  for (const auto& mod : copy->mods) {
    EXPECT_TRUE(match_stat_lines(english_index(), copy->item_class.value_or(""), mod).unmatched.empty());
  }
}

// The description lines of both copies must not be taken for modifiers. The gem level comes from
// the "Level: 20" line, not from the 90 in the requirements. No stat list is asked, so this test
// runs without the shared data.
TEST(ReadAndMatch, CurrencyAndGemCopiesHaveNoModifiers) {
  auto currency = parse_item_text(
      "Item Class: Stackable Currency\nRarity: Currency\nExalted Orb\n--------\n"
      "Stack Size: 3/20\n--------\nAugments a Rare item with a new random modifier\n");
  ASSERT_TRUE(currency);
  EXPECT_TRUE(currency->mods.empty());
  auto gem = parse_item_text(
      "Item Class: Skill Gems\nRarity: Gem\nSpark\n--------\nLightning, Spell, Projectile\n"
      "Level: 20\n--------\nRequires: Level 90, 205 Int\n");
  ASSERT_TRUE(gem);
  EXPECT_TRUE(gem->mods.empty());
  EXPECT_EQ(gem->gem_level, 20u);
}

// A German copy, translated with the trade site's German stat wordings,
// matches the same stats as its English twin.
TEST(ReadAndMatch, TranslatedGermanCopy) {
  BRINDLET_NEEDS_SHARED_DATA();
  // The English and the German stat file are given as a pair, from which the translation learns
  // which wording stands for which.
  auto names =
      names_from_trade_data("de", testing::read_data_file(kData + "/trade2/xiletrade/en-US/FiltersTwo.json"),
                            testing::read_data_file(kData + "/trade2/xiletrade/de-DE/FiltersTwo.json"), "", "");
  ASSERT_TRUE(names) << names.error();
  const std::string copy =
      "Gegenstandsklasse: Gürtel\nSeltenheit: Selten\nSieges-Schnalle\nLeinengürtel\n--------\n"
      "Gegenstandsstufe: 81\n--------\n+92 zu maximalem Leben\nFügt 20 bis 36 physischen Schaden hinzu\n"
      "Monster haben 40% erhöhte Treffgenauigkeit\n";
  auto text = translate_item_text(*names, copy);
  ASSERT_TRUE(text);
  auto item = parse_item_text(*text);
  ASSERT_TRUE(item) << *text;
  // None of the three lines has a tag, so they stay together in one explicit modifier. That is why
  // one modifier is expected here and three matches below.
  ASSERT_EQ(item->mods.size(), 1u);
  StatMatches m = match_stat_lines(english_index(), "", item->mods[0]);
  EXPECT_TRUE(m.unmatched.empty()) << *text;
  ASSERT_EQ(m.matched.size(), 3u) << *text;
  // Matches keep the order of the lines: index 0 is the life line with its 92, index 1 the damage
  // line, whose text must by now be English.
  EXPECT_EQ(m.matched[0].value, 92.0);
  EXPECT_EQ(m.matched[1].text, "Adds 20 to 36 Physical Damage");
}

}  // namespace
}  // namespace brindlet
