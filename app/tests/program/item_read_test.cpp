// The item-read tool run as a process: item copies on standard input, the
// trade site's data folder on the command line, one JSON object out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/json.h"
#include "item/item.h"
#include "support/item_copies.h"
#include "support/item_read_run.h"
#include "support/test_data.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;

// Data folder for runs that name no other. The tool reads en/stats.json below the folder it is
// given, so a replacement folder needs that file at that place too.
const fs::path kTrade = fs::path(BRINDLET_TEST_DATA) / "trade2";

using testing::Folder;
using testing::item_read;
using testing::read_whole;
using testing::ToolRun;

// Runs the tool once with the copy on standard input. A copy that should read well can be paired
// with another data folder to change the languages on offer.
ToolRun read_copy(const std::string& copy, const fs::path& data = kTrade) {
  return item_read({"--data", data.string()}, copy);
}

// The printed object has exactly the four keys, in their order, on one line.
void expect_shape(const ToolRun& run) {
  // The ASSERT lines end this helper and not the test that called it, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE before they index into the object.
  ASSERT_TRUE(run.json.is_object()) << run.out;
  ASSERT_EQ(run.json.size(), 4u) << run.out;
  EXPECT_TRUE(run.json["matches"].is_array()) << run.out;
  // The order of the keys is checked on the raw output, since lookups in the parsed object do not
  // show it.
  EXPECT_EQ(run.out.rfind("{\"language\":", 0), 0u) << run.out;
  const auto item_at = run.out.find(",\"item\":");
  // Searched from the end, so that text inside the item object, which comes earlier, is not taken
  // for the outer key. The item key is searched from the front for the same reason.
  const auto matches_at = run.out.rfind(",\"matches\":[");
  const auto error_at = run.out.rfind(",\"error\":");
  // npos is the largest size_t, so a missing item or matches key already fails its "less than". A
  // missing error key would pass as the largest position, hence the separate comparison with npos.
  EXPECT_TRUE(item_at < matches_at && matches_at < error_at && error_at != std::string::npos) << run.out;
  // The first line feed is also the last character, so the output is one line that is properly
  // ended.
  EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
}

// The stat ids in the order of the matches. A stat that is no string becomes "", which keeps the
// indexes equal to those of the matches and lets tests spot an unmatched line by its empty entry.
std::vector<std::string> stats_of(const ToolRun& run) {
  std::vector<std::string> out;
  for (const auto& m : run.json["matches"]) out.push_back(m["stat"].is_string() ? m["stat"].get<std::string>() : "");
  return out;
}

// ---------------------------------------------------------------------------
// English copies.

TEST(ItemRead, EnglishRareWithEveryLineMatched) {
  BRINDLET_NEEDS_SHARED_DATA();
  ToolRun run = read_copy(testing::kRareBodyArmour);
  ASSERT_NO_FATAL_FAILURE(expect_shape(run));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.json["language"], "en");
  EXPECT_TRUE(run.json["error"].is_null()) << run.out;

  // The item reads back, and is the library's reading of the same copy.
  auto item = read_item(run.json["item"]);
  ASSERT_TRUE(item) << item.error();
  auto expected = parse_item_text(testing::kRareBodyArmour);
  ASSERT_TRUE(expected);
  // Compares the item after a round trip through JSON with a direct parse. The next check is
  // stricter: the raw output must hold the library's JSON text of the item byte for byte, directly
  // between the item and matches keys.
  EXPECT_EQ(*item, *expected);
  EXPECT_NE(run.out.find("\"item\":" + item_json_text(*expected) + ",\"matches\":"), std::string::npos) << run.out;

  // The texts are the modifier lines in the order of the copy, with the implicit line first. The
  // stat checks below rely on that order.
  std::vector<std::string> texts;
  for (const auto& m : run.json["matches"]) texts.push_back(m["text"].get<std::string>());
  EXPECT_EQ(texts, (std::vector<std::string>{"+1 to Level of all Corrupted Skill Gems",
                                             "71% increased Armour, Evasion and Energy Shield", "+83 to maximum Life",
                                             "25% reduced Attribute Requirements", "+23% to Cold Resistance",
                                             "+249 to Stun Threshold", "115 to 154 Physical Thorns damage"}));
  auto stats = stats_of(run);
  ASSERT_EQ(stats.size(), 7u);
  for (const auto& s : stats) EXPECT_FALSE(s.empty()) << run.out;
  // The first line is the implicit one and is held to its group only, while the next two are held
  // to full ids. The loop after them therefore starts at index 1.
  EXPECT_EQ(stats[0].rfind("implicit.", 0), 0u);
  EXPECT_EQ(stats[1], "explicit.stat_3523867985");
  EXPECT_EQ(stats[2], "explicit.stat_3299347043");
  for (std::size_t i = 1; i < stats.size(); ++i) EXPECT_EQ(stats[i].rfind("explicit.", 0), 0u) << stats[i];
}

