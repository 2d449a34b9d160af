// Game languages: the built-in word table, telling a copy's language, and
// rewriting foreign copies into English. Foreign wordings come from the
// trade site's data in those languages (stats and static data paired with
// the English data by id) and from real copies posted by players.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "base/unicode_text.h"
#include "item/item.h"
#include "item/language.h"
#include "item/names.h"
#include "item/stats.h"
#include "support/test_data.h"
#include "support/test_files.h"

namespace brindlet {
namespace {

// Checks the path a foreign copy takes: detect_language names its language, translate_item_text
// rewrites it with that language's Names, and parse_item_text reads the English result. The small
// cases compare the exact text that comes out, while the whole copies compare parsed items. Names
// start empty, so that only the fixed word table acts, or are paired from data files. Those read
// from files are built once, kept in function statics and handed out by const reference, so a test
// that adds wordings starts from its own Names.
const std::string kData = BRINDLET_TEST_DATA;

// id -> text of every entry of a "stats"-shaped or "static"-shaped file.
std::map<std::string, std::string> texts_by_id(const std::string& path, const std::string& group = "") {
  // Gives a map from entry id to text, of one group or, with an empty group, of the whole file.
  auto parsed = read_json(testing::read_data_file(path));
  // GoogleTest's fatal ASSERT macros return without a value, so they cannot stand in a function
  // that returns a map. The failure is recorded here and the caller goes on with an empty map.
  EXPECT_TRUE(parsed) << path << ": " << (parsed ? "" : parsed.error());
  std::map<std::string, std::string> out;
  if (!parsed) return out;
  for (const auto& g : (*parsed)["result"]) {
    // A group without an id reads as "" and is passed over whenever a group is asked for.
    if (!group.empty() && g.value("id", "") != group) continue;
    // emplace keeps the first text when an id comes twice. Unlike the group id, an entry's id and
    // text have no fallback, so both must be there as strings.
    for (const auto& e : g["entries"]) out.emplace(e["id"].get<std::string>(), e["text"].get<std::string>());
  }
  return out;
}

// The form in which a wording is a key of Names::mods. Lower case comes last, over the already
// normalized lookup text: "#% erhöhte Rüstung" becomes "#% erhöhte rüstung". It has to give the
// same keys as the data readers do, or the handmade names and the contains() check further down
// would look under other keys.
std::string mods_key(std::string_view wording) { return lower_text(stat_lookup_text(normalize_foreign_text(wording))); }

// The English side is stored with a plain "#", since the sign comes with the copied number: "# to
// Strength" and a line with "+13" give "+13 to Strength". A second wording with the same key is
// ignored, because emplace does not overwrite.
void add_mod(Names& names, std::string_view foreign, std::string_view english) {
  names.mods.emplace(mods_key(foreign), replace_all(english, "+#", "#"));
}

// Only the language code is set, so a translation with this value uses the fixed words alone and
// leaves item names and stat lines as copied. The code need not be one the table knows; the
// refusal tests rely on that.
Names empty_names(const std::string& code) {
  Names n;
  n.language = code;
  return n;
}

// The names data of a language built from the trade site's data: stat
// wordings paired by stat id, currency and waystone names by static id.
Names trade_names(const std::string& code, const std::string& folder) {
  // The argument order below is English stats, foreign stats, English static data, foreign static
  // data. The foreign side supplies the keys and the English side the results, so a swap would
  // turn the translation round.
  const std::string base = kData + "/trade2/xiletrade/";
  auto names = names_from_trade_data(code, testing::read_data_file(base + "en-US/FiltersTwo.json"),
                                     testing::read_data_file(base + folder + "/FiltersTwo.json"),
                                     testing::read_data_file(base + "en-US/CurrencyTwo.json"),
                                     testing::read_data_file(base + folder + "/CurrencyTwo.json"));
  EXPECT_TRUE(names) << folder << ": " << (names ? "" : names.error());
  // After a failed read the tests still get a value with the right code and no wordings. They then
  // fail at their own expectations rather than by reading an absent result.
  return names ? std::move(*names) : empty_names(code);
}

// The static is initialized on the first call, so the files are read once however many tests use
// them. The value is shared; a test that needs its own takes a copy, as AdvancedGermanHeaders
// does.
const Names& german() {
  static const Names names = trade_names("de", "de-DE");
  return names;
}

const Names& french() {
  static const Names names = trade_names("fr", "fr-FR");
  return names;
}

// ---------------------------------------------------------------------------
// The table.

// First in this program, so the threads race to build the table.
TEST(LanguageWords, BuiltOnceForThreadsThatStartTogether) {
  // Each thread writes only its own slot, and the slots are read after the joins, so they need no
  // lock. That leaves the table's first construction as the only thing the threads contend for. A
  // test placed above this one that touches the table would have it built already.
  std::optional<std::string_view> codes[4];
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    // i is captured by value, because the loop changes it while earlier threads may still be
    // running.
    threads.emplace_back([&codes, i] { codes[i] = detect_language("Seltenheit: Selten\nA\n"); });
  }
  // Joining makes the threads' writes visible here. It must also come before anything that can
  // leave the test, since destroying a joinable std::thread ends the program.
  for (auto& t : threads) t.join();
  for (const auto& code : codes) {
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, "de");
    // The code points into the one table.
    EXPECT_EQ(code->data(), language_words().find("de")->first.data());
  }
}

// Collects the English side of each language's entries and compares it with one expected order.
// Other code picks entries by position, so the order is part of what the table promises and not
// just its layout.
TEST(LanguageWords, HoldsTheNineLanguagesInCodeOrder) {
  const auto& table = language_words();
  std::vector<std::string> codes;
  for (const auto& [code, words] : table) codes.push_back(code);
  // Comparing a vector checks the order of iteration as well as the set of codes. A new language
  // has to be added at its sorted place in this list.
  EXPECT_EQ(codes, (std::vector<std::string>{"cmn-Hant", "de", "es", "fr", "ja", "ko", "pt", "ru", "th"}));

  // Positions matter: TranslateCurrency takes rarities.at(5) as "Currency", counting from zero.
  const std::vector<std::string> rarities = {"Normal", "Magic", "Rare", "Unique", "Gem", "Currency", "Quest"};
  // "Enhancement" is entry 3 and "Corruption Enhancement" entry 4; the last check of the loop
  // below uses those two numbers.
  const std::vector<std::string> kinds = {
      "Prefix Modifier",        "Suffix Modifier", "Implicit Modifier", "Enhancement",
      "Corruption Enhancement", "Crafted",         "Fractured",         "Desecrated"};
  // "Unidentified" is not among these, so a language that listed it under its lines would fail the
  // order check below.
  const std::vector<std::string> line_order = {
      "Corrupted",         "Twice Corrupted",  "Mirrored",
      "Sanctified",        "Fractured Item",   "You cannot use this item. Its stats will be ignored",
      "Desecrated Prefix", "Desecrated Suffix"};
  // The English keys carry their colon and blank, as they are written in front of the value. "Item
  // Level: " and "Level: " are separate entries, so the comparison below has to be of whole keys.
  const std::vector<std::string> key_order = {"Item Level: ",
                                              "Level: ",
                                              "Stack Size: ",
                                              "Sockets: ",
                                              "Quality: ",
                                              "Physical Damage: ",
                                              "Elemental Damage: ",
                                              "Lightning Damage: ",
                                              "Cold Damage: ",
                                              "Fire Damage: ",
                                              "Critical Hit Chance: ",
                                              "Attacks per Second: ",
                                              "Armour: ",
                                              "Evasion Rating: ",
                                              "Energy Shield: ",
                                              "Runic Ward: ",
                                              "Block chance: ",
                                              "Spirit: ",
                                              "Note: ",
                                              "Requires: ",
                                              "Grants Skill: ",
                                              "Waystone Tier: ",
                                              "Monster Level: ",
                                              "Revives Available: ",
                                              "Pack Size: ",
                                              "Magic Monsters: ",
                                              "Rare Monsters: ",
                                              "Waystone Drop Chance: ",
                                              "Item Rarity: ",
                                              "Monster Rarity: ",
                                              "Monster Effectiveness: ",
                                              "Reload Time: ",
                                              "Chaos Damage: "};
  // The loop below lets a language leave entries out, so these counts are what notices an entry
  // lost from German. Eight lines is the whole of line_order, while 32 keys against the 33 in
  // key_order means that German leaves something out.
  EXPECT_EQ(table.at("de").lines.size(), 8u);
  EXPECT_EQ(table.at("de").keys.size(), 32u);

  for (const auto& [code, words] : table) {
    SCOPED_TRACE(code);
    std::vector<std::string> r, k;
    for (const auto& p : words.rarities) r.push_back(p.english);
    for (const auto& p : words.kinds) {
      k.push_back(p.english);
      // Headers are copied with capitals, as in "Präfix-Modifikator", so the table's kind words
      // have to be in lower case already to be compared without regard to case.
      EXPECT_EQ(p.foreign, lower_text(p.foreign));
    }
    EXPECT_EQ(r, rarities);
    EXPECT_EQ(k, kinds);
    // Every language's lines and keys follow one order (a language may
    // leave out entries whose wording is not known, and give an older
    // wording of its copies right after the newer one).
    for (const auto& [list, order] : {std::pair{&words.lines, &line_order}, std::pair{&words.keys, &key_order}}) {
      // at only moves forward through the expected order. With the entries "Item Level: " and
      // "Stack Size: " it matches at 0, steps to 1, passes over "Level: " and matches at 2. An
      // entry out of order finds nothing ahead of it and runs at to the end.
      std::size_t at = 0;
      for (std::size_t i = 0; i < list->size(); ++i) {
        const auto& p = (*list)[i];
        // An older wording repeats the English of the entry before it, and at is already past that
        // one. Without the skip the repeat would count as out of order.
        if (i > 0 && (*list)[i - 1].english == p.english) continue;
        while (at < order->size() && (*order)[at] != p.english) ++at;
        // Reaching the end means that this English text is unknown or stands too early in the
        // list. The bound is tested before each read, so the walk stays inside order even after a
        // failure.
        EXPECT_LT(at, order->size()) << p.english;
        ++at;
      }
    }
    // rfind with position 0 can match only at the start, so this is a starts-with test. The bytes
    // are an em dash in UTF-8 with a blank on either side: the marker brings its own separator and
    // is joined straight to the line's text.
    EXPECT_EQ(words.unscalable.rfind(" \xE2\x80\x94 ", 0), 0u);
    // Fatal, because size() - 2 in the next line would wrap round for a shorter label.
    ASSERT_GE(words.class_label.size(), 2u);
    EXPECT_EQ(words.class_label.substr(words.class_label.size() - 2), ": ");
    // Each nested kind word: "Enhancement" inside "Corruption Enhancement".
    EXPECT_NE(words.kinds[4].foreign.find(words.kinds[3].foreign), std::string::npos);
  }
  // The tier label includes its own colon and blanks, which differ by language: a full-width colon
  // with no blank here, a blank on both sides of the colon in French. The number follows it
  // directly, as in "(Palier : 7)".
  EXPECT_EQ(table.at("cmn-Hant").tier, "階層：");
  EXPECT_EQ(table.at("fr").tier, "Palier : ");
}

