// Real copies in every client language read as the program reads them:
// translated with the trade site's data of the language, parsed and matched
// against the English stat list. The same items copied in English are the
// yardstick; the fixed words come from the game's client words.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/unicode_text.h"
#include "item/item.h"
#include "item/language.h"
#include "item/stats.h"
#include "support/english_stats.h"
#include "support/test_data.h"
#include "support/test_files.h"

namespace brindlet {
namespace {

const std::string kData = BRINDLET_TEST_DATA;

const StatIndex& english_index() { return testing::english_stat_index(); }

struct Language {
  std::string code;
  std::string folder;  // of the copies
};

const std::vector<Language> kLanguages = {
    {"cmn-Hant", "Taiwanese"}, {"de", "German"},     {"es", "Spanish"}, {"fr", "French"}, {"ja", "Japanese"},
    {"ko", "Korean"},          {"pt", "Portuguese"}, {"ru", "Russian"}, {"th", "Thai"},
};

// The trade data of a language paired with the English data it was taken
// with: the processed files of one collection, the Korean bare "result"
// lists, the Portuguese site's own files.
Names names_of(const std::string& code) {
  static std::map<std::string, Names> cache;
  if (auto hit = cache.find(code); hit != cache.end()) return hit->second;
  static const std::map<std::string, std::string> kFolders = {{"cmn-Hant", "zh-TW"}, {"de", "de-DE"}, {"es", "es-ES"},
                                                              {"fr", "fr-FR"},       {"ja", "ja-JP"}, {"ru", "ru-RU"},
                                                              {"th", "th-TH"}};
  Result<Names> names = fail("no data");
  if (auto folder = kFolders.find(code); folder != kFolders.end()) {
    const std::string base = kData + "/trade2/xiletrade/";
    names = names_from_trade_data(code, testing::read_data_file(base + "en-US/FiltersTwo.json"),
                                  testing::read_data_file(base + folder->second + "/FiltersTwo.json"),
                                  testing::read_data_file(base + "en-US/CurrencyTwo.json"),
                                  testing::read_data_file(base + folder->second + "/CurrencyTwo.json"));
  } else {
    const std::string stats = code == "ko" ? "/trade2/ko/2026/stats.result-array.json" : "/trade2/pt/stats.json";
    const std::string statics = code == "ko" ? "/trade2/ko/2026/static.result-array.json" : "/trade2/pt/static.json";
    names = names_from_trade_data(
        code, testing::read_data_file(kData + "/trade2/en/stats.json"), testing::read_data_file(kData + stats),
        testing::read_data_file(kData + "/trade2/en/static.json"), testing::read_data_file(kData + statics));
  }
  EXPECT_TRUE(names) << code << ": " << (names ? "" : names.error());
  Names read;
  read.language = code;
  if (names) read = std::move(*names);
  return cache.emplace(code, std::move(read)).first->second;
}

std::string copy_of(const std::string& folder, const std::string& file) {
  return testing::read_data_file(kData + "/items/copies/" + folder + "/" + file + ".txt");
}

// The item the program reads from a copy, English or foreign.
std::optional<Item> read_copy(const std::string& code, const std::string& text) {
  if (code == "en") return parse_item_text(text);
  auto english = translate_item_text(names_of(code), text);
  if (!english) return std::nullopt;
  return parse_item_text(*english);
}

// The first stat id of every matched run, in order; unmatched lines give "".
std::vector<std::string> matched_ids(const Item& item) {
  std::vector<std::string> out;
  for (const auto& mod : item.mods) {
    StatMatches m = match_stat_lines(english_index(), item.item_class.value_or(""), mod);
    for (const auto& s : m.matched) out.push_back(s.ids.front());
    for (std::size_t i = 0; i < m.unmatched.size(); ++i) out.emplace_back();
  }
  return out;
}

// ---------------------------------------------------------------------------
// The same items copied in nine languages.

struct Twin {
  Language language;
  std::string file;
};

class ForeignTwins : public ::testing::TestWithParam<Twin> {};

TEST_P(ForeignTwins, ReadAsTheEnglishItem) {
  BRINDLET_NEEDS_SHARED_DATA();
  const auto& [language, file] = GetParam();
  auto english = read_copy("en", copy_of("English", file));
  auto foreign = read_copy(language.code, copy_of(language.folder, file));
  ASSERT_TRUE(english);
  ASSERT_TRUE(foreign);
  EXPECT_EQ(foreign->rarity, english->rarity);
  EXPECT_EQ(foreign->name, english->name);
  EXPECT_EQ(foreign->item_level, english->item_level);
  EXPECT_EQ(foreign->quality, english->quality);
  EXPECT_EQ(foreign->requires_level, english->requires_level);
  EXPECT_EQ(foreign->corrupted, english->corrupted);
  EXPECT_EQ(foreign->damage, english->damage);
  EXPECT_EQ(foreign->properties, english->properties);
  std::size_t lines = 0, english_lines = 0;
  for (const auto& m : foreign->mods) lines += m.lines.size();
  for (const auto& m : english->mods) english_lines += m.lines.size();
  EXPECT_EQ(lines, english_lines);

  // Every stat the foreign copy matches is the English twin's, in its place.
  // (A few wordings of these older copies are no longer in the trade data.)
  const auto want = matched_ids(*english);
  const auto got = matched_ids(*foreign);
  ASSERT_EQ(got.size(), want.size());
  std::size_t matched = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i].empty()) continue;
    ++matched;
    EXPECT_EQ(got[i], want[i]) << i;
  }
  EXPECT_GT(matched, 0u);
}

