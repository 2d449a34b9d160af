// The item-read tool with the community names data (--names DIR): foreign
// copies read as their English twins, with base, class and stats; data
// folders that are missing or broken.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/json.h"
#include "item/language.h"
#include "support/item_read_run.h"
#include "support/test_data.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;

const fs::path kShared = BRINDLET_TEST_DATA;
const fs::path kNames = kShared / "names";
const fs::path kCopies = kShared / "items" / "copies";
// The names data the program ships: the community's, and Thai's own.
const fs::path kShipped = BRINDLET_SHIPPED_NAMES;

using testing::Folder;
using testing::item_read;
using testing::read_whole;
using testing::ToolRun;

// The English trade stats alone: foreign wordings can come only from the
// names data.
class NamesData : public ::testing::Test {
 protected:
  void SetUp() override {
    BRINDLET_NEEDS_SHARED_DATA();
    trade_.link("en/stats.json", kShared / "trade2/en/stats.json");
  }
  ToolRun read(const std::string& copy, const fs::path& names = kNames) const {
    return item_read({"--data", trade_.path().string(), "--names", names.string()}, copy);
  }
  ToolRun read_without_names(const std::string& copy) const {
    return item_read({"--data", trade_.path().string()}, copy);
  }
  Folder trade_;
};

std::vector<Json> stats_of(const ToolRun& run) {
  std::vector<Json> out;
  for (const auto& m : run.json["matches"]) out.push_back(m["stat"]);
  return out;
}

// The language's name of an English base, from its items file.
std::string foreign_base(const std::string& code, const std::string& english) {
  std::ifstream in(kNames / code / "items.ndjson", std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    auto row = read_json(line);
    if (row && row->value("refName", "") == english && row->value("namespace", "") == "ITEM") {
      return row->value("name", "");
    }
  }
  ADD_FAILURE() << "no " << english << " in " << code;
  return english;
}

// The copy with its fourth line (a rare's base line) replaced.
std::string with_base_line(std::string copy, const std::string& base) {
  std::size_t start = 0;
  for (int line = 0; line < 3; ++line) start = copy.find('\n', start) + 1;
  return copy.replace(start, copy.find('\n', start) - start, base);
}

// The players' bow copy in each client language holds its base line in
// English; the game's own copies name the base in the client's language,
// so each test copy takes the base name from that language's names data.
TEST_F(NamesData, ForeignRaresReadAsTheirEnglishTwin) {
  const ToolRun twin = read_without_names(read_whole(kCopies / "English/weapon-bow.txt"));
  ASSERT_EQ(twin.status, 0) << twin.out;
  const auto twin_stats = stats_of(twin);
  ASSERT_EQ(twin_stats.size(), 5u) << twin.out;
  for (const auto& s : twin_stats) ASSERT_TRUE(s.is_string()) << twin.out;

  struct Case {
    const char* folder;
    const char* code;
    bool every_line;  // false: the names data lacks the copy's wordings
  };
  const Case cases[] = {
      {"German", "de", true},
      {"Spanish", "es", true},
      {"French", "fr", true},
      {"Japanese", "ja", true},
      {"Korean", "ko", true},
      {"Russian", "ru", true},
      // The Portuguese names data words these stats otherwise ("Velocidade
      // das flechas" for the copy's "Velocidade da Flecha"), and the
      // Traditional Chinese one writes them without the copy's blanks.
      {"Portuguese", "pt", false},
      {"Taiwanese", "cmn-Hant", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string copy =
        with_base_line(read_whole(kCopies / c.folder / "weapon-bow.txt"), foreign_base(c.code, "Gemini Bow"));
    ToolRun run = read(copy);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.json["language"], c.code);
    EXPECT_TRUE(run.json["error"].is_null()) << run.out;
    EXPECT_EQ(run.json["item"]["class"], "Bows") << run.out;
    EXPECT_EQ(run.json["item"]["base_line"], "Gemini Bow") << run.out;
    EXPECT_EQ(run.json["item"]["rarity"], "rare") << run.out;
    EXPECT_EQ(run.json["item"]["item_level"], twin.json["item"]["item_level"]) << run.out;
    if (c.every_line) {
      EXPECT_EQ(stats_of(run), twin_stats) << run.out;
    }

    // Without the names data the base stays foreign and gets no class.
    ToolRun before = read_without_names(copy);
    ASSERT_EQ(before.status, 0) << before.out;
    EXPECT_TRUE(before.json["item"]["class"].is_null()) << before.out;
  }
}