// ---------------------------------------------------------------------------
// Detection.

struct DetectCase {
  std::string text;
  // No value means that detection has to give none for the text.
  std::optional<std::string> code;
};

class DetectLanguage : public ::testing::TestWithParam<DetectCase> {};

TEST_P(DetectLanguage, FromTheFirstLabel) {
  auto got = detect_language(GetParam().text);
  // Made into an owning string so that it has the same type as the expected code and the two
  // optionals can be compared.
  std::optional<std::string> have = got ? std::optional<std::string>(std::string(*got)) : std::nullopt;
  EXPECT_EQ(have, GetParam().code) << GetParam().text;
}

// A label counts only when it is whole and at the very start, with its colon and a blank after it.
// "Rarity: " with nothing behind it is enough, but "Item Class:" is not, nor is a label in other
// letter case. A leading blank, line feed or byte order mark also gives none, though a zero-width
// space inside a label is ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, DetectLanguage,
    ::testing::Values(
        // English, and what is not quite English.
        DetectCase{"Item Class: Helmets\nRarity: Rare\n", "en"}, DetectCase{"Rarity: Gem\nSpark\n", "en"},
        DetectCase{"Rarity: ", "en"}, DetectCase{"Item Class:", std::nullopt},
        DetectCase{"Item Class:Helmets", std::nullopt}, DetectCase{"item class: Helmets", std::nullopt},
        DetectCase{"", std::nullopt}, DetectCase{" Item Class: Helmets", std::nullopt},
        DetectCase{"\nItem Class: Helmets", std::nullopt}, DetectCase{"\xEF\xBB\xBFItem Class: Helmets", std::nullopt},
        // First lines of real copies.
        DetectCase{"Класс предмета: Кольца\nРедкость: Редкий", "ru"}, DetectCase{"Редкость: Уникальный", "ru"},
        DetectCase{"物品種類: 頭部\n稀有度: 稀有", "cmn-Hant"},
        DetectCase{"アイテムクラス: 兜\nレアリティ: レア", "ja"},
        DetectCase{"아이템 종류: 탐험 일지\n아이템 희귀도: 일반", "ko"}, DetectCase{"아이템 희귀도: 일반", "ko"},
        DetectCase{"ชนิดไอเทม: หินสกิล\nความหายาก: หิน", "th"}, DetectCase{"ความหายาก: เงินตรา", "th"},
        DetectCase{"Classe d'objet: Armures\nRareté: Unique", "fr"},
        DetectCase{"Clase de objeto: Cascos\nRareza: Único", "es"}, DetectCase{"Gegenstandsklasse: Wegsteine", "de"},
        DetectCase{"Seltenheit: Selten", "de"}, DetectCase{"Classe do Item: Anéis", "pt"},
        // Labels that share a beginning count only whole.
        DetectCase{"Rareza: Raro", "es"}, DetectCase{"Rareté: Rare", "fr"}, DetectCase{"Raridade: Raro", "pt"},
        DetectCase{"Rarez", std::nullopt}, DetectCase{"Raridade:Raro", std::nullopt},
        // Invisible characters removed, no-break spaces made blanks.
        DetectCase{"Gegenstands\xE2\x80\x8Bklasse: Wegsteine", "de"},
        DetectCase{"Gegenstands\xE3\x85\xA4klasse: Wegsteine", "de"},
        DetectCase{"Classe d'objet:\xC2\xA0"
                   "Armures",
                   "fr"},
        DetectCase{"Classe d'objet:\xE2\x80\xAF"
                   "Armures",
                   "fr"},
        // Simplified Chinese has no entry.
        DetectCase{"物品类别: 头部\n稀有度: 稀有", std::nullopt}));

// ---------------------------------------------------------------------------
// Number cleaning.

