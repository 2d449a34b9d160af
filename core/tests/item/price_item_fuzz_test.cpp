// Arbitrary and mangled texts through the item-text reader, language
// detection and translation: nothing may crash or hang, and every item read
// survives its JSON form unchanged (so it holds no NaN).
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/unicode_text.h"
#include "item/item.h"
#include "item/language.h"
#include "support/fuzz_text.h"

namespace brindlet {
namespace {

// Fragments that the random texts are put together from, built on the first call and handed out by
// reference. Beside header and tag wordings they hold numbers out of range, such as 99999999999
// (above 32 bits) and 1e400 (above a double), and broken UTF-8, such as a C2 byte without its
// second byte.
const std::vector<std::string>& pieces() {
  static const std::vector<std::string> p = {
      "Item Class: ",
      "Rarity: ",
      "Rare",
      "Unique",
      "Magic",
      "Gem",
      "Currency",
      "--------",
      "\n",
      "\r\n",
      " ",
      "{",
      "}",
      "{ Prefix Modifier \"",
      "\" (Tier: ",
      ") — ",
      "% Increased",
      " (implicit)",
      " (rune)",
      " (fractured)",
      "(",
      ")",
      "Item Level: ",
      "Quality (Attack Modifiers): ",
      "Requires: Level ",
      "Sockets: S S",
      "Stack Size: ",
      "/",
      "Physical Damage: ",
      "-",
      ", ",
      "Elemental Damage: ",
      "Armour: ",
      "Level: ",
      "Grants Skill: ",
      "Corrupted",
      "Unidentified (Tier ",
      "You cannot use this item. Its stats will be ignored",
      "Note: ",
      "+",
      "1",
      "99999999999",
      ".",
      ",",
      "1e400",
      "\xE2\x80\x8B",
      "\xE3\x85\xA4",
      "\xC2\xA0",
      "\xE2\x80\x94",
      "\xEF\xBC\x88",
      "\xEF\xBC\x89",
      "\xC2",
      "\xE2\x80",
      "\xFF",
      "\x80",
      "<if:",
      ">{",
      "<<set:",
      ">>",
      "<else>{",
      "Seltenheit: ",
      "Gegenstandsklasse: ",
      "Erfordert: Stufe ",
      "Rüstung: ",
      "«",
      "»",
      "稀有度: ",
      "階層：",
      "1 234",
      "\xE2\x80\x93",
      "Verderbt",
      "Nicht identifiziert (",
      "#",
      "zu maximalem Leben",
  };
  return p;
}

std::string random_text(std::mt19937& rng) { return testing::random_text(rng, pieces(), 60, 4); }

// Sends a read item through the writer, the JSON parser and the item reader, then compares both
// ends. A text that gave no item passes at once, since refusing garbage is a fair answer. ASSERT
// leaves only this function, so the caller's loop goes on with its next round.
void check_item(const std::optional<Item>& item, const std::string& text) {
  if (!item) return;
  std::string json = item_json_text(*item);
  auto parsed = read_json(json);
  ASSERT_TRUE(parsed) << json;
  auto back = read_item(*parsed);
  ASSERT_TRUE(back) << back.error() << "\n" << text;
  ASSERT_EQ(*back, *item) << json << "\n" << item_json_text(*back);  // a NaN would make these differ
}

TEST(ItemTextFuzz, RandomTextsNeverBreakTheReaders) {
  // A fixed seed gives the same draws on each run, so a failing round can be repeated.
  std::mt19937 rng(20261231);
  std::vector<Names> names;
  // Each language code gets the same single base and modifier, so the translation has entries to
  // look up whichever language is in turn.
  for (const auto& [code, words] : language_words()) {
    Names n;
    n.language = code;
    n.bases.emplace("Wegstein", NamesBase{"Waystone", std::string("Map")});
    n.mods.emplace("# zu maximalem leben", "# to maximum Life");
    names.push_back(std::move(n));
  }
  for (int round = 0; round < 3000; ++round) {
    std::string text = random_text(rng);
    check_item(parse_item_text(text), text);
    (void)detect_language(text);
    // The languages take turns: with ten of them, round 23 would use names[3]. The list must not
    // be empty, or the remainder would divide by zero.
    const Names& lang = names[static_cast<std::size_t>(round) % names.size()];
    // The translated text goes through the reader as well, because a text refused before may form
    // an item once its words are English.
    if (auto english = translate_item_text(lang, text)) check_item(parse_item_text(*english), *english);
    (void)clean_number_text(text);
    (void)lower_text(text);
    (void)trim_white(text);
  }
}

// Real copies cut and spliced at random places.
TEST(ItemTextFuzz, MangledCopies) {
  // Holds a modifier header, a rolled range and a reminder spread over two lines, so that a cut
  // can leave any of them half open.
  const std::string copy =
      "Item Class: Body Armours\nRarity: Rare\nDragon Shelter\nSacrificial Regalia\n--------\n"
      "Quality: +20% (augmented)\nArmour: 552 (augmented)\n--------\nRequires: Level 65, 54 Str\n--------\n"
      "Sockets: S S S \n--------\nItem Level: 83\n--------\n{ Fractured Prefix Modifier \"Seething\" (Tier: 2) — "
      "Life — 22% Increased }\n+92(85-99) to maximum Life (fractured)\n(reminder\ntext)\n--------\n"
      "+83 to maximum Life\n--------\nCorrupted\n";
  // Only the language code is set, so the translation also runs with empty base and modifier
  // tables.
  Names de;
  de.language = "de";
  std::mt19937 rng(7);
  for (int round = 0; round < 2000; ++round) {
    const std::string text = testing::mangled(rng, copy, [](std::mt19937& r) { return random_text(r); });
    check_item(parse_item_text(text), text);
    (void)detect_language(text);
    if (auto english = translate_item_text(de, text)) check_item(parse_item_text(*english), *english);
  }
}

}  // namespace
}  // namespace brindlet