// Where the names data words a stat otherwise than the game's copies, the
// trade site's own wording of the language, when at hand, fills the gap;
// each line matched is the English twin's.
TEST_F(NamesData, TheTradeSitesWordingsFillWhatTheNamesDataLacks) {
  const ToolRun twin = read_without_names(read_whole(kCopies / "English/weapon-bow.txt"));
  ASSERT_EQ(twin.status, 0) << twin.out;
  const auto twin_stats = stats_of(twin);
  const std::string copy = read_whole(kCopies / "Portuguese/weapon-bow.txt");
  auto matched = [&](const ToolRun& run) {
    int count = 0;
    const auto stats = stats_of(run);
    EXPECT_EQ(stats.size(), twin_stats.size()) << run.out;
    for (std::size_t i = 0; i < stats.size() && i < twin_stats.size(); ++i) {
      if (stats[i].is_null()) continue;
      ++count;
      EXPECT_EQ(stats[i], twin_stats[i]) << i << " " << run.out;
    }
    return count;
  };
  const int names_alone = matched(read(copy));
  trade_.link("pt/stats.json", kShared / "trade2/pt/stats.json");
  const int both = matched(read(copy));
  EXPECT_GE(both, 3);
  EXPECT_GT(both, names_alone);
}

// A unique's foreign name and base, from the names data.
TEST_F(NamesData, GermanUniqueGetsItsEnglishNames) {
  const std::string copy = "Gegenstandsklasse: Gürtel\nSeltenheit: Einzigartig\nMagierblut\n" +
                           foreign_base("de", "Utility Belt") + "\n--------\nGegenstandsstufe: 81\n";
  ToolRun run = read(copy);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.json["item"]["rarity"], "unique");
  EXPECT_EQ(run.json["item"]["name"], "Mageblood") << run.out;
  EXPECT_EQ(run.json["item"]["base_line"], "Utility Belt") << run.out;
  EXPECT_EQ(run.json["item"]["class"], "Belts") << run.out;
}

// A language the names folder has nothing of is read as without --names.
TEST_F(NamesData, LanguageWithoutNamesDataFallsBack) {
  const std::string copy = read_whole(kCopies / "Thai/weapon-bow.txt");
  Folder no_thai;
  no_thai.link("en/stats.ndjson", kNames / "en/stats.ndjson");
  no_thai.link("de/stats.ndjson", kNames / "de/stats.ndjson");
  no_thai.link("de/items.ndjson", kNames / "de/items.ndjson");
  ToolRun with = read(copy, no_thai.path());
  ToolRun without = read_without_names(copy);
  EXPECT_EQ(with.json["language"], "th");
  EXPECT_EQ(with.status, without.status);
  EXPECT_EQ(with.out, without.out);
}