TEST(TranslateNumbers, CleanNumberText) {
  // A separator goes only when it has a digit before it and exactly three digits after it: "1,234"
  // gives "1234", while "1,5", "1,2345" and ",234" stay. An en dash or the Chinese word for "to"
  // between numbers becomes "-". Some literals are split after a hex escape because the escape
  // would otherwise take in the digits that follow.
  const std::pair<std::string, std::string> cases[] = {
      {"1 234", "1234"},
      {"1 234 567", "1234567"},
      {"1,234", "1234"},
      {"1.234", "1234"},
      {"1'234", "1234"},
      {"1\xE2\x80\x99"
       "234",
       "1234"},
      {"1,5", "1,5"},
      {"1,2345", "1,2345"},
      {",234", ",234"},
      {"12\xE2\x80\x93"
       "20",
       "12-20"},
      {"12\xE5\x88\xB0"
       "20",
       "12-20"},
      {"665 (augmented)", "665 (augmented)"},
      {"1 234 (augmented)", "1234 (augmented)"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(clean_number_text(in), want) << in;
  // The run ends at the first character that is no digit, so the second number is not seen. A text
  // without digits gives no value, which differs from an empty run.
  EXPECT_EQ(first_digit_run("Level 40, 50"), std::optional<std::string_view>("40"));
  EXPECT_EQ(first_digit_run("none"), std::nullopt);
}

// ---------------------------------------------------------------------------
// Whole texts.

std::string translated(const Names& names, const std::string& text) {
  // For cases that must translate. When there is no result the failure is recorded and ""
  // returned, so the caller's comparison fails too instead of an empty optional being read. Cases
  // that expect none call translate_item_text themselves.
  auto out = translate_item_text(names, text);
  EXPECT_TRUE(out) << text;
  return out.value_or("");
}

TEST(TranslateItemText, NoneWithoutTableHeaderOrRarity) {
  // "en" is a code detect_language can return but has no entry in the word table, so an English
  // copy is not translated. The next line does the same with another code the table lacks.
  EXPECT_FALSE(translate_item_text(empty_names("en"), "Item Class: Rings\nRarity: Rare\nA\nB\n"));
  EXPECT_FALSE(translate_item_text(empty_names("zh-Hans"), "稀有度: 稀有\nA\n"));
  // An empty text has no header, and neither has one made only of separators and blank lines.
  EXPECT_FALSE(translate_item_text(empty_names("de"), ""));
  EXPECT_FALSE(translate_item_text(empty_names("de"), "--------\n \n--------"));
  // The class label alone is not enough: the line after it has to carry the rarity label.
  EXPECT_FALSE(translate_item_text(empty_names("de"), "Gegenstandsklasse: Ringe\nSchön\nA\n"));
  // The rarity has to be followed by a name line before the first separator.
  EXPECT_FALSE(translate_item_text(empty_names("de"), "Gegenstandsklasse: Ringe\nSeltenheit: Selten\n--------\nA\n"));
}

// As for an English copy, a text longer than any item copy is no item.
TEST(TranslateItemText, NoneForATextOverTheSizeBound) {
  std::string copy = "Gegenstandsklasse: Ringe\nSeltenheit: Selten\nA\nB\n";
  // Pads with line feeds to exactly the bound, which is still accepted; the next byte is one too
  // many. The bound counts bytes and not letters. The copy has to start out shorter than the
  // bound, or the subtraction would wrap round.
  copy.append(kMostItemTextBytes - copy.size(), '\n');
  EXPECT_TRUE(translate_item_text(empty_names("de"), copy));
  EXPECT_FALSE(translate_item_text(empty_names("de"), copy + "\n"));
}

TEST(TranslateItemText, UnknownRarityWordIsOther) {
  // The copied class line is gone from the result as well. The English class is worked out from
  // the item's base, and with empty names no base is known, so no class line is written.
  EXPECT_EQ(translated(empty_names("de"), "Gegenstandsklasse: Wegsteine\nSeltenheit: Prächtig\nEtwas\n"),
            "Rarity: Other\nEtwas\n");
}

// Real copies' fixed words, per language: header, properties, requirement
// lines, fixed lines and the advanced copy's headers.
struct CopyCase {
  // Has to be a code of the word table, or the translation gives nothing.
  const char* code;
  std::string copy;
  // The whole expected text, compared byte for byte, line feeds included.
  std::string english;
};

class TranslateRealWords : public ::testing::TestWithParam<CopyCase> {};

// The names are empty, so each change in the text comes from the fixed words and the number rules.
// Names, bases and stat lines stay as copied, and the expected texts start at "Rarity: " because
// no class can be told.
TEST_P(TranslateRealWords, IntoEnglish) {
  EXPECT_EQ(translated(empty_names(GetParam().code), GetParam().copy), GetParam().english);
}

// A one-line requirement keeps only its level: "Уровень 16, 29 Ловк" gives "Level 16". In the form
// with a line for each requirement only the level line changes. A modifier header keeps its kind
// words and tier but loses the quoted name and the tags after the dash; with no known kind it is
// just "{ Modifier }". Blanks at a line's end go, so "S " gives "S". Numbers are cleaned within
// ranges too, "1 100-1 500" giving "1100-1500". A key without an entry stays, value and all.
INSTANTIATE_TEST_SUITE_P(
    Table, TranslateRealWords,
    ::testing::Values(
        CopyCase{
            "ru",
            "Класс предмета: Нательные доспехи\nРедкость: Редкий\nVortex Hide\nExpert Waxed Jacket\n--------\n"
            "Броня: 665 (augmented)\nУклонение: 237\nДух: 100\n--------\nТребуется: Уровень 16, 29 Ловк\n"
            "--------\nУровень предмета: 39\n--------\n{ Собственное свойство — Стихийный, Молния, Сопротивление }\n"
            "{ Префикс \"Снежное\"  (Уровень: 3) — Урон }\n--------\nОсквернено\n",
            "Rarity: Rare\nVortex Hide\nExpert Waxed Jacket\n--------\nArmour: 665 (augmented)\n"
            "Evasion Rating: 237\nSpirit: 100\n--------\nRequires: Level 16\n--------\nItem Level: 39\n--------\n"
            "{ Implicit Modifier }\n{ Prefix Modifier (Tier: 3) }\n--------\nCorrupted\n"},
        CopyCase{"ru",
                 "Класс предмета: Кольца\nРедкость: Уникальный\nA\nB\n--------\nТребования:\nУровень: 66\n"
                 "Сила: 46 (unmet)\n",
                 "Rarity: Unique\nA\nB\n--------\nТребования:\nLevel: 66\nСила: 46 (unmet)\n"},
        CopyCase{"cmn-Hant",
                 "物品種類: 頭部\n稀有度: 稀有\nStorm Visage\nExpert Hood\n--------\n品質: +20% (augmented)\n"
                 "能量護盾: 410 (augmented)\n--------\n需求: 等級 75, 107 智慧\n--------\n插槽: S \n--------\n"
                 "物品等級: 82\n--------\n{ 前綴 \"無法征服的\"(階層：2) — 能量護盾,防禦 }\n"
                 "{ 後綴 \"流亡之\"(階層：2) — 混沌,抗性 }\n--------\n雙重 Corrupted\n",
                 "Rarity: Rare\nStorm Visage\nExpert Hood\n--------\nQuality: +20% (augmented)\n"
                 "Energy Shield: 410 (augmented)\n--------\nRequires: Level 75\n--------\nSockets: S\n--------\n"
                 "Item Level: 82\n--------\n{ Prefix Modifier (Tier: 2) }\n{ Suffix Modifier (Tier: 2) }\n--------\n"
                 "Twice Corrupted\n"},
        CopyCase{"ja",
                 "アイテムクラス: 兜\nレアリティ: レア\nA\nB\n--------\n回避力: 168 (augmented)\n"
                 "エナジーシールド: 67 (augmented)\n--------\n装備要求:\nレベル: 28\n器用さ: 30\n--------\n"
                 "アイテムレベル: 33\n",
                 "Rarity: Rare\nA\nB\n--------\nEvasion Rating: 168 (augmented)\nEnergy Shield: 67 (augmented)\n"
                 "--------\n装備要求:\nLevel: 28\n器用さ: 30\n--------\nItem Level: 33\n"},
        CopyCase{"ja",
                 "アイテムクラス: スタック可能カレンシー\nレアリティ: カレンシー\nOrb\n--------\nスタック数: 40/40\n",
                 "Rarity: Currency\nOrb\n--------\nStack Size: 40/40\n"},
        CopyCase{"ko",
                 "아이템 종류: 탐험 일지\n아이템 희귀도: 일반\n탐험 일지\n--------\n지역 레벨: 80\n--------\n"
                 "아이템 레벨: 80\n",
                 "Rarity: Normal\n탐험 일지\n--------\n지역 레벨: 80\n--------\nItem Level: 80\n"},
        CopyCase{"th",
                 "ชนิดไอเทม: หินสกิล\nความหายาก: หิน\nSpark\n--------\nเลเวล: 21 (augmented)\n"
                 "ค่าคุณภาพ: +20% (augmented)\nค่าสำรอง: 30 พลังวิญญาณ\n--------\nต้องการ: เลเวล 90, 205 Int\n"
                 "--------\nรู: G G G G \n--------\nมีมลทิน\n",
                 "Rarity: Gem\nSpark\n--------\nLevel: 21 (augmented)\nQuality: +20% (augmented)\n"
                 "ค่าสำรอง: 30 พลังวิญญาณ\n--------\nRequires: Level 90\n--------\nSockets: G G G G\n--------\n"
                 "Corrupted\n"},
        CopyCase{"fr",
                 "Classe d'objet: Armures\nRareté: Unique\nA\nB\n--------\nScore d'Évasion: 263 (augmented)\n"
                 "Bouclier d'énergie: 117 (augmented)\n--------\nPrérequis : Niveau 28, 26 Dex, 26 Int\n--------\n"
                 "Niveau de l'objet: 81\n--------\n{ Modificateur d'Objet unique — Évasion, Défenses }\n"
                 "{ Modificateur de préfixe : « Protecteurs » (Palier : 7) — Bouclier d'énergie, Défenses }\n",
                 "Rarity: Unique\nA\nB\n--------\nEvasion Rating: 263 (augmented)\nEnergy Shield: 117 (augmented)\n"
                 "--------\nRequires: Level 28\n--------\nItem Level: 81\n--------\n{ Modifier }\n"
                 "{ Prefix Modifier (Tier: 7) }\n"},
        CopyCase{"es",
                 "Clase de objeto: Bastones\nRareza: Raro\nA\nB\n--------\nCalidad: +20% (augmented)\n"
                 "Daño físico: 1 100-1 500 (augmented)\nDaño de hielo: 29–38 (cold)\n"
                 "Probabilidad de impacto crítico: 12,00%\nAtaques por segundo: 1.75 (augmented)\n--------\n"
                 "Requiere: Nivel 67, 104 Des, 41 Int\n--------\nEngarces: S S \n--------\nNivel de objeto: 67\n"
                 "--------\n{ Mod. de prefijo \"congelante\" profanado (Grado: 6) — Daño, Físico, Ataque }\n"
                 "{ Mejoría de corrupción — Ataque, Velocidad }\n"
                 "No puedes tener escudo de energía — Valor fijo\n",
                 "Rarity: Rare\nA\nB\n--------\nQuality: +20% (augmented)\nPhysical Damage: 1100-1500 (augmented)\n"
                 "Cold Damage: 29-38 (cold)\nCritical Hit Chance: 12.00%\nAttacks per Second: 1.75 (augmented)\n"
                 "--------\nRequires: Level 67\n--------\nSockets: S S\n--------\nItem Level: 67\n--------\n"
                 "{ Prefix Modifier Desecrated (Tier: 6) }\n{ Enhancement Corruption Enhancement }\n"
                 "No puedes tener escudo de energía — Unscalable Value\n"},
        CopyCase{"pt", "Raridade: Raro\nA\nB\n", "Rarity: Rare\nA\nB\n"}));

TEST(TranslateItemText, GermanWordsAndValueRules) {
  // "5,00%" turns into "5.00%" for the critical hit chance, but "1,5" under the energy shield and
  // "1.234,5" keep their form, and "1 234" loses its blank. The bracket after the quality key is
  // dropped. A requirement without a level keeps its text, where "Stufe 65, 54 Str" is cut to
  // "Level 65". For a granted skill only the key changes. The level in brackets after the
  // unidentified line becomes a tier.
  const std::string copy =
      "Gegenstandsklasse: Wegsteine\nSeltenheit: Magisch\nEtwas\n--------\n"
      "Kritische Trefferchance: 5,00%\nAngriffe pro Sekunde: 1.234,5\nRüstung: 1 234\nEnergieschild: 1,5\n"
      "Qualität (Angriffsmodifikatoren): +20% (augmented)\nSchaden: 5-7 (augmented)\nZeug: 5x-7 (x)\n"
      "Erfordert: Stufe 65, 54 Str\nErfordert: 54 Str\nGewährt Fertigkeit: Stufe 16 Etwas\n--------\n"
      "Nicht identifiziert\n--------\nNicht identifiziert (Level 3)\n--------\nGespiegelt\n--------\nGeheiligt\n"
      "--------\nBrüchiger Gegenstand\n--------\nDoppelt verderbt\n";
  EXPECT_EQ(translated(empty_names("de"), copy),
            "Rarity: Magic\nEtwas\n--------\nCritical Hit Chance: 5.00%\nAttacks per Second: 1.234,5\n"
            "Armour: 1234\nEnergy Shield: 1,5\nQuality: +20% (augmented)\nChaos Damage: 5-7 (augmented)\n"
            "Zeug: 5x-7 (x)\nRequires: Level 65\nRequires: 54 Str\nGrants Skill: Stufe 16 Etwas\n--------\n"
            "Unidentified\n--------\nUnidentified (Tier 3)\n--------\nMirrored\n--------\nSanctified\n--------\n"
            "Fractured Item\n--------\nTwice Corrupted\n");
}

TEST(TranslateItemText, CannotUseLineFoldsTheFirstTwoBlocks) {
  // The line about not being able to use the item stands in the header where the name should be,
  // and the name follows in a block of its own. The translation drops that line and the separator
  // after it, so the name moves up under the rarity. Only then can "Wegstein (Level 3)" be looked
  // up as a base and give the class.
  const std::string copy =
      "Gegenstandsklasse: Wegsteine\nSeltenheit: Normal\n"
      "Du kannst diesen Gegenstand nicht benutzen. Seine Eigenschaften werden ignoriert.\n--------\nWegstein (Level "
      "3)\n"
      "--------\nGegenstandsstufe: 70\n";
  EXPECT_EQ(translated(german(), copy),
            "Item Class: Waystones\nRarity: Normal\nWaystone (Tier 3)\n--------\n"
            "Item Level: 70\n");
}

TEST(TranslateItemText, MarkupAndReminders) {
  // A conditional with a known tag gives its braces' text, "Text", while the else branches and the
  // set tag leave nothing, so the pieces join to "aTextbcde". A lone "<" and the unknown "<x>{y}"
  // stay. A reminder runs from a line that opens with a bracket to the line that closes it,
  // full-width brackets included. One that is never closed takes the rest of the text with it.
  const std::string copy =
      "Seltenheit: Normal\nEtwas\n--------\n"
      "a<if:MS>{Text}b<elif:FS>{weg}c<else>{weg}d<<set:MS>>e < f <x>{y}\n"
      "(Erinnerung eins\nzwei\ndrei)\nbleibt\n（voll）\nbleibt auch\n--------\nvorher\n(offen\nweg\n";
  EXPECT_EQ(translated(empty_names("de"), copy),
            "Rarity: Normal\nEtwas\n--------\naTextbcde < f <x>{y}\nbleibt\nbleibt auch\n--------\nvorher\n");
}

TEST(TranslateItemText, BasesAndClasses) {
  // Each base maps a foreign name to its English name and a category, and the category decides the
  // "Item Class" line: "Map" gives Waystones and "Currency" gives Stackable Currency.
  Names names = empty_names("de");
  // This name contains the next one, so a line holding "Wegstein (Level 16)" matches both. Taking
  // the longer match is what keeps the tier.
  names.bases.emplace("Wegstein (Level 16)", NamesBase{"Waystone (Tier 16)", std::string("Map")});
  names.bases.emplace("Wegstein", NamesBase{"Waystone", std::string("Map")});
  names.bases.emplace("Sphäre", NamesBase{"Orb", std::string("Currency")});
  names.bases.emplace("Gemme", NamesBase{"Gem", std::string("Support Skill Gem")});
  // The category "Flask" does not say which kind of flask it is, so these three differ in how
  // their English name ends: in "Life Flask", in "Mana Flask" or in neither.
  names.bases.emplace("Großes Lebensfläschchen", NamesBase{"Large Life Flask", std::string("Flask")});
  names.bases.emplace("Großes Manafläschchen", NamesBase{"Large Mana Flask", std::string("Flask")});
  names.bases.emplace("Fläschchen", NamesBase{"Flask of Something", std::string("Flask")});
  // Without a category the name is still translated, but no class line is written.
  names.bases.emplace("Ohne", NamesBase{"Nothing", std::nullopt});
  // Looked up only when a unique item has both a name and a base line. The expected text for that
  // case also lacks the third line "mehr": no more than two name lines are kept there.
  names.uniques.emplace("Das Einzige", "The Only One");

  // Magic name line: the longest whole-word base it holds.
  EXPECT_EQ(translated(names, "Seltenheit: Magisch\nGroßer Wegstein (Level 16) des Sturms\n"),
            "Item Class: Waystones\nRarity: Magic\nWaystone (Tier 16)\n");
  // Not a whole word: no base, no class line.
  EXPECT_EQ(translated(names, "Seltenheit: Magisch\nXWegsteinY\n"), "Rarity: Magic\nXWegsteinY\n");
  // A whole-word place later in the line counts when an earlier one is not.
  EXPECT_EQ(translated(names, "Seltenheit: Magisch\nXWegstein aus Wegstein\n"),
            "Item Class: Waystones\nRarity: Magic\nWaystone\n");
  // Currency and gem bases only by the exact line.
  EXPECT_EQ(translated(names, "Seltenheit: Währung\nSphäre\n"),
            "Item Class: Stackable Currency\nRarity: Currency\nOrb\n");
  // "Sphäre" is a whole word here and would match under the magic rule, but its category keeps it
  // out of the search inside a line. The line stays as copied and no class is given.
  EXPECT_EQ(translated(names, "Seltenheit: Magisch\nGroße Sphäre\n"), "Rarity: Magic\nGroße Sphäre\n");
  EXPECT_EQ(translated(names, "Seltenheit: Gemme\nGemme\n"), "Item Class: Support Gems\nRarity: Gem\nGem\n");
  // The same for a gem base: the longer line only contains "Gemme", so it stays.
  EXPECT_EQ(translated(names, "Seltenheit: Magisch\nGute Gemme\n"), "Rarity: Magic\nGute Gemme\n");
  // Flasks by their English name's ending; a base without category.
  EXPECT_EQ(translated(names, "Seltenheit: Magisch\nGroßes Lebensfläschchen der Dauer\n"),
            "Item Class: Life Flasks\nRarity: Magic\nLarge Life Flask\n");
  EXPECT_EQ(translated(names, "Seltenheit: Normal\nGroßes Manafläschchen\n"),
            "Item Class: Mana Flasks\nRarity: Normal\nLarge Mana Flask\n");
  // "Flask of Something" ends in neither kind, so the class is left out rather than chosen at
  // random.
  EXPECT_EQ(translated(names, "Seltenheit: Normal\nFläschchen\n"), "Rarity: Normal\nFlask of Something\n");
  EXPECT_EQ(translated(names, "Seltenheit: Normal\nOhne\n"), "Rarity: Normal\nNothing\n");
  // Unique names with two name lines, for unique items only.
  EXPECT_EQ(translated(names, "Gegenstandsklasse: X\nSeltenheit: Einzigartig\nDas Einzige\nWegstein\nmehr\n"),
            "Item Class: Waystones\nRarity: Unique\nThe Only One\nWaystone\n");
  // On a rare item the same words are a random name, so they stay, while the base below them is
  // still translated and gives the class.
  EXPECT_EQ(translated(names, "Seltenheit: Selten\nDas Einzige\nWegstein\n"),
            "Item Class: Waystones\nRarity: Rare\nDas Einzige\nWaystone\n");
  // A single name line is not taken for a unique's name, even though this one has an entry.
  EXPECT_EQ(translated(names, "Seltenheit: Einzigartig\nDas Einzige\n"), "Rarity: Unique\nDas Einzige\n");

  // Inside longer words in Japanese.
  Names ja = empty_names("ja");
  // Japanese is written without blanks, so the whole-word rule would never let a base match inside
  // a name. Here the base is found with other characters directly on both sides.
  ja.bases.emplace("兜", NamesBase{"Helmet", std::string("Helmet")});
  EXPECT_EQ(translated(ja, "レアリティ: マジック\n頑丈な兜の守り\n"), "Item Class: Helmets\nRarity: Magic\nHelmet\n");

  // Equal lengths: the greater name in byte order.
  Names tie = empty_names("de");
  // Both names are three bytes long and both are whole words of the line. "Bbb" is greater than
  // "Aaa", so its entry wins, and the result does not depend on where the names stand in the line.
  tie.bases.emplace("Aaa", NamesBase{"First", std::string("Ring")});
  tie.bases.emplace("Bbb", NamesBase{"Second", std::string("Amulet")});
  EXPECT_EQ(translated(tie, "Seltenheit: Magisch\nAaa Bbb\n"), "Item Class: Amulets\nRarity: Magic\nSecond\n");
}

// ---------------------------------------------------------------------------
// The names data from the trade site's data of two languages.

TEST(NamesFromTradeData, PairsStatsAndStaticNamesById) {
  // The two sides list their entries in different order, so pairing by position would mix up the
  // stats. "explicit.only_en" has no foreign partner and has to be left out.
  const std::string en_stats =
      R"({"result":[{"id":"explicit","entries":[{"id":"explicit.a","text":"+# to maximum Life"},)"
      R"({"id":"explicit.b","text":"#% increased Armour"},{"id":"explicit.only_en","text":"Only English"}]}]})";
  // With a byte order mark, no group ids, one id the English side lacks, an
  // entry without text, and a no-break space inside a wording.
  const std::string de_stats =
      "\xEF\xBB\xBF"
      R"({"result":[{"entries":[{"id":"explicit.b","text":"#% erhöhte Rüstung"},)"
      R"({"id":"explicit.a","text":"+# zu   maximalem)"
      "\xC2\xA0"
      R"(Leben"},)"
      R"({"id":"explicit.only_de","text":"Nur Deutsch"},{"id":"explicit.c"}]}]})";
  // The waystone text contains a bracket followed by a quote, which would end a plain raw string
  // early; the j delimiter prevents that. The rune is paired on both sides as well, yet it is
  // absent from the expected bases, which hold only the currency and the waystone.
  const std::string en_static = R"({"result":[{"id":"Currency","entries":[{"id":"divine","text":"Divine Orb"}]},)"
                                R"j({"id":"Waystones","entries":[{"id":"w1","text":"Waystone (Tier 1)"}]},)j"
                                R"({"id":"Runes","entries":[{"id":"r1","text":"Lesser Iron Rune"}]}]})";
  const std::string de_static = R"({"result":[{"id":"Currency","entries":[{"id":"divine","text":"Göttliche Sphäre"}]},)"
                                R"j({"id":"Waystones","entries":[{"id":"w1","text":"Wegstein (Level 1)"}]},)j"
                                R"({"id":"Runes","entries":[{"id":"r1","text":"Geringe Eisenrune"}]}]})";

  auto names = names_from_trade_data("de", en_stats, de_stats, en_static, de_static);
  ASSERT_TRUE(names) << names.error();
  EXPECT_EQ(names->language, "de");
  // Keys are in lower case with blanks folded, the no-break space included, and the English loses
  // its "+" before "#". The entry without text and the ids found on one side only add nothing and
  // cause no error.
  EXPECT_EQ(names->mods, (ForeignWordings{{"#% erhöhte rüstung", "#% increased Armour"},
                                          {"# zu maximalem leben", "# to maximum Life"}}));
  // Unlike the stat keys, base names keep their capitals. The waystone's category is "Map", which
  // is what later yields the class Waystones.
  EXPECT_EQ(names->bases, (TextMap<NamesBase>{{"Göttliche Sphäre", NamesBase{"Divine Orb", "Currency"}},
                                              {"Wegstein (Level 1)", NamesBase{"Waystone (Tier 1)", "Map"}}}));
  // The key has no sign, yet the line's "+12" finds it and the sign comes back with the number.
  EXPECT_EQ(translate_stat_line(names->mods, "+12 zu maximalem Leben"), "+12 to maximum Life");

  // Without static data on either side, only the stat wordings.
  for (const auto& [en, de] : {std::pair{en_static, std::string()}, std::pair{std::string(), de_static}}) {
    // Static data is of use only when both sides have it. One missing side is no error, while
    // missing stats are one, as the next test shows.
    auto stats_only = names_from_trade_data("de", en_stats, de_stats, en, de);
    ASSERT_TRUE(stats_only) << stats_only.error();
    EXPECT_EQ(stats_only->mods.size(), 2u);
    EXPECT_TRUE(stats_only->bases.empty());
  }
}

