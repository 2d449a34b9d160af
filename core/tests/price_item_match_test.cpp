// Real item copies read and matched against the trade site's English stat
// list: every modifier line of a rare, a unique, a weapon, a waystone, a
// jewel and a translated German copy finds its trade stat.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "price/item.h"
#include "price/language.h"
#include "price/stats.h"
#include "support/item_copies.h"

namespace brindlet::price {
namespace {

const std::string kData = BRINDLET_SHARED_DATA;

// Reads the bytes unchanged and drops a UTF-8 byte order mark, which is not part of the JSON text.
// A file that cannot be opened gives an empty string, so the failure shows up in the caller's
// parsing.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  std::string text = out.str();
  // rfind with position 0 can only match at the very start, so the mark is removed there and
  // nowhere else.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  return text;
}

// The index is built on the first call and shared by the later tests in the same process. If
// building fails, the failure is recorded in the test that called first, and the others run on
// against an empty index.
const StatIndex& english_index() {
  static const StatIndex index = [] {
    auto built = build_stat_index(read_file(kData + "/trade2/en/stats.json"));
    EXPECT_TRUE(built) << (built ? "" : built.error());
    return built ? std::move(*built) : StatIndex{};
  }();
  return index;
}

struct Copy {
  const char* what;
  std::string text;
  std::size_t lines;  // modifier lines the copy holds
};

class ReadAndMatch : public ::testing::TestWithParam<Copy> {};

// The copy is parsed into modifiers, each modifier is matched against the English index, and two
// things must hold: no line is left unmatched, and the number of lines is the expected one. The
// count matters because a line the parser dropped would never reach the matcher and so could not
// show up as unmatched.
TEST_P(ReadAndMatch, EveryModifierLineFindsItsStat) {
  auto item = parse_item_text(GetParam().text);
  ASSERT_TRUE(item) << GetParam().what;
  std::size_t lines = 0;
  for (const auto& mod : item->mods) {
    // One modifier can hold several lines, so lines are summed, not modifiers.
    lines += mod.lines.size();
    StatMatches m = match_stat_lines(english_index(), item->item_class.value_or(""), mod);
    EXPECT_TRUE(m.unmatched.empty()) << GetParam().what << ": " << (m.unmatched.empty() ? "" : m.unmatched[0]);
    // A match without a stat id would leave nothing to search by, so it does not count as found.
    for (const auto& match : m.matched) EXPECT_FALSE(match.ids.empty());
  }
  EXPECT_EQ(lines, GetParam().lines) << GetParam().what;
}

// The last number of each entry counts modifier lines of all kinds. The crossbow's 8 are one rune
// line, one implicit and six others; its damage, requirement and socket lines are not counted. The
// jewel's 3 include the enchant, but not the closing "Corrupted".
INSTANTIATE_TEST_SUITE_P(
    RealCopies, ReadAndMatch,
    ::testing::Values(
        Copy{"rare body armour", testing::kRareArmourCopy, 7},
        Copy{"rare crossbow",
             "Item Class: Crossbows\nRarity: Rare\nPain Core\nExpert Bombard Crossbow\n--------\n"
             "Physical Damage: 120-362 (augmented)\nLightning Damage: 1-53 (lightning)\n"
             "Critical Hit Chance: 5.00%\nAttacks per Second: 1.65\nReload Time: 0.75\n--------\n"
             "Requires: Level 79, 92 (augmented) Str, 92 (augmented) Dex\n--------\nSockets: S \n--------\n"
             "Item Level: 80\n--------\n40% increased Physical Damage (rune)\n--------\n"
             "Grenade Skills Fire an additional Projectile (implicit)\n--------\n132% increased Physical Damage\n"
             "Adds 20 to 36 Physical Damage\nAdds 1 to 53 Lightning Damage\n20% reduced Attribute Requirements\n"
             "+33 to Dexterity\nLeeches 6.68% of Physical Damage as Life\n",
             8},
        Copy{"unique amulet", testing::kUniqueAmuletCopy, 4},
        Copy{"magic gloves",
             "Item Class: Gloves\nRarity: Magic\nCrackling Gold Gloves of the Lynx\n--------\nEnergy Shield: 39\n"
             "--------\nRequires: Level 59, 73 Int\n--------\nItem Level: 67\n--------\n"
             "Adds 1 to 26 Lightning damage to Attacks\n+11 to Dexterity\n",
             2},
        Copy{"rare waystone",
             "Item Class: Waystones\nRarity: Rare\nDesecrated Navigation\nWaystone (Tier 16)\n--------\n"
             "Waystone Tier: 16\nRevives Available: 0 (augmented)\n--------\nItem Level: 82\n--------\n"
             "Area contains 12 additional packs of Faridun Monsters\nMonsters have 40% increased Accuracy Rating\n"
             "Monsters are Armoured\nMonsters have 125% increased Freeze Buildup\n"
             "Monsters inflict 125% increased Flammability Magnitude\nMonsters have 125% increased Shock Chance\n"
             "--------\nCorrupted\n",
             6},
        Copy{"corrupted jewel",
             "Item Class: Jewels\nRarity: Magic\nHaemorrhaging Ruby of Stunning\n--------\nItem Level: 53\n"
             "--------\nCorrupted Blood cannot be inflicted on you (enchant)\n--------\n16% increased Stun Buildup\n"
             "14% increased Magnitude of Bleeding you inflict\n--------\nCorrupted\n",
             3},
        Copy{"rare sceptre with a skill",
             "Item Class: Sceptres\nRarity: Rare\nRift Ram\nRattling Sceptre\n--------\nSpirit: 151 (augmented)\n"
             "--------\nRequires: Level 78, 43 Str, 110 Int\n--------\nItem Level: 80\n--------\n"
             "51% increased Spirit\nAllies in your Presence deal 2 to 41 added Attack Lightning Damage\n"
             "Allies in your Presence have 13% increased Cast Speed\n53% increased Mana Regeneration Rate\n",
             4},
        Copy{"advanced rare belt", testing::kAdvancedBeltCopy, 4}));

TEST(ReadAndMatch, CurrencyAndGemCopiesHaveNoModifiers) {
  // The closing sentence describes what the orb does. It stands in a section of its own, as
  // modifiers do, and must not be read as one.
  auto currency = parse_item_text("Item Class: Stackable Currency\nRarity: Currency\nExalted Orb\n--------\n"
                                  "Stack Size: 3/20\n--------\nAugments a Rare item with a new random modifier\n");
  ASSERT_TRUE(currency);
  EXPECT_TRUE(currency->mods.empty());
  auto gem = parse_item_text("Item Class: Skill Gems\nRarity: Gem\nSpark\n--------\nLightning, Spell, Projectile\n"
                             "Level: 20\n--------\nRequires: Level 90, 205 Int\n");
  ASSERT_TRUE(gem);
  EXPECT_TRUE(gem->mods.empty());
  // The copy holds two levels: 20 is the gem's own, 90 is what it requires of the character.
  EXPECT_EQ(gem->gem_level, 20u);
}

// A German copy, translated with the trade site's German stat wordings,
// matches the same stats as its English twin.
TEST(ReadAndMatch, TranslatedGermanCopy) {
  auto names = names_from_trade_data("de", read_file(kData + "/trade2/xiletrade/en-US/FiltersTwo.json"),
                                     read_file(kData + "/trade2/xiletrade/de-DE/FiltersTwo.json"), "", "");
  ASSERT_TRUE(names) << names.error();
  // The three stat lines stand in one section after the item level and come out as a single
  // modifier with three lines.
  const std::string copy =
      "Gegenstandsklasse: Gürtel\nSeltenheit: Selten\nSieges-Schnalle\nLeinengürtel\n--------\n"
      "Gegenstandsstufe: 81\n--------\n+92 zu maximalem Leben\nFügt 20 bis 36 physischen Schaden hinzu\n"
      "Monster haben 40% erhöhte Treffgenauigkeit\n";
  // The wording must be turned into English before parsing, since parse_item_text gets only the
  // text and no language.
  auto text = translate_item_text(*names, copy);
  ASSERT_TRUE(text);
  auto item = parse_item_text(*text);
  ASSERT_TRUE(item) << *text;
  ASSERT_EQ(item->mods.size(), 1u);
  // The item class is left empty here, so the three lines have to find their stats by their
  // wording alone.
  StatMatches m = match_stat_lines(english_index(), "", item->mods[0]);
  EXPECT_TRUE(m.unmatched.empty()) << *text;
  // Stops the test if the count is wrong, because the lines below index into the matches.
  ASSERT_EQ(m.matched.size(), 3u) << *text;
  // The numbers must survive the translation: 92 is read as the value, and the damage line comes
  // back in English with 20 and 36 still in their places.
  EXPECT_EQ(m.matched[0].value, 92.0);
  EXPECT_EQ(m.matched[1].text, "Adds 20 to 36 Physical Damage");
}

}  // namespace
}  // namespace brindlet::price