TEST_F(NamesData, BrokenNamesFolders) {
  Folder no_english;
  no_english.link("de/stats.ndjson", kNames / "de/stats.ndjson");
  no_english.link("de/items.ndjson", kNames / "de/items.ndjson");
  Folder items_missing;
  items_missing.link("en/stats.ndjson", kNames / "en/stats.ndjson");
  items_missing.link("de/stats.ndjson", kNames / "de/stats.ndjson");
  Folder pretty;
  pretty.link("en/stats.ndjson", kNames / "en/stats.ndjson");
  pretty.link("de/stats.ndjson", kNames / "de/stats.ndjson");
  pretty.write("de/items.ndjson", "[\n  {\n    \"name\": \"Wegstein\",\n    \"refName\": \"Waystone\"\n  }\n]\n");
  Folder folder_as_file;
  folder_as_file.link("en/stats.ndjson", kNames / "en/stats.ndjson");
  folder_as_file.link("de/items.ndjson", kNames / "de/items.ndjson");
  folder_as_file.write("de/stats.ndjson/x", "");

  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string error_start;
  };
  const std::string trade = trade_.path().string();
  const Case cases[] = {
      {"--names without a folder", {"--data", trade, "--names"}, "--names needs a folder"},
      {"--names with an empty folder name", {"--data", trade, "--names", ""}, "--names needs a folder"},
      {"no English stats",
       {"--data", trade, "--names", no_english.path().string()},
       "cannot read " + (no_english.path() / "en/stats.ndjson").string() + ": "},
      {"no items file",
       {"--data", trade, "--names", items_missing.path().string()},
       "cannot read " + (items_missing.path() / "de/items.ndjson").string() + ": "},
      {"items that are not newline-delimited JSON",
       {"--data", trade, "--names", pretty.path().string()},
       "cannot use the names data of " + (pretty.path() / "de").string() + ": the de items text"},
      {"a folder where the stats belong",
       {"--data", trade, "--names", folder_as_file.path().string()},
       "cannot read " + (folder_as_file.path() / "de/stats.ndjson").string() + ": "},
  };
  const std::string copy = read_whole(kCopies / "German/weapon-bow.txt");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ToolRun run = item_read(c.args, copy);
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_TRUE(run.json["item"].is_null()) << run.out;
    ASSERT_TRUE(run.json["error"].is_string()) << run.out;
    EXPECT_EQ(run.json["error"].get<std::string>().rfind(c.error_start, 0), 0u) << run.out;
  }

  // An English copy needs no names data, so a broken folder is not read.
  ToolRun english =
      item_read({"--data", trade, "--names", pretty.path().string()}, read_whole(kCopies / "English/weapon-bow.txt"));
  EXPECT_EQ(english.status, 0) << english.out;
}

}  // namespace
namespace {

// The language's wording of an English stat, as its shipped stats file has
// it, with the numbers in place of its "#"s.
std::string shipped_line(const std::string& code, const std::string& english, const std::vector<std::string>& numbers) {
  std::ifstream in(kShipped / code / "stats.ndjson", std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    auto row = read_json(line);
    if (!row || row->value("ref", "") != english) continue;
    for (const auto& m : (*row)["matchers"]) {
      std::string wording = m.value("string", "");
      if (m.value("negate", false) || m.contains("value")) continue;
      if (static_cast<std::size_t>(std::count(wording.begin(), wording.end(), '#')) != numbers.size()) continue;
      for (const auto& n : numbers) wording.replace(wording.find('#'), 1, n);
      return wording;
    }
  }
  ADD_FAILURE() << "no wording of " << english << " in " << code;
  return english;
}

// The language's name of an English item name (a base, or a unique), as its
// shipped items file has it.
std::string shipped_name(const std::string& code, const std::string& english, const std::string& name_space) {
  std::ifstream in(kShipped / code / "items.ndjson", std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    auto row = read_json(line);
    if (row && row->value("refName", "") == english && row->value("namespace", "") == name_space) {
      return row->value("name", "");
    }
  }
  ADD_FAILURE() << "no " << english << " in " << code;
  return english;
}

const WordPair& word(const std::vector<WordPair>& list, const std::string& english) {
  auto it = std::find_if(list.begin(), list.end(), [&](const WordPair& p) { return p.english == english; });
  if (it == list.end()) {
    ADD_FAILURE() << "no " << english;
    static const WordPair none;
    return none;
  }
  return *it;
}

struct Stat {
  std::string english;
  std::vector<std::string> numbers;
};

struct Written {
  std::string rarity;  // English
  std::string unique;  // English unique name, empty for others
  std::string base;    // English base name
  std::vector<Stat> stats;
};

// One item written as the language's client writes it: its rarity word, the
// names and the modifier lines from the language's own data, the item level
// label and, where the language's word is known, an unrevealed modifier.
std::string written_copy(const std::string& code, const Written& item) {
  const Words& words = language_words().at(code);
  std::string copy = words.rarity + word(words.rarities, item.rarity).foreign + "\n";
  if (!item.unique.empty()) copy += shipped_name(code, item.unique, "UNIQUE") + "\n";
  if (item.rarity == "Rare") copy += "Ghoul Bane\n";
  copy += shipped_name(code, item.base, "ITEM") + "\n--------\n";
  copy += word(words.keys, "Item Level: ").foreign + "81\n--------\n";
  for (const auto& stat : item.stats) copy += shipped_line(code, stat.english, stat.numbers) + "\n";
  for (const auto& l : words.lines) {
    if (l.english == "Desecrated Prefix") copy += l.foreign + "\n";
  }
  return copy;
}

// The same item in English.
std::string english_copy(const Written& item, const std::string& item_class) {
  std::string copy = "Item Class: " + item_class + "\nRarity: " + item.rarity + "\n";
  if (!item.unique.empty()) copy += item.unique + "\n";
  if (item.rarity == "Rare") copy += "Ghoul Bane\n";
  copy += item.base + "\n--------\nItem Level: 81\n--------\n";
  for (const auto& stat : item.stats) {
    std::string line = stat.english;
    if (line.starts_with("# to ") || line.starts_with("#% to ")) line = "+" + line;
    for (const auto& n : stat.numbers) line.replace(line.find('#'), 1, n);
    copy += line + "\n";
  }
  return copy + "Desecrated Prefix\n";
}

// Per client language, a rare, a magic item and a unique written from that
// language's own wording in the shipped names data read with every
// modifier line matched, as their English twins do.
class EveryLanguage : public NamesData, public ::testing::WithParamInterface<std::string> {};

TEST_P(EveryLanguage, ReadsItsRareMagicAndUnique) {
  const std::string code = GetParam();
  struct Kind {
    Written item;
    std::string item_class;
  };
  const Kind kinds[] = {
      {{"Rare",
        "",
        "Ruby Ring",
        {{"# to maximum Life", {"40"}},
         {"#% to Fire Resistance", {"30"}},
         {"#% increased Rarity of Items found", {"12"}}}},
       "Rings"},
      {{"Magic", "", "Iron Ring", {{"# to maximum Mana", {"25"}}}}, "Rings"},
      {{"Unique", "Mageblood", "Utility Belt", {{"# to Strength", {"13"}}, {"#% to Cold Resistance", {"20"}}}},
       "Belts"},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.item.rarity);
    const ToolRun twin = read_without_names(english_copy(kind.item, kind.item_class));
    ASSERT_EQ(twin.status, 0) << twin.out;
    const auto want = stats_of(twin);
    ASSERT_EQ(want.size(), kind.item.stats.size()) << twin.out;
    for (const auto& id : want) ASSERT_FALSE(id.is_null()) << twin.out;

    const std::string copy = written_copy(code, kind.item);
    const ToolRun run = read(copy, kShipped);
    ASSERT_EQ(run.status, 0) << copy << run.out;
    EXPECT_EQ(run.json["language"], code);
    EXPECT_EQ(run.json["item"]["rarity"], twin.json["item"]["rarity"]) << run.out;
    EXPECT_EQ(run.json["item"]["class"], kind.item_class) << copy << run.out;
    EXPECT_EQ(run.json["item"]["name"], twin.json["item"]["name"]) << run.out;
    EXPECT_EQ(stats_of(run), want) << copy << run.out;
  }
}