TEST(NamesFromTradeData, RefusesTextsThatAreNoTradeData) {
  BRINDLET_NEEDS_SHARED_DATA();
  // The smallest text that is accepted. It fills the arguments a case does not break, so the error
  // can only be about the one that it does.
  const std::string good = R"({"result":[]})";
  struct Case {
    const char* what;
    std::string en_stats, fo_stats, en_static, fo_static;
    // Only the start is compared: it has to name the side and the kind of data at fault. What
    // follows it may be the JSON reader's own wording.
    const char* error_start;
  };
  // Each row breaks a single argument. JSON that reads well is refused too when "result" is
  // missing or is no list, and so is an object that gives a key twice, where a lenient reader
  // would silently keep one of them.
  const Case cases[] = {
      {"English stats not JSON", "{", good, good, good, "English stats: "},
      {"foreign stats without a result", good, R"({"results":[]})", good, good, "foreign stats: no \"result\""},
      {"foreign stats a number", good, "5", good, good, "foreign stats: no \"result\""},
      {"a key given twice", good, R"({"result":[],"result":[]})", good, good, "foreign stats: "},
      {"English static result not a list", good, good, R"({"result":{}})", good, "English static data: no"},
      {"foreign static empty object", good, good, good, "{}", "foreign static data: no"},
      {"nothing at all", "", good, good, good, "English stats: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto names = names_from_trade_data("de", c.en_stats, c.fo_stats, c.en_static, c.fo_static);
    // Fatal, because error() may only be read when there is no value.
    ASSERT_FALSE(names);
    EXPECT_EQ(names.error().rfind(c.error_start, 0), 0u) << names.error();
  }
}

// ---------------------------------------------------------------------------
// Modifier lines, with wordings from the trade site's German and French data.

TEST(TranslateModLines, RealWordingsWithTagsSpansAndUnscalable) {
  const Names& de = german();
  // Stops here when the data could not be read, rather than reporting each line below as a wrong
  // translation.
  ASSERT_FALSE(de.mods.empty());
  const std::string unscalable = language_words().at("de").unscalable;
  // The tag at the end and the marker for unscalable values are taken off before the lookup and
  // put back in English. A roll's range stays with its number: "20(16-24)" fills one "#". The last
  // line matches no wording and is returned as copied, with its tag.
  std::vector<std::string_view> lines = {
      "+83 zu maximalem Leben (implicit)",
      "Fügt 20(16-24) bis 36(28-42) physischen Schaden hinzu",
      "Monster haben Rüstung",
      "Gebiet enthält 12 zusätzliche Gruppen von Faridun-Monstern — Nicht skalierbarer Wert (fractured)",
      "Etwas ganz anderes (rune)",
  };
  EXPECT_EQ(translate_mod_lines(de, unscalable, lines),
            (std::vector<std::string>{"+83 to maximum Life (implicit)", "Adds 20(16-24) to 36(28-42) Physical Damage",
                                      "Monsters are Armoured",
                                      "Area contains 12 additional packs of Faridun Monsters — Unscalable Value "
                                      "(fractured)",
                                      "Etwas ganz anderes (rune)"}));

  // A French wording over two lines is one span; both English lines get the
  // tag of the span's last line.
  const Names& fr = french();
  // Neither line is a wording by itself, so the two have to be joined before the lookup. The
  // English wording is a single line, and the result has one line fewer than the input.
  std::vector<std::string_view> two = {"Les monstres ont 30% de Réduction des Dégâts supplémentaires",
                                       "découlant de Touches critiques qu'ils subissent (desecrated)"};
  EXPECT_EQ(translate_mod_lines(fr, language_words().at("fr").unscalable, two),
            (std::vector<std::string>{"Monsters take 30% reduced Extra Damage from Critical Hits (desecrated)"}));

  Names split = empty_names("de");
  // Here the English has two lines as well. The numbers are filled in order across the break, 5
  // into the first line and 6 into the second. The first line gets "(implicit)" although the copy
  // has the tag only on its second line.
  add_mod(split, "Eins # und\nzwei #", "One #\nand two #");
  EXPECT_EQ(translate_mod_lines(split, unscalable, {"Eins 5 und", "zwei 6 (implicit)"}),
            (std::vector<std::string>{"One 5 (implicit)", "and two 6 (implicit)"}));
}

// ---------------------------------------------------------------------------
// Whole German and French copies read as the same item as the English copy.
// Rare names are random words the translation keeps as copied.

const char* const kEnglishWaystone =
    "Item Class: Waystones\nRarity: Rare\nRift Road\nWaystone (Tier 16)\n--------\nWaystone Tier: 16\n"
    "Revives Available: 0 (augmented)\n--------\nItem Level: 82\n--------\n"
    "Area contains 12 additional packs of Faridun Monsters\nMonsters have 40% increased Accuracy Rating\n"
    "Monsters are Armoured\nMonsters have 125% increased Freeze Buildup\n"
    "Monsters inflict 125% increased Flammability Magnitude\n--------\nCorrupted\n";

TEST(TranslateItemText, GermanWaystoneReadsLikeItsEnglishTwin) {
  const std::string copy =
      "Gegenstandsklasse: Wegsteine\nSeltenheit: Selten\nRiss-Straße\nWegstein (Level 16)\n--------\n"
      "Wegsteinlevel: 16\nWiederbelebungen verfügbar: 0 (augmented)\n--------\nGegenstandsstufe: 82\n--------\n"
      "Gebiet enthält 12 zusätzliche Gruppen von Faridun-Monstern\nMonster haben 40% erhöhte Treffgenauigkeit\n"
      "Monster haben Rüstung\nMonster haben 125% erhöhten Einfrierungsaufbau\n"
      "Monster verursachen 125% erhöhte Magnitude von Entflammbarkeit\n--------\nVerderbt\n";
  // Checked first, because the translation is given the German names without asking for the
  // language itself; a copy with the wrong labels would otherwise fail with a less clear message.
  ASSERT_EQ(detect_language(copy), std::optional<std::string_view>("de"));
  auto english = translate_item_text(german(), copy);
  ASSERT_TRUE(english);
  auto item = parse_item_text(*english);
  auto twin = parse_item_text(kEnglishWaystone);
  ASSERT_TRUE(item && twin) << *english;
  // The rare name stays German in the translation, so the twin has to take it over before the
  // items are compared as wholes.
  twin->name = "Riss-Straße";
  EXPECT_EQ(*item, *twin) << *english;
  // The copy has no modifier headers, so its five lines make up one entry. The count also rules
  // out that the two items are equal only because neither has any modifiers.
  EXPECT_EQ(item->mods.at(0).lines.size(), 5u);
}

TEST(TranslateItemText, FrenchWaystoneReadsLikeItsEnglishTwin) {
  // This copy has no tier property and no corrupted line, so it cannot share the German test's
  // twin and is compared with one of its own.
  const std::string copy =
      "Classe d'objet: Pierres de téléportation\nRareté: Rare\nRoute de la Faille\n"
      "Pierre de téléportation (Palier 16)\n--------\nNiveau de l'objet: 82\n--------\n"
      "La Zone contient 12 Groupes de Monstres fariduns supplémentaires\n"
      "Les Monstres ont 40% d'Augmentation du Score de Précision\nLes Monstres ont de l'Armure\n"
      "Les Monstres ont 125% d'Augmentation d'Accumulation de Gel\n"
      "L'Inflammabilité infligée par les Monstres a 125% d'Augmentation d'Amplitude\n";
  ASSERT_EQ(detect_language(copy), std::optional<std::string_view>("fr"));
  auto english = translate_item_text(french(), copy);
  ASSERT_TRUE(english);
  auto item = parse_item_text(*english);
  // The rare name is written in French in the twin as well, since the translation does not change
  // it.
  auto twin = parse_item_text(
      "Item Class: Waystones\nRarity: Rare\nRoute de la Faille\nWaystone (Tier 16)\n--------\nItem Level: 82\n"
      "--------\nArea contains 12 additional packs of Faridun Monsters\n"
      "Monsters have 40% increased Accuracy Rating\nMonsters are Armoured\n"
      "Monsters have 125% increased Freeze Buildup\nMonsters inflict 125% increased Flammability Magnitude\n");
  ASSERT_TRUE(item && twin) << *english;
  EXPECT_EQ(*item, *twin) << *english;
}

TEST(TranslateItemText, GermanCurrencyStack) {
  // The currency's foreign name is read from the data rather than written out here, so the copy
  // holds just the wording that german() was built from.
  auto de_static = texts_by_id(kData + "/trade2/xiletrade/de-DE/CurrencyTwo.json", "Currency");
  const std::string divine = de_static.at("divine");
  // The points are thousands separators: "1.234/5.000" has to be cleaned before it is read, and
  // then gives a stack of 1234. The description has no translation and must not keep the item from
  // being parsed.
  const std::string copy = "Gegenstandsklasse: Stapelbare Währung\nSeltenheit: Währung\n" + divine +
                           "\n--------\nStapelgröße: 1.234/5.000\n--------\nEtwas Beschreibung\n";
  auto english = translate_item_text(german(), copy);
  ASSERT_TRUE(english);
  auto item = parse_item_text(*english);
  ASSERT_TRUE(item) << *english;
  // The class comes from the category of the base found under the name and not from the copied
  // class line, which is dropped.
  EXPECT_EQ(item->item_class, "Stackable Currency");
  EXPECT_EQ(item->rarity, Rarity::currency);
  EXPECT_EQ(item->name, "Divine Orb");
  EXPECT_EQ(item->stack_size, 1234u);
}

TEST(TranslateItemText, AdvancedGermanHeaders) {
  Names names = german();
  // The kind words come out in the table's order and not the copy's: "Brüchig" stands first, but
  // "Prefix Modifier" is written before "Fractured". Of the parts after the dashes the tag "Leben"
  // goes and the increase stays as "22% Increased". The last header's quoted name contains a kind
  // word, which must not count, so only "Desecrated" is left.
  const std::string copy =
      "Seltenheit: Selten\nA\nB\n--------\n"
      "{ Brüchig Präfix-Modifikator \"Gleißend\" (Level: 2) — Leben — 22% erhöht }\n"
      "+92(85-99) zu maximalem Leben\n"
      "{ Verderbnis-Verstärkung — Leben }\n"
      "{ Entweiht \"Name mit präfix-modifikator darin\" }\n";
  EXPECT_EQ(translated(names, copy),
            "Rarity: Rare\nA\nB\n--------\n{ Prefix Modifier Fractured (Tier: 2) — 22% Increased }\n"
            "+92(85-99) to maximum Life\n{ Enhancement Corruption Enhancement }\n{ Desecrated }\n");
  auto item = parse_item_text(translated(names, copy));
  ASSERT_TRUE(item);
  // Each header starts an entry, even the last two, which have no stat line below them.
  ASSERT_EQ(item->mods.size(), 3u);
  // The header has to carry both words: "Fractured" sets the kind and "Prefix" the affix. The 2 is
  // the tier and the 22 the increase.
  EXPECT_EQ(item->mods[0],
            (ItemMod{ModKind::fractured, Affix::prefix, std::nullopt, 2u, 22u, {"+92(85-99) to maximum Life"}}));
  // "Enhancement Corruption Enhancement" names two kinds because one German word contains the
  // other, and it still reads as a single enchant.
  EXPECT_EQ(item->mods[1].kind, ModKind::enchant);
  EXPECT_EQ(item->mods[2].kind, ModKind::desecrated);
}

// A long run of modifier lines is translated line by line without trying
// spans longer than any known wording.
TEST(TranslateModLines, LongRunsStayLinear) {
  const Names& de = german();
  std::string copy = "Seltenheit: Selten\nA\nB\n--------\nGegenstandsstufe: 80\n--------\n";
  // Known and unknown lines alternate, known ones at the odd positions, so each possible span also
  // holds a line that matches nothing. The "(...)" in the unknown lines sends them through the
  // second lookup without brackets too.
  for (int i = 0; i < 600; ++i) copy += (i % 2 ? "+83 zu maximalem Leben\n" : "Etwas Unbekanntes (...) hier\n");
  auto text = translate_item_text(de, copy);
  ASSERT_TRUE(text);
  auto item = parse_item_text(*text);
  ASSERT_TRUE(item);
  ASSERT_EQ(item->mods.size(), 1u);
  // No line may be lost, joined with its neighbour or moved, which the two positions checked below
  // confirm.
  ASSERT_EQ(item->mods[0].lines.size(), 600u);
  EXPECT_EQ(item->mods[0].lines[1], "+83 to maximum Life");
  EXPECT_EQ(item->mods[0].lines[2], "Etwas Unbekanntes (...) hier");

  // A wording found only once "(...)" is gone from the line.
  Names names = empty_names("de");
  // The line's two bracket pairs stand between the words of the wording. With both removed, "Eins
  // 5 zwei" matches the key and the 5 fills the "#".
  add_mod(names, "Eins # zwei", "One # two");
  EXPECT_EQ(translate_mod_lines(names, "", {"Eins (...) 5 () zwei"}), std::vector<std::string>{"One 5 two"});
}

// Every language: a currency copy built from the trade site's static data of
// that language (the currency's name and group label) reads as the English
// currency with its class.
struct StaticCase {
  // The word table's code, which need not be the name of the data folder: "cmn-Hant" reads from
  // "zh-TW".
  const char* code;
  const char* foreign;  // the language's static data
  const char* english;  // the English static data of the same release
};

class TranslateCurrency : public ::testing::TestWithParam<StaticCase> {};

TEST_P(TranslateCurrency, ClassRarityAndName) {
  const auto& c = GetParam();
  // The repository carries the static data of the languages whose licence
  // lets it; the rest is the shared test data's.
  if (!std::filesystem::exists(kData + c.foreign) || !std::filesystem::exists(kData + c.english)) {
    BRINDLET_NEEDS_SHARED_DATA();
  }
  // Only the "Currency" group is read, so each base added below can be given that category.
  auto foreign = texts_by_id(kData + c.foreign, "Currency");
  auto english = texts_by_id(kData + c.english, "Currency");
  // Fatal, because at("divine") further down throws when the id is missing.
  ASSERT_FALSE(foreign.empty());
  Names names = empty_names(c.code);
  for (const auto& [id, text] : foreign) {
    // Ids found on one side only are passed over, since a name is of use only with its English
    // partner.
    if (auto hit = english.find(id); hit != english.end()) {
      // The key is normalized in the same way as the copy's text will be. Without that, a no-break
      // space in the data would keep the name from being found.
      names.bases.emplace(normalize_foreign_text(text), NamesBase{hit->second, std::string("Currency")});
    }
  }
  auto parsed = read_json(testing::read_data_file(kData + c.foreign));
  ASSERT_TRUE(parsed);
  std::string label;
  for (const auto& g : (*parsed)["result"]) {
    // The group's label in that language serves as the text of the class line, so that line is as
    // foreign as the rest of the copy.
    if (g.value("id", "") == "Currency") label = g.value("label", "");
  }
  const Words& words = language_words().at(c.code);
  // The labels end in their own colon and blank, so the values are joined on directly. Entry 5 of
  // the rarities is "Currency", in the order that the table test fixes. The class label comes
  // first because detection looks only at the start of the text.
  std::string copy = words.class_label + label + "\n" + words.rarity + words.rarities.at(5).foreign + "\n" +
                     foreign.at("divine") + "\n--------\n";
  // A language may lack the stack size key. Then the copy has no such line, and the parsed item
  // must have no stack size either.
  bool has_stack_key = false;
  for (const auto& k : words.keys) {
    // A language with two wordings of this key gets a line for each.
    if (k.english == "Stack Size: ") {
      copy += k.foreign + "3/10\n";
      has_stack_key = true;
    }
  }
  // Shows that the class label built from the table leads back to the same language, and so is not
  // mistaken for another one's.
  ASSERT_EQ(detect_language(copy), std::optional<std::string_view>(c.code)) << copy;
  auto text = translate_item_text(names, copy);
  ASSERT_TRUE(text) << copy;
  auto item = parse_item_text(*text);
  ASSERT_TRUE(item) << *text;
  EXPECT_EQ(item->item_class, "Stackable Currency") << *text;
  EXPECT_EQ(item->rarity, Rarity::currency);
  // Compared with the English name of the same id, which shows that the pairing was by id and not
  // by place in the file.
  EXPECT_EQ(item->name, english.at("divine"));
  EXPECT_EQ(item->stack_size.has_value(), has_stack_key);
}

// One case for each of the nine codes of the word table. Korean and Portuguese are paired with a
// different English file from the others, so the two paths of a case belong together.
INSTANTIATE_TEST_SUITE_P(
    TradeData, TranslateCurrency,
    ::testing::Values(
        StaticCase{"de", "/trade2/xiletrade/de-DE/CurrencyTwo.json", "/trade2/xiletrade/en-US/CurrencyTwo.json"},
        StaticCase{"es", "/trade2/xiletrade/es-ES/CurrencyTwo.json", "/trade2/xiletrade/en-US/CurrencyTwo.json"},
        StaticCase{"fr", "/trade2/xiletrade/fr-FR/CurrencyTwo.json", "/trade2/xiletrade/en-US/CurrencyTwo.json"},
        StaticCase{"ja", "/trade2/xiletrade/ja-JP/CurrencyTwo.json", "/trade2/xiletrade/en-US/CurrencyTwo.json"},
        StaticCase{"ru", "/trade2/xiletrade/ru-RU/CurrencyTwo.json", "/trade2/xiletrade/en-US/CurrencyTwo.json"},
        StaticCase{"th", "/trade2/xiletrade/th-TH/CurrencyTwo.json", "/trade2/xiletrade/en-US/CurrencyTwo.json"},
        StaticCase{"cmn-Hant", "/trade2/xiletrade/zh-TW/CurrencyTwo.json", "/trade2/xiletrade/en-US/CurrencyTwo.json"},
        StaticCase{"ko", "/trade2/ko/static.json", "/trade2/en/static.json"},
        StaticCase{"pt", "/trade2/pt/static.json", "/trade2/en/static.json"}));

}  // namespace
namespace {

// The community names data of a language, as the program ships it.
const Names& community_names(const std::string& code) {
  // References into a std::map stay valid when more entries are added, which lets this function
  // return one while later calls fill the cache further.
  static std::map<std::string, Names> cache;
  if (auto hit = cache.find(code); hit != cache.end()) return hit->second;
  const std::string folder = kData + "/names/";
  // The stats come in pairs, English first, while the items come from the language's own file
  // alone.
  auto names = read_names_rows(code, testing::read_data_file(folder + "en/stats.ndjson"),
                               testing::read_data_file(folder + code + "/stats.ndjson"),
                               testing::read_data_file(folder + code + "/items.ndjson"));
  EXPECT_TRUE(names) << code << ": " << (names ? "" : names.error());
  // A failed read is cached as empty names too, so the error is reported once and not again for
  // each case that asks for the language.
  return cache.emplace(code, names ? std::move(*names) : empty_names(code)).first->second;
}

// The Simplified Chinese trade site's stats, paired with the English ones.
const Names& simplified_chinese() {
  // The lambda runs once, on the first call, and lets the check of the result be part of the
  // static's initialization. "cmn-Hans" has no entry in the word table, so this value is for
  // translating modifier lines and not whole copies.
  static const Names names = [] {
    auto read =
        names_from_trade_data("cmn-Hans", testing::read_data_file(kData + "/trade2/en/stats.json"),
                              testing::read_data_file(kData + "/trade2/zh-Hans/stats.result-array.json"), "", "");
    EXPECT_TRUE(read) << (read ? "" : read.error());
    return read ? std::move(*read) : empty_names("cmn-Hans");
  }();
  return names;
}

// One stat in three forms: the data's wording, the client's line and the English result. The
// language decides which names data the test loads.
struct Rearranged {
  std::string language;
  std::string data_wording;  // as the data has it, for the reader
  std::string line;          // the same stat as the client writes it
  std::string english;
};

// Each line is a wording of the data with its parts in another order: the
// number, sign and "%" moved to the end or the front, the verb after the noun,
// blanks set apart, a counter word left out.
TEST(RearrangedWordings, CjkLinesInAnotherOrderFindTheDataStat) {
  BRINDLET_NEEDS_SHARED_DATA();
  // The number keeps its sign and its range wherever it stands: "+23(20-23)" comes out with both,
  // and "30" without a sign gets none. In the second strength case the data has a counter word
  // after "#" that the line lacks, and the stat must still be found.
  const Rearranged cases[] = {
      {"cmn-Hant", "增加#%能量護盾", "能量護盾增加 89(80-91)%", "89(80-91)% increased Energy Shield"},
      {"cmn-Hant", "#%混沌抗性", "混沌抗性 +23(20-23)%", "+23(20-23)% to Chaos Resistance"},
      {"cmn-Hant", "增加#%攻擊傷害的暴擊傷害加成", "攻擊傷害的暴擊傷害加成增加 10(10-14)%",
       "10(10-14)% increased Critical Damage Bonus for Attack Damage"},
      {"cmn-Hant", "增加#%法術傷害", "法術傷害增加 30%", "30% increased Spell Damage"},
      {"cmn-Hant", "#點力量", "+13 力量", "+13 to Strength"},
      {"cmn-Hant", "#最大生命", "最大生命 +40", "+40 to maximum Life"},
      {"ja", "筋力 #", "+13 筋力", "+13 to Strength"},
      {"ja", "混沌耐性 #%", "+23% 混沌耐性", "+23% to Chaos Resistance"},
      {"ja", "スペルダメージが#%増加する", "スペルダメージが増加する 30%", "30% increased Spell Damage"},
      {"ko", "힘 #", "+13 힘", "+13 to Strength"},
      {"ko", "카오스 저항 #%", "+23% 카오스 저항", "+23% to Chaos Resistance"},
      {"ko", "주문 피해 #% 증가", "주문 피해 증가 30%", "30% increased Spell Damage"},
      {"cmn-Hans", "# 力量", "力量 +13", "+13 to Strength"},
      {"cmn-Hans", "混沌抗性 #%", "+23% 混沌抗性", "+23% to Chaos Resistance"},
      {"cmn-Hans", "法术伤害提高 #%", "30% 法术伤害提高", "30% increased Spell Damage"},
  };
  for (const auto& c : cases) {
    // Simplified Chinese is read from trade data and the others from the community names. Neither
    // needs add_rearranged_wordings to be called here, unlike the handmade names in the next test.
    const Names& names = c.language == "cmn-Hans" ? simplified_chinese() : community_names(c.language);
    // The data words the stat so, and the line as copied is not that wording.
    ASSERT_TRUE(names.mods.contains(mods_key(c.data_wording))) << c.language << " " << c.data_wording;
    // The direct lookup has to fail. Otherwise the next check could pass without the rearranged
    // wordings ever being used.
    EXPECT_EQ(translate_stat_line(names.mods, c.line), std::nullopt) << c.line;
    EXPECT_EQ(translate_mod_lines(names, "", {c.line}), std::vector<std::string>{c.english}) << c.line;
  }
}

TEST(RearrangedWordings, NeverTwoStatsForOneLine) {
  Names names = empty_names("cmn-Hant");
  // This wording and the next consist of the same parts, the verb, "#%" and the noun, but stand
  // for two stats. Rearranged they give the same key, which then must not choose either.
  add_mod(names, "增加#%能量護盾", "#% increased Energy Shield");
  add_mod(names, "能量護盾#%增加", "#% increased maximum Energy Shield");
  // This pair also meets in one key, but with the same English text, so there is nothing to choose
  // between and the key stays usable.
  add_mod(names, "增加#%護甲", "#% increased Armour");
  add_mod(names, "護甲增加#%", "#% increased Armour");
  add_mod(names, "#點力量", "# to Strength");
  // Comes after the last add_mod, because it works from the wordings that are present when it is
  // called.
  add_rearranged_wordings(names);
  struct Case {
    std::string line;
    std::string english;  // the line itself when no stat is found
  };
  // The exact wording is tried before the rearranged one, so a stat whose rearranged key is in
  // doubt can still be found as the data writes it. A changed verb, as in the line that says
  // reduced instead of increased, must not match, since that would turn the stat's meaning round.
  // The tag is set aside during the lookup and returned after it.
  const Case cases[] = {
      // Both wordings read "能量護盾增加#%" rearranged: neither is chosen.
      {"能量護盾增加 30%", "能量護盾增加 30%"},
      // The wording as the data has it still finds its stat.
      {"能量護盾 30% 增加", "30% increased maximum Energy Shield"},
      // Two wordings of one stat share a key without doubt.
      {"護甲增加 30%", "30% increased Armour"},
      {"增加 30% 護甲", "30% increased Armour"},
      // A look-alike with other words stays as copied.
      {"護甲減少 30%", "護甲減少 30%"},
      {"+13 敏捷", "+13 敏捷"},
      {"+13 力量 (implicit)", "+13 to Strength (implicit)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(translate_mod_lines(names, "", {c.line}), std::vector<std::string>{c.english}) << c.line;
  }
  // Languages written with blanks between words keep to the data's order.
  Names german_names = empty_names("de");
  add_mod(german_names, "#% erhöhte Rüstung", "#% increased Armour");
  add_rearranged_wordings(german_names);
  // For such a language nothing is added at all, so a line in another order has nothing to match
  // and stays as copied.
  EXPECT_TRUE(german_names.rearranged.empty());
  EXPECT_EQ(translate_mod_lines(german_names, "", {"erhöhte Rüstung 30%"}),
            std::vector<std::string>{"erhöhte Rüstung 30%"});
}

}  // namespace
}  // namespace brindlet