// A stat written over two lines gives both lines its id; a line no stat
// fits has a null stat and still leaves the copy read.
TEST(ItemRead, SpansAndUnmatchedLines) {
  BRINDLET_NEEDS_SHARED_DATA();
  ToolRun run = read_copy(
      "Item Class: Wands\nRarity: Rare\nGale Song\nAcrid Wand\n--------\nItem Level: 80\n--------\n"
      "Spells fire 4 additional Projectiles\nSpells fire Projectiles in a circle\n"
      "Grants a wish to the holder\n+83 to maximum Life\n");
  ASSERT_NO_FATAL_FAILURE(expect_shape(run));
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.json["error"].is_null());
  // Four modifier lines give four matches: the stat written over two lines is not folded into one
  // entry. The ASSERT also keeps the indexes 0 to 3 used below in range.
  ASSERT_EQ(run.json["matches"].size(), 4u) << run.out;
  EXPECT_EQ(run.json["matches"][2]["text"], "Grants a wish to the holder");
  auto stats = stats_of(run);
  EXPECT_EQ(stats[0], "explicit.stat_1013492127");
  EXPECT_EQ(stats[1], "explicit.stat_1013492127");
  EXPECT_EQ(stats[2], "");
  // stats_of gives "" for anything that is no string, so the null itself has to be checked on the
  // JSON.
  EXPECT_TRUE(run.json["matches"][2]["stat"].is_null());
  EXPECT_EQ(stats[3], "explicit.stat_3299347043");
}

// A section of hundreds of modifier lines: every line gets the stat it has
// in the short copy, and the tool's work grows with the lines.
TEST(ItemRead, LongSectionMatchesLikeItsShortPattern) {
  BRINDLET_NEEDS_SHARED_DATA();
  const std::string head =
      "Item Class: Wands\nRarity: Rare\nGale Song\nAcrid Wand\n--------\nItem Level: 80\n--------\n";
  // One stat on a single line, one over two lines and one line without a stat. Repeated, the
  // unmatched line is followed by the first line of the next round, so a match that leaks from one
  // round into the next would shift the ids.
  const std::string pattern =
      "+5 to maximum Life\nSpells fire 4 additional Projectiles\nSpells fire Projectiles in a circle\n"
      "Grants a wish to the holder\n";
  ToolRun short_run = read_copy(head + pattern);
  ASSERT_EQ(short_run.status, 0) << short_run.out;
  const auto short_stats = stats_of(short_run);
  // Fixes the short result at four entries. The loop at the end divides by this size and would be
  // meaningless with a wrong pattern.
  ASSERT_EQ(short_stats, (std::vector<std::string>{"explicit.stat_3299347043", "explicit.stat_1013492127",
                                                   "explicit.stat_1013492127", ""}));

  // 150 rounds of 4 lines make a section of 600 modifier lines.
  constexpr std::size_t kRepeats = 150;
  std::string copy = head;
  for (std::size_t r = 0; r < kRepeats; ++r) copy += pattern;
  ToolRun run = read_copy(copy);
  ASSERT_NO_FATAL_FAILURE(expect_shape(run));
  ASSERT_EQ(run.status, 0);
  const auto stats = stats_of(run);
  ASSERT_EQ(stats.size(), kRepeats * short_stats.size());
  // Index 6, for example, is the third line of the second round: 6 % 4 = 2, the second half of the
  // two-line stat. ASSERT stops at the first wrong line instead of reporting hundreds.
  for (std::size_t i = 0; i < stats.size(); ++i) ASSERT_EQ(stats[i], short_stats[i % short_stats.size()]) << i;
}