// A stack of currency in the language's own words reads as the same stack
// copied in English: its name, class and size.
TEST_P(EveryLanguage, ReadsACurrencyStack) {
  const std::string code = GetParam();
  const Words& words = language_words().at(code);
  const std::string copy = words.rarity + word(words.rarities, "Currency").foreign + "\n" +
                           shipped_name(code, "Greater Chaos Orb", "ITEM") + "\n--------\n" +
                           word(words.keys, "Stack Size: ").foreign + "7/20\n";
  const ToolRun twin = read_without_names(
      "Item Class: Stackable Currency\nRarity: Currency\nGreater Chaos Orb\n--------\nStack Size: 7/20\n");
  ASSERT_EQ(twin.status, 0) << twin.out;
  ASSERT_EQ(twin.json["item"]["name"], "Greater Chaos Orb") << twin.out;

  const ToolRun run = read(copy, kShipped);
  ASSERT_EQ(run.status, 0) << copy << run.out;
  EXPECT_EQ(run.json["language"], code);
  for (const char* field : {"rarity", "class", "name", "stack_size"}) {
    EXPECT_EQ(run.json["item"][field], twin.json["item"][field]) << field << "\n" << copy << run.out;
  }
}

INSTANTIATE_TEST_SUITE_P(ClientLanguages, EveryLanguage,
                         ::testing::Values("cmn-Hant", "de", "es", "fr", "ja", "ko", "pt", "ru", "th"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace brindlet