std::vector<Twin> twins() {
  std::vector<Twin> out;
  for (const auto& language : kLanguages) {
    for (const char* file : {"weapon-bow", "weapon-crossbow", "weapon-quarterstaff", "offhand-quiver"}) {
      out.push_back({language, file});
    }
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(RealCopies, ForeignTwins, ::testing::ValuesIn(twins()), [](const auto& info) {
  std::string name = info.param.language.folder + "_" + info.param.file;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
});

// The waystone of every language: a corrupted rare whose usage line is no
// modifier.
TEST(ForeignWaystones, CorruptedRareWithoutItsUsageLine) {
  BRINDLET_NEEDS_SHARED_DATA();
  for (const auto& language : kLanguages) {
    SCOPED_TRACE(language.code);
    auto item = read_copy(language.code, copy_of(language.folder, "waystone-rare"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->rarity, Rarity::rare);
    EXPECT_EQ(item->item_level, 79u);
    EXPECT_TRUE(item->corrupted);
    ASSERT_EQ(item->mods.size(), 1u);
    EXPECT_EQ(item->mods[0].lines.size(), 4u);
  }
}

// A weapon's chaos damage in every language: the line is read from its bare
// range, under the language's key where the table has one and under any
// label the table lacks otherwise (the game's own label of most languages is
// in no file at hand).
TEST(ForeignChaosDamage, ReadAsTheEnglishTwin) {
  BRINDLET_NEEDS_SHARED_DATA();
  // The chaos line goes below the lightning line, its range written as the
  // copy writes that one ("2-49", "2 到 49").
  auto with_chaos = [](std::string copy, const std::string& label) {
    const std::size_t lightning = copy.find("(lightning)\n");
    EXPECT_NE(lightning, std::string::npos);
    if (lightning == std::string::npos) return copy;
    const std::size_t start = copy.rfind('\n', lightning) + 1;
    const std::size_t value = copy.find(": ", start) + 2;
    const std::string range = copy.substr(value, lightning - value);
    copy.insert(lightning + 12, label + range + "(chaos)\n");
    return copy;
  };
  const auto english = read_copy("en", with_chaos(copy_of("English", "weapon-bow"), "Chaos Damage: "));
  ASSERT_TRUE(english);
  ASSERT_EQ(english->damage.chaos, 25.5);
  for (const auto& language : kLanguages) {
    SCOPED_TRACE(language.code);
    const Words& words = language_words().at(language.code);
    const auto key = std::find_if(words.keys.begin(), words.keys.end(),
                                  [](const WordPair& k) { return k.english == "Chaos Damage: "; });
    for (const std::string& label : {key == words.keys.end() ? std::string() : key->foreign, std::string("Xyz: ")}) {
      if (label.empty()) continue;
      SCOPED_TRACE(label);
      auto foreign = read_copy(language.code, with_chaos(copy_of(language.folder, "weapon-bow"), label));
      ASSERT_TRUE(foreign);
      EXPECT_EQ(foreign->damage, english->damage);
      EXPECT_EQ(foreign->properties, english->properties);
    }
  }
}

// Every real foreign copy, weapon or not, reads the damage of its English
// twin: no line the game writes is taken for chaos damage.
TEST(ForeignChaosDamage, NoOtherLineOfARealCopyIsTakenForIt) {
  BRINDLET_NEEDS_SHARED_DATA();
  std::size_t copies = 0;
  for (const auto& language : kLanguages) {
    for (const auto& entry : std::filesystem::directory_iterator(kData + "/items/copies/" + language.folder)) {
      const std::string file = entry.path().stem().string();
      SCOPED_TRACE(language.folder + "/" + file);
      auto english = read_copy("en", copy_of("English", file));
      auto foreign = read_copy(language.code, copy_of(language.folder, file));
      ASSERT_TRUE(english);
      ASSERT_TRUE(foreign);
      EXPECT_EQ(foreign->damage, english->damage);
      ++copies;
    }
  }
  EXPECT_GE(copies, 9u * 5u);
}

// ---------------------------------------------------------------------------
// The game's client words: every language reads its own.

TEST(ClientWords, EveryLanguageReadsItsFixedWords) {
  BRINDLET_NEEDS_SHARED_DATA();
  // english -> language -> the game's text
  std::map<std::string, std::map<std::string, std::string>> words;
  std::istringstream tsv(testing::read_data_file(kData + "/client-words.tsv"));
  std::string row;
  std::getline(tsv, row);
  while (std::getline(tsv, row)) {
    std::vector<std::string> cols;
    std::size_t at = 0;
    while (true) {
      auto tab = row.find('\t', at);
      cols.push_back(row.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    if (cols.size() == 4 && cols[2] == "text") words[cols[0]].emplace(cols[1], cols[3]);
  }
  const auto& table = language_words();
  std::size_t languages = 0;
  for (const auto& [code, corrupted] : words["Corrupted"]) {
    SCOPED_TRACE(code);
    ASSERT_TRUE(table.contains(code));
    const Words& w = table.at(code);
    // Lambdas capture no structured binding in this compiler's C++20.
    const std::string language = code;
    auto word = [&](const char* english) { return words[english].at(language); };
    // The game ends its lines at the word.
    const std::string copy = w.class_label + "X\n" + w.rarity + w.rarities[2].foreign + "\nA\nB\n--------\n" +
                             word("Quality: ") + "+20% (augmented)\n" + word("Physical Damage: ") + "10-20\n" +
                             word("Critical Hit Chance: ") + "5.00%\n" + word("Attacks per Second: ") + "1.50\n" +
                             "Etwas: 7-9\n--------\n" + word("Item Level: ") + "70\n--------\n" +
                             std::string(trim_white(corrupted)) + "\n";
    auto item = read_copy(code, copy);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->rarity, Rarity::rare);
    EXPECT_EQ(item->item_level, 70u);
    EXPECT_EQ(item->quality, 20u);
    EXPECT_TRUE(item->corrupted);
    EXPECT_EQ(item->damage, (Damage{15, 0, 8}));  // the unknown "Etwas: 7-9" is chaos damage
    EXPECT_EQ(item->properties, (std::vector<ItemProperty>{{FactKind::crit, 5}, {FactKind::aps, 1.5}}));
    ++languages;
  }
  EXPECT_EQ(languages, 8u);
}

// ---------------------------------------------------------------------------
// Lines the game writes around the modifiers.

TEST(CopiedLines, ChatLinkMarkupReadsAsItsShownWords) {
  BRINDLET_NEEDS_SHARED_DATA();
  const std::string copy =
      "Item Class: Rings\nRarity: Rare\nVortex Loop\nRuby Ring\n--------\nItem Level: 81\n--------\n"
      "+24% to [Resistances|Lightning Resistance]\n40% increased [Physical] Damage\n[Broken link\n";
  auto item = parse_item_text(copy);
  ASSERT_TRUE(item);
  ASSERT_EQ(item->mods.size(), 1u);
  EXPECT_EQ(item->mods[0].lines, (std::vector<std::string>{"+24% to Lightning Resistance",
                                                           "40% increased Physical Damage", "[Broken link"}));
  // Matched as the same lines copied without the markup.
  auto plain = parse_item_text(
      "Item Class: Rings\nRarity: Rare\nVortex Loop\nRuby Ring\n--------\nItem Level: 81\n--------\n"
      "+24% to Lightning Resistance\n40% increased Physical Damage\n");
  ASSERT_TRUE(plain);
  auto want = matched_ids(*plain);
  ASSERT_EQ(want.size(), 2u);
  EXPECT_NE(want[0], "");
  EXPECT_NE(want[1], "");
  want.emplace_back();
  EXPECT_EQ(matched_ids(*item), want);

  EXPECT_EQ(remove_link_markup("[A|B] [C] [|D] [E|] x[y"), "B C D  x[y");
  EXPECT_EQ(remove_link_markup("[a\n]"), "[a\n]");
}

TEST(CopiedLines, RelicLinesMatchTheSanctumStats) {
  BRINDLET_NEEDS_SHARED_DATA();
  const std::string lines =
      "Gain 2 Sacred Water at the start of the Trial\n10% increased Honour restored\n"
      "12% increased quantity of Relics dropped by Monsters\n";
  auto relic =
      parse_item_text("Item Class: Relics\nRarity: Magic\nUrn Relic\n--------\nItem Level: 60\n--------\n" + lines);
  ASSERT_TRUE(relic);
  EXPECT_EQ(matched_ids(*relic), (std::vector<std::string>{"sanctum.stat_2393318075", "sanctum.stat_1583320325",
                                                           "sanctum.stat_1680962389"}));
  // Elsewhere the sanctum stats are no modifiers of the item.
  auto ring = parse_item_text("Item Class: Rings\nRarity: Magic\nRing\n--------\nItem Level: 60\n--------\n" + lines);
  ASSERT_TRUE(ring);
  EXPECT_EQ(matched_ids(*ring), (std::vector<std::string>{"", "", ""}));
}

TEST(CopiedLines, FlavourTextAndDescriptionsAreNoModifiers) {
  BRINDLET_NEEDS_SHARED_DATA();
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> lines;  // every modifier line read
  };
  const Case cases[] = {
      {"unique with a fractured line",
       "Item Class: Rings\nRarity: Unique\nBlackheart\nIron Ring\n--------\nItem Level: 72\n--------\n"
       "4.8 Life Regeneration per second\nAdds 2 to 5 Chaos Damage to Attacks (fractured)\n--------\n"
       "Fear is highly infectious.\n",
       {"4.8 Life Regeneration per second", "Adds 2 to 5 Chaos Damage to Attacks"}},
      {"waystone with a desecrated line",
       "Item Class: Waystones\nRarity: Magic\nWaystone (Tier 8)\n--------\nWaystone Tier: 8\n--------\n"
       "Item Level: 77\n--------\n27% increased number of Monster Packs (desecrated)\n--------\n"
       "Can be used in a Map Device, allowing you to enter a Map. Waystones can only be used once.\n",
       {"27% increased number of Monster Packs"}},
      {"logbook's area names",
       copy_of("English", "area-logbook"),
       {"21% increased Explosive Placement Range", "Area contains an additional Underground Area",
        "Area contains 27% increased number of Runic Monster Markers", "15% increased number of Explosives"}},
      {"unique's poem",
       copy_of("English", "jewellery-unique"),
       {"Adds 1 to 4 Physical Damage to Attacks", "4.8 Life Regeneration per second",
        "Adds 2 to 5 Chaos Damage to Attacks", "25% chance to Intimidate Enemies for 4 seconds on Hit"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto item = parse_item_text(c.text);
    ASSERT_TRUE(item);
    std::vector<std::string> lines;
    for (const auto& m : item->mods) lines.insert(lines.end(), m.lines.begin(), m.lines.end());
    EXPECT_EQ(lines, c.lines);
  }
}

// ---------------------------------------------------------------------------
// Traditional Chinese: numbers set apart by blanks, ranges written with 到.

TEST(TraditionalChinese, WordingsMatchWithoutTheBlanksAroundNumbers) {
  BRINDLET_NEEDS_SHARED_DATA();
  struct Case {
    std::string text, lookup;
  };
  const Case cases[] = {
      {"附加 2(1-3) 至 49(37-52) 閃電傷害", "附加2(1-3)至49(37-52)閃電傷害"},
      {"所有投射物技能的等級 +3", "所有投射物技能的等級+3"},
      {"+14(10-15)% 至格擋率", "+14(10-15)%至格擋率"},
      {"雙重 Corrupted", "雙重 Corrupted"},
      {"Adds  2 to 5 Fire Damage", "Adds 2 to 5 Fire Damage"},
      {"이 지역에서 발견하는 아이템", "이 지역에서 발견하는 아이템"},
  };
  for (const auto& c : cases) EXPECT_EQ(stat_lookup_text(c.text), c.lookup) << c.text;
  EXPECT_EQ(clean_number_text("39 到 73"), "39-73");
  EXPECT_EQ(clean_number_text("2 到 49 (lightning)"), "2-49 (lightning)");

  const std::vector<std::string_view> lines = {"附加 2(1-3) 至 49(37-52) 閃電傷害", "+14(10-15)% 至格擋率"};
  EXPECT_EQ(translate_mod_lines(names_of("cmn-Hant"), " — 無法變動的值", lines),
            (std::vector<std::string>{"Adds 2(1-3) to 49(37-52) Lightning Damage", "+14(10-15)% to Block chance"}));
}

TEST(TradeData, BareResultListsReadLikeTheFullForm) {
  BRINDLET_NEEDS_SHARED_DATA();
  const Names& korean = names_of("ko");
  EXPECT_GT(korean.mods.size(), 3000u);
  EXPECT_GT(korean.bases.size(), 40u);
  const std::string group =
      R"({"id":"explicit","entries":[{"id":"explicit.stat_3299347043","text":"# to maximum Life"}]})";
  auto full = build_stat_index("{\"result\":[" + group + "]}");
  auto bare = build_stat_index("[" + group + "]");
  ASSERT_TRUE(full);
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->entries, full->entries);
  EXPECT_FALSE(build_stat_index("[5]"));
}

}  // namespace
}  // namespace brindlet