TEST(ItemRead, TextsThatAreNoItem) {
  BRINDLET_NEEDS_SHARED_DATA();
  std::string oversized = testing::kRareBodyArmour;
  // Pads with line feeds to exactly one byte over the bound, so the size is what sets this text
  // apart from the copy that reads well. The subtraction is unsigned and needs the original copy
  // to be no longer than the bound plus one.
  oversized.append(kMostItemTextBytes + 1 - oversized.size(), '\n');
  struct Case {
    const char* what;
    std::string text;
    Json language;
  };
  // A lone rarity line is enough to settle the language, even though the text is then refused;
  // without one the language is null. The arbitrary bytes are given with their length, 3 + 8
  // dashes + 1 + 1 = 13, because the leading zero byte would otherwise end the string at once.
  const Case cases[] = {
      {"a real copy padded past the size bound", oversized, "en"},
      {"plain words", "hello there\nnot an item\n", nullptr},
      {"nothing", "", nullptr},
      {"arbitrary bytes", std::string("\x00\xFF\xFE--------\n\x80", 13), nullptr},
      {"a rarity line and nothing after it", "Rarity: Rare\n", "en"},
      {"a German rarity line and nothing after it", "Seltenheit: Selten\n", "de"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ToolRun run = read_copy(c.text);
    ASSERT_NO_FATAL_FAILURE(expect_shape(run));
    // A refused text still prints the whole object: status 1, a null item, an empty list of
    // matches and the reason in error.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.json["language"], c.language);
    EXPECT_TRUE(run.json["item"].is_null());
    EXPECT_TRUE(run.json["matches"].empty());
    ASSERT_TRUE(run.json["error"].is_string());
    EXPECT_EQ(run.json["error"].get<std::string>().rfind("not an item text", 0), 0u) << run.out;
  }
}

// ---------------------------------------------------------------------------
// Command lines and data folders.

TEST(ItemRead, BadCommandLinesAndDataFolders) {
  BRINDLET_NEEDS_SHARED_DATA();
  // Three folders that fail in different ways: JSON cut off in the middle, German stats without
  // the English ones, and a stats.json that is itself a folder because a file is written below it.
  Folder broken;
  broken.write("en/stats.json", "{\"result\": [");
  Folder no_english;
  no_english.write("de/stats.json", "{\"result\": []}");
  Folder folder_as_file;
  folder_as_file.write("en/stats.json/x", "");

  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string error_start;
  };
  // The expected texts are beginnings, so the system's own wording after "cannot read PATH: " is
  // left free. A path that cannot be read is reported with "cannot read", while a file that is no
  // JSON starts with its path.
  const Case cases[] = {
      {"no arguments", {}, "missing --data DIR"},
      {"--data without a folder", {"--data"}, "--data needs a folder"},
      {"--data with an empty folder name", {"--data", ""}, "--data needs a folder"},
      {"an unknown argument", {"--data", kTrade.string(), "--fast"}, "unknown argument: --fast"},
      {"a folder that does not exist",
       {"--data", "/nonexistent/brindlet"},
       "cannot read /nonexistent/brindlet/en/stats.json: "},
      {"no English stats", {"--data", no_english.path().string()}, "cannot read " + no_english.path().string()},
      {"English stats that are no JSON",
       {"--data", broken.path().string()},
       (broken.path() / "en/stats.json").string()},
      {"a folder where the stats belong",
       {"--data", folder_as_file.path().string()},
       "cannot read " + (folder_as_file.path() / "en/stats.json").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The copy is one that reads well, so the failure has to come from the arguments or the
    // folder.
    ToolRun run = item_read(c.args, testing::kRareBodyArmour);
    ASSERT_NO_FATAL_FAILURE(expect_shape(run));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.json["item"].is_null());
    EXPECT_TRUE(run.json["matches"].empty());
    ASSERT_TRUE(run.json["error"].is_string()) << run.out;
    EXPECT_EQ(run.json["error"].get<std::string>().rfind(c.error_start, 0), 0u) << run.out;
  }
}

// ---------------------------------------------------------------------------
// German copies: with the trade site's German data in DIR/de/, and without.

const char* const kGermanWaystone =
    "Gegenstandsklasse: Wegsteine\nSeltenheit: Selten\nRiss-Straße\nWegstein (Level 16)\n--------\n"
    "Wegsteinlevel: 16\nWiederbelebungen verfügbar: 0 (augmented)\n--------\nGegenstandsstufe: 82\n--------\n"
    "Gebiet enthält 12 zusätzliche Gruppen von Faridun-Monstern\nMonster haben 40% erhöhte Treffgenauigkeit\n"
    "Monster haben Rüstung\nMonster haben 125% erhöhten Einfrierungsaufbau\n"
    "Monster verursachen 125% erhöhte Magnitude von Entflammbarkeit\n--------\nVerderbt\n";

// Line for line the English form of the waystone above. The test compares the matches of both as
// whole lists, so the modifier lines must keep the same order and numbers in both texts.
const char* const kEnglishWaystone =
    "Item Class: Waystones\nRarity: Rare\nRift Road\nWaystone (Tier 16)\n--------\nWaystone Tier: 16\n"
    "Revives Available: 0 (augmented)\n--------\nItem Level: 82\n--------\n"
    "Area contains 12 additional packs of Faridun Monsters\nMonsters have 40% increased Accuracy Rating\n"
    "Monsters are Armoured\nMonsters have 125% increased Freeze Buildup\n"
    "Monsters inflict 125% increased Flammability Magnitude\n--------\nCorrupted\n";

// Its three modifier lines are also counted by the test without German data; adding or removing
// one changes the number expected there.
const char* const kGermanBelt =
    "Gegenstandsklasse: Gürtel\nSeltenheit: Selten\nSieges-Schnalle\nLeinengürtel\n--------\n"
    "Gegenstandsstufe: 81\n--------\n+92 zu maximalem Leben\nFügt 20 bis 36 physischen Schaden hinzu\n"
    "Monster haben 40% erhöhte Treffgenauigkeit\n";

const char* const kEnglishBelt =
    "Item Class: Belts\nRarity: Rare\nVictory Buckle\nLinen Belt\n--------\nItem Level: 81\n--------\n"
    "+92 to maximum Life\nAdds 20 to 36 Physical Damage\nMonsters have 40% increased Accuracy Rating\n";

// A data folder of the English and German trade data.
class GermanData : public ::testing::Test {
 protected:
  void SetUp() override {
    BRINDLET_NEEDS_SHARED_DATA();
    const fs::path german = kTrade / "xiletrade/de-DE";
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so the links below are
    // made only when the German stats are there.
    if (!fs::exists(german / "FiltersTwo.json")) GTEST_SKIP() << "no German trade data in " << german;
    data_.link("en/stats.json", kTrade / "en/stats.json");
    data_.link("en/static.json", kTrade / "en/static.json");
    // The German files have other names in the test data; the links put them under the names the
    // tool looks for in de/.
    data_.link("de/stats.json", german / "FiltersTwo.json");
    data_.link("de/static.json", german / "CurrencyTwo.json");
  }
  Folder data_;
};

TEST_F(GermanData, CopiesMatchTheStatsOfTheirEnglishTwins) {
  struct Case {
    const char* what;
    const char* german;
    const char* english;
  };
  // The German copy runs against the folder with both languages and its twin against the plain
  // trade folder, so the twin's result serves as the expected value.
  for (const auto& c : {Case{"waystone", kGermanWaystone, kEnglishWaystone}, Case{"belt", kGermanBelt, kEnglishBelt}}) {
    SCOPED_TRACE(c.what);
    ToolRun run = read_copy(c.german, data_.path());
    ASSERT_NO_FATAL_FAILURE(expect_shape(run));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.json["language"], "de");
    EXPECT_TRUE(run.json["error"].is_null()) << run.out;
    ToolRun twin = read_copy(c.english);
    ASSERT_EQ(twin.status, 0) << twin.out;
    auto stats = stats_of(run);
    EXPECT_EQ(stats, stats_of(twin)) << run.out;
    // Two runs that matched nothing would also be equal, so the ids must not be empty either.
    for (const auto& s : stats) EXPECT_FALSE(s.empty()) << run.out;
    // Whole entries are compared, text included: the German modifier lines come out in their
    // English wording.
    EXPECT_EQ(run.json["matches"], twin.json["matches"]);
    auto item = read_item(run.json["item"]);
    ASSERT_TRUE(item) << item.error();
    EXPECT_EQ(item->item_level, twin.json["item"]["item_level"]);
    // Compares pointers, which works because the case holds the very constant named here. The base
    // line is translated, from "Wegstein (Level 16)" to "Waystone (Tier 16)", while the rare name
    // stays as copied.
    if (c.german == kGermanWaystone) {
      // Base and class come from the static data's waystone names.
      EXPECT_EQ(item->item_class, "Waystones");
      EXPECT_EQ(item->name, "Riss-Straße");
      EXPECT_EQ(item->base_line, "Waystone (Tier 16)");
      EXPECT_TRUE(item->corrupted);
    }
  }
}

TEST_F(GermanData, UnreadableGermanStatsAreAnError) {
  Folder bad;
  bad.link("en/stats.json", kTrade / "en/stats.json");
  // German stats that are present but no JSON stop the reading, unlike a missing de/ folder, with
  // which the copy is still read. The language is reported all the same, as it comes from the
  // copy.
  bad.write("de/stats.json", "not json");
  ToolRun run = read_copy(kGermanBelt, bad.path());
  ASSERT_NO_FATAL_FAILURE(expect_shape(run));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.json["language"], "de");
  EXPECT_TRUE(run.json["item"].is_null());
  ASSERT_TRUE(run.json["error"].is_string());
  const std::string error = run.json["error"].get<std::string>();
  EXPECT_EQ(error.rfind("cannot use the trade data of " + (bad.path() / "de").string() + ": foreign stats: ", 0), 0u)
      << run.out;
}

// Without DIR/de/ the fixed words are still translated; the modifier lines
// stay as copied and match nothing.
TEST(ItemRead, GermanCopyWithoutGermanData) {
  BRINDLET_NEEDS_SHARED_DATA();
  Folder english_only;
  english_only.link("en/stats.json", kTrade / "en/stats.json");
  ToolRun run = read_copy(kGermanBelt, english_only.path());
  ASSERT_NO_FATAL_FAILURE(expect_shape(run));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.json["language"], "de");
  EXPECT_TRUE(run.json["error"].is_null());
  auto item = read_item(run.json["item"]);
  ASSERT_TRUE(item) << item.error();
  EXPECT_EQ(item->item_level, 81u);
  // "Seltenheit: Selten" is among the fixed words and needs no trade data, and the same goes for
  // the item level of 81.
  EXPECT_EQ(item->rarity, Rarity::rare);
  ASSERT_EQ(run.json["matches"].size(), 3u) << run.out;
  EXPECT_EQ(run.json["matches"][0]["text"], "+92 zu maximalem Leben");
  for (const auto& m : run.json["matches"]) EXPECT_TRUE(m["stat"].is_null()) << run.out;
}

}  // namespace
}  // namespace brindlet
