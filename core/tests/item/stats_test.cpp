/*
 * Checks the path from an item's modifier lines to trade stat ids: JSON rows become an index,
 * numbers are cut out of each line, the item class chooses between candidates for the same text,
 * and spans of lines are matched against the index. Foreign lines take one step more, being turned
 * into English before the same matcher sees them. Small indexes written in the tests pin down
 * order and tie rules, while the real English index confirms actual ids. That index is built on
 * first use and shared by the tests that need it, so expected ids and counts rest on the data
 * files as well as on the code.
 */
#include "item/stats.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "base/json.h"
#include "base/unicode_text.h"
#include "support/test_data.h"

namespace brindlet {
namespace {

// Has no slash at its end, so the paths appended to it below start with one.
const std::string kData = BRINDLET_TEST_DATA;

using testing::read_file;

// The result is dereferenced at once, so the name must be a spelling that enum_from_name knows.
ModKind kind(std::string_view name) { return *enum_from_name<ModKind>(name); }

// The static makes the large file be read and parsed once per process, however many tests call
// this. A failed build is reported through EXPECT, since ASSERT cannot be used in a function that
// returns a value, and leaves an empty index. Later tests then fail on their own look-ups instead
// of reading an error as a result.
const StatIndex& english_index() {
  static const StatIndex index = [] {
    auto built = build_stat_index(read_file(kData + "/trade2/en/stats.json"));
    EXPECT_TRUE(built.ok()) << built.error();
    return built.ok() ? std::move(*built) : StatIndex{};
  }();
  return index;
}

// Takes the text of a JSON array of rows and wraps it in a single group, the shape the reader
// expects. Rows keep their order, which several tests rely on for the order of ids.
StatIndex small_index(const std::string& rows_json) {
  auto built = build_stat_index(R"J({"result":[{"id":"g","entries":)J" + rows_json + "}]}");
  EXPECT_TRUE(built.ok()) << built.error();
  return built.ok() ? std::move(*built) : StatIndex{};
}

// Builds a modifier without going through the item parser, setting just kind, lines and increase.
// Leaving increase out means the numbers count as written; 20 turns a rolled 25 into 30.
ItemMod mod_of(std::vector<std::string> lines, std::string_view kind_name = "explicit",
               std::optional<std::uint32_t> increase = std::nullopt) {
  ItemMod mod;
  mod.kind = kind(kind_name);
  mod.lines = std::move(lines);
  mod.increase = increase;
  return mod;
}

using Ids = std::vector<std::string>;

// --- the index ------------------------------------------------------------

TEST(StatIndex, SameTextTwiceGivesOneEntryWithBothIdsInRowOrder) {
  // Rows merge on kind and text together: the two explicit rows become one entry, with the second
  // id in `also`, while the implicit row with the same text stays an entry of its own.
  StatIndex index = small_index(R"J([
    {"id":"explicit.stat_1","text":"# to Spirit"},
    {"id":"explicit.stat_2","text":"# to Spirit"},
    {"id":"implicit.stat_1","text":"# to Spirit"}])J");
  ASSERT_EQ(index.entries.size(), 2u);
  EXPECT_EQ(index.entries[0], (StatEntry{"explicit.stat_1", {"explicit.stat_2"}, "# to Spirit", kind("explicit")}));
  EXPECT_EQ(index.entries[1], (StatEntry{"implicit.stat_1", {}, "# to Spirit", kind("implicit")}));
  // The second argument chooses the map: false looks up the text as written, true looks under the
  // loose, lower-cased key.
  const auto* explicit_list = index.lookup(kind("explicit"), false, "# to Spirit");
  ASSERT_NE(explicit_list, nullptr);
  EXPECT_EQ(*explicit_list,
            (std::vector<StatCandidate>{{"explicit.stat_1", std::nullopt}, {"explicit.stat_2", std::nullopt}}));
  const auto* implicit_list = index.lookup(kind("implicit"), false, "# to Spirit");
  ASSERT_NE(implicit_list, nullptr);
  EXPECT_EQ(implicit_list->size(), 1u);
  // A text that is known only under other kinds gives a null pointer, not an empty list, so
  // callers must check before they read.
  EXPECT_EQ(index.lookup(kind("crafted"), false, "# to Spirit"), nullptr);
}

TEST(StatIndex, GroupSuffixesAreCutOffAndKept) {
  // The last row repeats the first exactly, to show that entries and look-up lists treat a repeat
  // differently.
  StatIndex index = small_index(R"J([
    {"id":"explicit.a","text":"# to Armour (Local)"},
    {"id":"explicit.b","text":"# to Armour"},
    {"id":"explicit.c","text":"#% increased Damage (Global)"},
    {"id":"explicit.d","text":"# to Level (Jewellery)"},
    {"id":"explicit.e","text":"Some text (Unknown)"},
    {"id":"explicit.a","text":"# to Armour (Local)"}])J");
  // The entry keeps the full text with its suffix; only the look-up key loses it. The repeated id
  // still lands in `also`, even though it equals the entry's own id.
  EXPECT_EQ(index.entries[0].text, "# to Armour (Local)");
  EXPECT_EQ(index.entries[0].also, Ids{"explicit.a"});
  const auto* armour = index.lookup(kind("explicit"), false, "# to Armour");
  ASSERT_NE(armour, nullptr);
  // The repeated (id, group) pair is filed once.
  EXPECT_EQ(*armour, (std::vector<StatCandidate>{{"explicit.a", "Local"}, {"explicit.b", std::nullopt}}));
  // "(Global)" is cut from the key like the other suffixes but leaves no group behind, so this
  // stat ranks as a plain one.
  const auto* global = index.lookup(kind("explicit"), false, "#% increased Damage");
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(*global, (std::vector<StatCandidate>{{"explicit.c", std::nullopt}}));
  const auto* jewellery = index.lookup(kind("explicit"), false, "# to Level");
  ASSERT_NE(jewellery, nullptr);
  EXPECT_EQ(jewellery->front().group, "Jewellery");
  // A suffix that is not a known group remains part of the text, so the row is found only with the
  // brackets included.
  EXPECT_NE(index.lookup(kind("explicit"), false, "Some text (Unknown)"), nullptr);
}

TEST(StatIndex, RowsOfUnknownKindsAreLeftOut) {
  // The kind comes from the part of the id before the dot. "veiled" names no kind here and "nodot"
  // has no dot at all, so both rows drop out without making the build fail.
  StatIndex index = small_index(R"J([
    {"id":"veiled.stat_1","text":"# to Strength"},
    {"id":"nodot","text":"# to Dexterity"},
    {"id":"explicit.stat_9","text":"# to Intelligence"}])J");
  ASSERT_EQ(index.entries.size(), 1u);
  EXPECT_EQ(index.entries[0].id, "explicit.stat_9");
  // Goes through every kind and both maps, so that a dropped row cannot turn up filed under some
  // other kind. The loose look-up needs the lower-cased form to be a real test.
  for (std::size_t k = 0; k < kModKindCount; ++k) {
    auto kd = static_cast<ModKind>(k);
    EXPECT_EQ(index.lookup(kd, false, "# to Strength"), nullptr);
    EXPECT_EQ(index.lookup(kd, true, "# to strength"), nullptr);
    EXPECT_EQ(index.lookup(kd, false, "# to Dexterity"), nullptr);
  }
}

TEST(StatIndex, KindOfAnId) {
  // Only the text before the first dot counts, so "sanctum.x.y" is still sanctum. An unknown
  // prefix, a kind name with no dot after it and an empty prefix all give nullopt.
  EXPECT_EQ(stat_id_kind("explicit.stat_1"), ModKind::explicit_);
  EXPECT_EQ(stat_id_kind("pseudo.pseudo_total_life"), ModKind::pseudo);
  EXPECT_EQ(stat_id_kind("sanctum.x.y"), ModKind::sanctum);
  EXPECT_EQ(stat_id_kind("augment.stat_1"), std::nullopt);
  EXPECT_EQ(stat_id_kind("explicit"), std::nullopt);
  EXPECT_EQ(stat_id_kind(".stat_1"), std::nullopt);
}

TEST(StatIndex, LookupAndLooseKeys) {
  struct Case {
    std::string_view in, lookup, loose;
  };
  // The look-up form drops the plus before "#", trims the ends and folds each run of white space,
  // including tab, line break and no-break space, into one space. The loose form also lowers the
  // case, beyond ASCII too, and cuts a plural "s": "Attacks" becomes "attack", but "less" and
  // "has" keep theirs.
  for (const Case& c : std::initializer_list<Case>{
           {"+#% to Fire Resistance", "#% to Fire Resistance", "#% to fire resistance"},
           {"  #   to\tmaximum\nLife ", "# to maximum Life", "# to maximum life"},
           {"Adds # to # Fire Damage to Attacks", "Adds # to # Fire Damage to Attacks",
            "add # to # fire damage to attack"},
           {"#% less Damage taken", "#% less Damage taken", "#% less damage taken"},
           {"Gains # Charges", "Gains # Charges", "gain # charge"},
           {"Has 1 Socket", "Has 1 Socket", "has 1 socket"},
           {"Ätzende Schläge\u00a0verursachen", "Ätzende Schläge verursachen", "ätzende schläge verursachen"},
       }) {
    // The loose key is made from the look-up text, not from the raw input, so both steps must run
    // in this order.
    EXPECT_EQ(stat_lookup_text(c.in), c.lookup) << c.in;
    EXPECT_EQ(loose_stat_key(stat_lookup_text(c.in)), c.loose) << c.in;
  }
}

TEST(StatIndex, ReadsEveryRealStatsFileOfTheSiteShape) {
  BRINDLET_NEEDS_SHARED_DATA();
  const StatIndex& en = english_index();
  // A lower bound rather than an exact count, so the data file can gain rows without breaking the
  // test.
  EXPECT_GT(en.entries.size(), 7000u);
  const auto* life = en.lookup(kind("explicit"), false, "# to maximum Life");
  ASSERT_NE(life, nullptr);
  EXPECT_EQ(life->front().id, "explicit.stat_3299347043");
  // The bare "result" lists of some copies read like the full form.
  for (const char* path : {"/trade2/pt/stats.json", "/trade2/ko/stats.json", "/trade2/history/en-stats-2024-12-13.json",
                           "/trade2/zh-Hans/stats.result-array.json", "/trade2/ko/2026/stats.result-array.json"}) {
    auto built = build_stat_index(read_file(kData + path));
    ASSERT_TRUE(built.ok()) << path << ": " << built.error();
    EXPECT_GT(built->entries.size(), 500u) << path;
  }
}

TEST(StatIndex, UnreadableTextsGiveTheReadersError) {
  struct Case {
    std::string text;
    std::string error_part;
  };
  // Two cases share one file: as read, it is refused for its byte-order mark, and with those three
  // bytes cut off the reader gets far enough to miss `id`. A repeated key in a group is refused as
  // well, rather than one of the two values being taken.
  std::vector<Case> cases{
      {"[5]", "expected"},
      {read_file(kData + "/trade2/xiletrade/de-DE/FiltersTwo.json"), "byte-order mark"},
      {read_file(kData + "/trade2/xiletrade/de-DE/FiltersTwo.json").substr(3), "missing field `id`"},
      {R"J({"result":[{"id":"g","entries":[{"id":"explicit.a"}]}]})J", "missing field `text`"},
      {R"J({"result":[{"id":"g","id":"h","entries":[]}]})J", "duplicate key `id`"},
      {R"J({"result":[]} x)J", ""},
      {R"J({"result":[{"id":"g","entries":[{"id":5,"text":"t"}]}]})J", "expected a string"},
  };
  for (const auto& c : cases) {
    auto built = build_stat_index(c.text);
    // Some of these texts are whole files, so the failure message shows only the first 80 bytes.
    ASSERT_FALSE(built.ok()) << c.text.substr(0, 80);
    EXPECT_NE(built.error().find(c.error_part), std::string::npos) << built.error();
  }
}

TEST(StatIndex, BaseTypeInName) {
  BRINDLET_NEEDS_SHARED_DATA();
  // `all` serves names that are a base type as a whole, `words` serves bases found inside a longer
  // name. "Chaos Orb" is left out of `words`, yet it is found below because the full name equals
  // it. `most_words` must cover the longest entry in `words`; at 1, "Sapphire Ring" would never be
  // tried.
  BaseNames names;
  names.all = {"Sapphire Ring", "Ring", "Chaos Orb", "Oak Shield", "Shield", "Iron Ring", "Gold Ring"};
  names.words = {"Sapphire Ring", "Ring", "Oak Shield", "Shield", "Iron Ring", "Gold Ring"};
  names.most_words = 2;
  EXPECT_EQ(base_type_in_name(names, "Chaos Orb"), "Chaos Orb");
  // "Ring" would fit as well; the longer base wins.
  EXPECT_EQ(base_type_in_name(names, "Glowing Sapphire Ring of the Whelpling"), "Sapphire Ring");
  // Two bases of equal length: the later one.
  EXPECT_EQ(base_type_in_name(names, "Iron Ring Gold Ring"), "Gold Ring");
  EXPECT_EQ(base_type_in_name(names, "x Gold Ring Iron Ring y"), "Iron Ring");
  // Length goes before position, and it is not counted in words: both bases have two, but
  // "Sapphire Ring" has 13 characters against 9, so it wins although "Iron Ring" comes later.
  EXPECT_EQ(base_type_in_name(names, "Sapphire Ring Iron Ring"), "Sapphire Ring");
  EXPECT_EQ(base_type_in_name(names, "Keen Oak Shield of Haste"), "Oak Shield");
  EXPECT_EQ(base_type_in_name(names, "Nothing here"), std::nullopt);
  EXPECT_EQ(base_type_in_name(BaseNames{}, "Ring"), std::nullopt);
  // Runs longer than the longest name are not tried, so a huge line is cheap.
  std::string huge;
  // With `most_words` at 2 the work is about two look-ups per word, some 40,000 here; trying runs
  // of every length would mean around 200 million.
  for (int i = 0; i < 20000; ++i) huge += "Gleaming ";
  EXPECT_EQ(base_type_in_name(names, huge + "Oak Shield of Haste"), "Oak Shield");

  auto real = read_base_names(read_file(kData + "/trade2/en/items.json"));
  ASSERT_TRUE(real.ok()) << real.error();
  // The real lists must show the same split as the hand-made ones: "Chaos Orb" counts as a full
  // name but is not searched for inside names.
  EXPECT_TRUE(real->all.contains("Chaos Orb"));
  EXPECT_FALSE(real->words.contains("Chaos Orb"));
  EXPECT_EQ(base_type_in_name(*real, "Shimmering Sapphire Ring of the Lynx"), "Sapphire Ring");
  EXPECT_EQ(base_type_in_name(*real, "Chaos Orb"), "Chaos Orb");
  EXPECT_EQ(base_type_in_name(*real, huge + "Sapphire Ring"), "Sapphire Ring");
}

// --- numbers ----------------------------------------------------------------

TEST(StatValues, CutsNumbersRangesAndParts) {
  // `parts` is the text around the numbers, so it always holds one item more than `numbers`, with
  // empty strings where a number starts or ends the line. Each number carries its value text, the
  // text as written with its range, and the parsed range if there is one.
  struct Case {
    std::string_view text;
    std::vector<std::string> parts;
    std::vector<StatNumber> numbers;
  };
  using R = std::pair<double, double>;
  // A sign belongs to a number only when it does not directly follow another one: "1-2" and "5+5"
  // give unsigned numbers with the sign left in the parts. Inside a range "-20--10" the first
  // hyphen after a number separates and the next is a sign. Brackets that hold no range stay as
  // text, but "(...)" and "()" vanish, leaving the spaces on both sides of them. A dot with no
  // digit after it is not part of the number.
  for (const Case& c : std::initializer_list<Case>{
           {"No numbers here", {"No numbers here"}, {}},
           {"+25(20-30)% to Fire Resistance", {"", "% to Fire Resistance"}, {{"+25", "+25(20-30)", R{20, 30}}}},
           {"Adds 1-2 Fire damage", {"Adds ", "-", " Fire damage"}, {{"1", "1", {}}, {"2", "2", {}}}},
           {"-20(-20--10)% to Cold", {"", "% to Cold"}, {{"-20", "-20(-20--10)", R{-20, -10}}}},
           {"1.5(1.2-1.8) per second", {"", " per second"}, {{"1.5", "1.5(1.2-1.8)", R{1.2, 1.8}}}},
           {"10(a-b) and 3.", {"", "(a-b) and ", "."}, {{"10", "10", {}}, {"3", "3", {}}}},
           {"Level 20 (...) Gem ()", {"Level ", "  Gem "}, {{"20", "20", {}}}},
           {"T2x", {"T", "x"}, {{"2", "2", {}}}},
           {"5+5", {"", "+", ""}, {{"5", "5", {}}, {"5", "5", {}}}},
       }) {
    StatValues v = stat_values(c.text);
    EXPECT_EQ(v.parts, c.parts) << c.text;
    EXPECT_EQ(v.numbers, c.numbers) << c.text;
  }
}

TEST(StatValues, RebuildScaleAndTemplates) {
  // The range is dropped in each case. With scaling on, 25 plus 20 percent gives 30 and the plus
  // sign is kept, while a last argument of 1 leaves this line's only number as rolled. Results are
  // held to two decimals: 0.5 * 1.25 is 0.625, written as 0.62.
  EXPECT_EQ(rebuild_stat_line("+25(20-30)% to Fire Resistance", false, 0, 0), "+25% to Fire Resistance");
  EXPECT_EQ(rebuild_stat_line("+25(20-30)% to Fire Resistance", true, 20, 0), "+30% to Fire Resistance");
  EXPECT_EQ(rebuild_stat_line("+25(20-30)% to Fire Resistance", true, 20, 1), "+25% to Fire Resistance");
  EXPECT_EQ(rebuild_stat_line("-10% to Cold", true, 50, 0), "-15% to Cold");
  EXPECT_EQ(rebuild_stat_line("0.5 per second", true, 25, 0), "0.62 per second");

  // The increase reaches the bounds as well as the value: 20 to 30 becomes 24 to 36 at 20 percent.
  // Since all results are whole, `decimal` stays false.
  ScaledNumber s = scaled_number(StatNumber{"+25", "+25(20-30)", std::make_pair(20.0, 30.0)}, true, 20);
  EXPECT_EQ(s.value, 30);
  EXPECT_EQ(s.low, 24);
  EXPECT_EQ(s.high, 36);
  EXPECT_TRUE(s.has_range);
  EXPECT_FALSE(s.decimal);
  // Text that is not a number gives 0 rather than an error or NaN.
  EXPECT_EQ(scaled_number(StatNumber{"x", "x", {}}, false, 0).value, 0);

  // The waystone rows: text with numbers as written, key with "#".
  EXPECT_EQ(stat_template("Area has 30(25-35)% increased Magic Monsters", false),
            "Area has 30% increased Magic Monsters");
  EXPECT_EQ(stat_template("Area has 30(25-35)% increased Magic Monsters", true),
            "Area has #% increased Magic Monsters");
  // In key form the plus goes with the number, so the result agrees with the look-up texts, which
  // have no plus before "#".
  EXPECT_EQ(stat_template("+2 to Level of all Minion Skills", true), "# to Level of all Minion Skills");
  EXPECT_EQ(stat_template("Monsters deal 20(15-25)% of Damage as Extra Fire (...)", true),
            "Monsters deal #% of Damage as Extra Fire ");

  // The mean is taken after scaling: 10 and 20 become 15 and 30 at 50 percent, so 22.5. The key is
  // lower case but keeps its plurals ("adds"), so it is not interchangeable with loose_stat_key,
  // which would give "add".
  StatLineKey k = stat_line_key("Adds 10(8-12) to 20(18-22) Fire Damage", true, 50);
  EXPECT_EQ(k.key, "adds # to # fire damage");
  EXPECT_EQ(k.mean, 22.5);
  // The marker at the end does two things: it switches the 50 percent off, so the mean stays 30,
  // and it is cut from the key so that the line still compares equal to an unmarked one.
  StatLineKey unscalable = stat_line_key("+30% to Fire Resistance \u2014 Unscalable Value", true, 50);
  EXPECT_EQ(unscalable.key, "#% to fire resistance");
  EXPECT_EQ(unscalable.mean, 30);
  EXPECT_EQ(stat_line_key("Cannot be Frozen", false, 0).mean, 0);
}

// --- class rules --------------------------------------------------------------

TEST(StatMatcher, LocalStatNames) {
  struct Case {
    std::string_view item_class, text, group;
    bool fits;
  };
  // For "Local" both the class and the stat text decide: accuracy is local on maces but not on
  // helmets. The rows for Weapons, Jewel, Charm, Flask and Jewellery fit with the text "x", so
  // there the class is enough. "Foci" do not count as weapons, an unknown group never fits, and
  // class names are compared with their case.
  for (const Case& c : std::initializer_list<Case>{
           {"Two Hand Maces", "+50 to Accuracy Rating", "Local", true},
           {"Helmets", "+50 to Accuracy Rating", "Local", false},
           {"Body Armours", "+120 to Armour", "Local", true},
           {"Rings", "+120 to Armour", "Local", false},
           {"Bows", "10% increased Attack Speed", "Local", true},
           {"Gloves", "10% increased Attack Speed", "Local", false},
           {"Bucklers", "+10 to Armour", "Armour", true},
           {"Crossbows", "x", "Weapons", true},
           {"Foci", "x", "Weapons", false},
           {"Jewels", "x", "Jewel", true},
           {"Charms", "x", "Charm", true},
           {"Life Flasks", "x", "Flask", true},
           {"Belts", "x", "Jewellery", true},
           {"Amulets", "x", "Jewellery", true},
           {"Rings", "x", "Other", false},
           {"", "x", "Local", false},
           {"body armours", "+120 to Armour", "Local", false},
       }) {
    EXPECT_EQ(local_stat_names(c.item_class, c.text, StatCandidate{"x", std::string(c.group)}), c.fits)
        << c.item_class << " / " << c.group;
  }
  // A candidate without a group is not local even on armour; the matcher treats it as the plain
  // stat.
  EXPECT_FALSE(local_stat_names("Body Armours", "x", StatCandidate{"x", std::nullopt}));
}

// --- matching against the real stat list ----------------------------------------

struct LineCase {
  std::string line;
  std::string item_class;
  std::string kind;
  // Compared as a whole list, so both the number of ids and their row order matter.
  Ids ids;
  // The mean of the numbers that the template leaves free, negative for an opposite wording.
  std::optional<double> value;
  bool negated = false;
  std::string text = {};  // empty: the line itself
};

TEST(StatMatcher, RealLinesMatchTheirTradeStats) {
  BRINDLET_NEEDS_SHARED_DATA();
  const StatIndex& index = english_index();
  // Lines with two numbers expect their mean: 5 to 10 gives 7.5 and 3 to 46 gives 24.5. In "4% ...
  // per 10 Dexterity" the 10 is part of the template, so the value is 4 and not 7. The pairs with
  // equal text and different classes show that the class alone changes the id. A fractured line
  // reports the explicit id, while implicit and rune lines report their own.
  std::vector<LineCase> cases{
      {"+25% to Fire Resistance", "Rings", "explicit", {"explicit.stat_3372524247"}, 25},
      {"+12% to all Elemental Resistances", "Amulets", "explicit", {"explicit.stat_2901986750"}, 12},
      {"-9% to Chaos Resistance", "Rings", "explicit", {"explicit.stat_2923486259"}, -9},
      {"+40 to maximum Life", "Helmets", "explicit", {"explicit.stat_3299347043"}, 40},
      {"Adds 5 to 10 Physical Damage to Attacks", "Rings", "explicit", {"explicit.stat_3032590688"}, 7.5},
      {"Adds 3 to 46 Lightning damage to Attacks", "Gloves", "explicit", {"explicit.stat_1754445556"}, 24.5},
      // Local on armour and weapons, the plain stat elsewhere.
      {"+120 to Armour", "Body Armours", "explicit", {"explicit.stat_3484657501"}, 120},
      {"+120 to Armour", "Rings", "explicit", {"explicit.stat_809229260"}, 120},
      {"45% increased Armour", "Shields", "explicit", {"explicit.stat_1062208444"}, 45},
      {"45% increased Armour", "Amulets", "explicit", {"explicit.stat_2866361420"}, 45},
      {"+150 to Accuracy Rating", "Two Hand Maces", "explicit", {"explicit.stat_691932474"}, 150},
      {"+150 to Accuracy Rating", "Helmets", "explicit", {"explicit.stat_803737631"}, 150},
      {"12% increased Attack Speed", "Bows", "explicit", {"explicit.stat_210067635"}, 12},
      {"12% increased Attack Speed", "Gloves", "explicit", {"explicit.stat_681332047"}, 12},
      // Opposite wordings count negative and keep their own text.
      {"10% reduced Attack Speed", "Gloves", "explicit", {"explicit.stat_681332047"}, -10, true},
      {"25% reduced Movement Speed", "Boots", "explicit", {"explicit.stat_2250533757"}, -25, true},
      // Two ids for one text: both, in row order.
      {"+30 to Spirit", "Sceptres", "explicit", {"explicit.stat_3981240776", "explicit.stat_2704225257"}, 30},
      // A number the template spells out stays out of the value.
      {"4% increased Attack Speed per 10 Dexterity", "Gloves", "explicit", {"explicit.stat_889691035"}, 4},
      {"Adds 2 to 5 Lightning Damage to Attacks per 20 Intelligence",
       "Gloves",
       "explicit",
       {"explicit.stat_3111921451"},
       3.5},
      // Other kinds.
      {"+15 to Strength", "Rings", "implicit", {"implicit.stat_4080418644"}, 15},
      {"+15 to Strength", "Rings", "fractured", {"explicit.stat_4080418644"}, 15},
      {"+15 to Strength", "Rings", "rune", {"rune.stat_4080418644"}, 15},
  };
  for (const auto& c : cases) {
    StatMatches m = match_stat_lines(index, c.item_class, mod_of({c.line}, c.kind));
    // The message guards against an empty list, because the count can also be wrong when nothing
    // was left unmatched.
    ASSERT_EQ(m.matched.size(), 1u) << c.line << " unmatched: " << (m.unmatched.empty() ? "" : m.unmatched[0]);
    const StatMatch& s = m.matched[0];
    EXPECT_EQ(s.ids, c.ids) << c.line << " on " << c.item_class;
    EXPECT_EQ(s.value, c.value) << c.line;
    EXPECT_EQ(s.negated, c.negated) << c.line;
    EXPECT_EQ(s.text, c.text.empty() ? c.line : c.text) << c.line;
    EXPECT_TRUE(m.unmatched.empty()) << c.line;
  }
}

TEST(StatMatcher, AnAdditionalCountsAsOne) {
  BRINDLET_NEEDS_SHARED_DATA();
  // The line has no digit, yet the value is 1, because "an" stands where the template has a
  // number. The reported text keeps the word.
  StatMatches m = match_stat_lines(english_index(), "", mod_of({"Monsters fire an additional Projectiles"}));
  ASSERT_EQ(m.matched.size(), 1u);
  EXPECT_EQ(m.matched[0].ids, Ids{"explicit.stat_1309819744"});
  EXPECT_EQ(m.matched[0].value, 1);
  EXPECT_EQ(m.matched[0].text, "Monsters fire an additional Projectiles");
}

// A granted skill copied without its level is the site's stat with a level;
// it has no value to search with. A look-alike with another number stays
// unmatched.
TEST(StatMatcher, GrantedSkillWithoutItsLevel) {
  BRINDLET_NEEDS_SHARED_DATA();
  // Only the form with a level is in the index, so the line without one can match only through the
  // special rule for granted skills.
  StatIndex index =
      small_index(R"J([{"id":"skill.spear_throw","text":"Grants Skill: Level # Spear Throw","type":"skill"}])J");
  struct Case {
    // A pointer lets one table mix the small index with the shared one. Both outlive the loop: the
    // first is a local of this test and the second is static.
    const StatIndex* index;
    std::string line;
    std::optional<std::string> id;
    std::optional<double> value;
  };
  const Case cases[] = {
      {&index, "Grants Skill: Spear Throw", "skill.spear_throw", std::nullopt},
      {&index, "Grants Skill: Level 12 Spear Throw", "skill.spear_throw", 12.0},
      {&index, "Grants Skill: Spear Toss", std::nullopt, std::nullopt},
      {&index, "Grants Skill: Level", std::nullopt, std::nullopt},
      {&english_index(), "Grants Skill: Raise Shield", "skill.shield_block", std::nullopt},
  };
  for (const auto& c : cases) {
    StatMatches m = match_stat_lines(*c.index, "Spears", mod_of({c.line}, "skill"));
    // Nothing matched means the whole line must come back as unmatched. The rest of the loop reads
    // the first match, so it has to be skipped.
    if (!c.id) {
      EXPECT_TRUE(m.matched.empty()) << c.line;
      EXPECT_EQ(m.unmatched, std::vector<std::string>{c.line});
      continue;
    }
    ASSERT_EQ(m.matched.size(), 1u) << c.line;
    EXPECT_EQ(m.matched[0].ids, Ids{*c.id}) << c.line;
    EXPECT_EQ(m.matched[0].value, c.value) << c.line;
    EXPECT_EQ(m.matched[0].text, c.line);
  }
}

TEST(StatMatcher, TwoLineStatIsOneMatch) {
  BRINDLET_NEEDS_SHARED_DATA();
  // The first two lines together are one stat. Matching then goes on after the whole span, so the
  // second line is not reported again and the life line becomes the second match.
  StatMatches m = match_stat_lines(
      english_index(), "Wands",
      mod_of({"Spells fire 2 additional Projectiles", "Spells fire Projectiles in a circle", "+40 to maximum Life"}));
  ASSERT_EQ(m.matched.size(), 2u);
  EXPECT_EQ(m.matched[0].ids, Ids{"explicit.stat_1013492127"});
  EXPECT_EQ(m.matched[0].text, "Spells fire 2 additional Projectiles\nSpells fire Projectiles in a circle");
  EXPECT_EQ(m.matched[0].value, 2);
  EXPECT_EQ(m.matched[1].ids, Ids{"explicit.stat_3299347043"});
  EXPECT_TRUE(m.unmatched.empty());
}

TEST(StatMatcher, TypicalRareInOneModifier) {
  BRINDLET_NEEDS_SHARED_DATA();
  // On a body armour both armour lines must resolve to the local ids. The last line belongs to no
  // stat and must not disturb the six before it, even though all seven are in one modifier.
  StatMatches m = match_stat_lines(
      english_index(), "Body Armours",
      mod_of({"+85 to Armour", "34% increased Armour", "+62 to maximum Life", "+31% to Cold Resistance",
              "+18% to Lightning Resistance", "+12 to Strength", "Grants the wearer a sense of wonder"}));
  Ids got;
  for (const auto& s : m.matched) got.push_back(s.ids.front());
  EXPECT_EQ(got, (Ids{"explicit.stat_3484657501", "explicit.stat_1062208444", "explicit.stat_3299347043",
                      "explicit.stat_4220027924", "explicit.stat_1671376347", "explicit.stat_4080418644"}));
  EXPECT_EQ(m.unmatched, Ids{"Grants the wearer a sense of wonder"});
}

TEST(StatMatcher, AdvancedRangesAndIncrease) {
  BRINDLET_NEEDS_SHARED_DATA();
  const StatIndex& index = english_index();
  // Without an increase, value and range are taken as written, and the text loses its range.
  StatMatches plain = match_stat_lines(index, "Rings", mod_of({"+25(20-30)% to Fire Resistance"}));
  ASSERT_EQ(plain.matched.size(), 1u);
  EXPECT_EQ(plain.matched[0].value, 25);
  EXPECT_EQ(plain.matched[0].range, std::make_pair(20.0, 30.0));
  EXPECT_EQ(plain.matched[0].text, "+25% to Fire Resistance");

  StatMatches scaled = match_stat_lines(index, "Rings", mod_of({"+25(20-30)% to Fire Resistance"}, "explicit", 20));
  ASSERT_EQ(scaled.matched.size(), 1u);
  const StatMatch& s = scaled.matched[0];
  EXPECT_EQ(s.value, 30);
  EXPECT_EQ(s.range, std::make_pair(24.0, 36.0));
  // `values` holds one low and high pair for each number, here after scaling, while `range`
  // describes the match as a whole.
  EXPECT_EQ(s.values, (std::vector<std::pair<double, double>>{{24, 36}}));
  EXPECT_EQ(s.text, "+30% to Fire Resistance");
  EXPECT_FALSE(s.decimal);

  // The same line and increase as above, but the marker keeps the roll at 25 instead of 30 and
  // does not appear in the text.
  StatMatches unscalable = match_stat_lines(
      index, "Rings", mod_of({"+25(20-30)% to Fire Resistance \u2014 Unscalable Value"}, "explicit", 20));
  ASSERT_EQ(unscalable.matched.size(), 1u);
  EXPECT_EQ(unscalable.matched[0].value, 25);
  EXPECT_EQ(unscalable.matched[0].text, "+25% to Fire Resistance");

  // Negating also swaps the bounds, so that low stays below high: 8 to 12 becomes -12 to -8.
  // `values` keeps the numbers as the line shows them, unsigned.
  StatMatches negated = match_stat_lines(index, "Gloves", mod_of({"10(8-12)% reduced Attack Speed"}));
  ASSERT_EQ(negated.matched.size(), 1u);
  EXPECT_EQ(negated.matched[0].value, -10);
  EXPECT_EQ(negated.matched[0].range, std::make_pair(-12.0, -8.0));
  EXPECT_EQ(negated.matched[0].values, (std::vector<std::pair<double, double>>{{8, 12}}));

  StatMatches decimal = match_stat_lines(index, "Amulets", mod_of({"Regenerate 1.5% of maximum Life per second"}));
  ASSERT_EQ(decimal.matched.size(), 1u);
  EXPECT_TRUE(decimal.matched[0].decimal);
  EXPECT_EQ(decimal.matched[0].value, 1.5);
}

TEST(StatMatcher, UnmatchedLinesLoseTheirRanges) {
  BRINDLET_NEEDS_SHARED_DATA();
  // An unmatched line is tidied too: range and marker go, and the 12 stays 12 in spite of the 20
  // percent on the modifier.
  StatMatches m = match_stat_lines(english_index(), "Rings",
                                   mod_of({"Whispers 12(10-14) secrets \u2014 Unscalable Value"}, "explicit", 20));
  EXPECT_TRUE(m.matched.empty());
  EXPECT_EQ(m.unmatched, Ids{"Whispers 12 secrets"});
}

TEST(StatMatcher, MatchOrder) {
  // The fractured kind looks under explicit first.
  StatIndex index = small_index(R"J([
    {"id":"fractured.f1","text":"# to Strength"},
    {"id":"explicit.e1","text":"# to Strength"},
    {"id":"explicit.long","text":"First # line\nSecond line"},
    {"id":"explicit.first","text":"First # line"},
    {"id":"explicit.inc","text":"#% increased Speed"},
    {"id":"explicit.red","text":"#% reduced Speed"},
    {"id":"explicit.loose","text":"#% increased Damage with Bows"},
    {"id":"explicit.fixed","text":"1 # # # # # x"},
    {"id":"explicit.seven","text":"# # # # # # 7 y"},
    {"id":"explicit.free","text":"# to # Foo"},
    {"id":"explicit.first_fixed","text":"1 to # Foo"},
    {"id":"explicit.second_fixed","text":"# to 5 Bar"},
    {"id":"explicit.first_fixed_bar","text":"1 to # Bar"}])J");
  // Gives the ids of the first match, or an empty list if the modifier matched nothing, which is
  // what the implicit check expects.
  auto first_ids = [&](const ItemMod& mod) {
    StatMatches m = match_stat_lines(index, "", mod);
    return m.matched.empty() ? Ids{} : m.matched[0].ids;
  };
  // A fractured row exists, but the explicit one still wins. "crafted" has no row of its own and
  // falls back to explicit; "implicit" has no such fallback and finds nothing.
  EXPECT_EQ(first_ids(mod_of({"+5 to Strength"}, "fractured")), Ids{"explicit.e1"});
  EXPECT_EQ(first_ids(mod_of({"+5 to Strength"}, "crafted")), Ids{"explicit.e1"});
  EXPECT_EQ(first_ids(mod_of({"+5 to Strength"}, "implicit")), Ids{});

  // The longest span wins over a shorter one.
  StatMatches two = match_stat_lines(index, "", mod_of({"First 3 line", "Second line"}));
  ASSERT_EQ(two.matched.size(), 1u);
  EXPECT_EQ(two.matched[0].ids, Ids{"explicit.long"});
  // The first line also begins the two-line stat, but the second line does not fit it. The matcher
  // must then fall back to the one-line stat and leave the other line unmatched.
  StatMatches one = match_stat_lines(index, "", mod_of({"First 3 line", "Other line"}));
  ASSERT_EQ(one.matched.size(), 1u);
  EXPECT_EQ(one.matched[0].ids, Ids{"explicit.first"});
  EXPECT_EQ(one.unmatched, Ids{"Other line"});

  // The wording as written comes before an opposite wording.
  StatMatches reduced = match_stat_lines(index, "", mod_of({"5% reduced Speed"}));
  ASSERT_EQ(reduced.matched.size(), 1u);
  EXPECT_EQ(reduced.matched[0].ids, Ids{"explicit.red"});
  EXPECT_FALSE(reduced.matched[0].negated);
  EXPECT_EQ(reduced.matched[0].value, 5);

  // The loose map takes plural and case differences.
  StatMatches loose = match_stat_lines(index, "", mod_of({"5% increased damage with bow"}));
  ASSERT_EQ(loose.matched.size(), 1u);
  EXPECT_EQ(loose.matched[0].ids, Ids{"explicit.loose"});
  StatMatches shouted = match_stat_lines(index, "", mod_of({"5% INCREASED DAMAGE WITH BOWS"}));
  ASSERT_EQ(shouted.matched.size(), 1u);
  EXPECT_EQ(shouted.matched[0].ids, Ids{"explicit.loose"});
  // Elided text "(...)" is dropped before matching.
  StatMatches elided = match_stat_lines(index, "", mod_of({"5% increased (...)Speed"}));
  ASSERT_EQ(elided.matched.size(), 1u);
  EXPECT_EQ(elided.matched[0].ids, Ids{"explicit.inc"});

  // A fixed first number is found through a mask with six numbers...
  StatMatches fixed = match_stat_lines(index, "", mod_of({"1 2 3 4 5 6 x"}));
  ASSERT_EQ(fixed.matched.size(), 1u);
  EXPECT_EQ(fixed.matched[0].ids, Ids{"explicit.fixed"});
  EXPECT_EQ(fixed.matched[0].value, 4);  // 2..6
  // Fewer spelled-out numbers first, then the earlier number.
  EXPECT_EQ(first_ids(mod_of({"1 to 5 Foo"})), Ids{"explicit.free"});
  EXPECT_EQ(first_ids(mod_of({"1 to 5 Bar"})), Ids{"explicit.first_fixed_bar"});
  // ...but a line with seven numbers is tried only with all of them "#".
  StatMatches seven = match_stat_lines(index, "", mod_of({"1 2 3 4 5 6 7 y"}));
  EXPECT_TRUE(seven.matched.empty());
  EXPECT_EQ(seven.unmatched, Ids{"1 2 3 4 5 6 7 y"});
}

TEST(StatMatcher, SpanReportsItsEnd) {
  BRINDLET_NEEDS_SHARED_DATA();
  ItemMod mod = mod_of({"+40 to maximum Life", "+25% to Fire Resistance"});
  // The last two arguments are the first line and the end of the span, one past its last line. The
  // reported end uses the same counting, so a caller can go on from it directly.
  auto span = match_stat_span(english_index(), "", mod, 1, 2);
  ASSERT_TRUE(span.has_value());
  EXPECT_EQ(span->end, 2u);
  EXPECT_EQ(span->match.ids, Ids{"explicit.stat_3372524247"});
  EXPECT_FALSE(match_stat_span(english_index(), "", mod, 0, 2).has_value());
  EXPECT_FALSE(match_stat_span(english_index(), "", mod, 2, 2).has_value());
}

// --- foreign lines --------------------------------------------------------------

TEST(ForeignStats, MasksSignsAndPercentRules) {
  // Keys are foreign texts in lower-cased look-up form, and values are the English wordings that
  // receive the numbers. Line breaks are folded to spaces in the key but kept in the English text,
  // so one entry can give two lines.
  ForeignWordings mods{
      {"keine zahlen", "No numbers"},
      {"# zu stärke", "# to Strength"},
      {"#% erhöhte rüstung", "#% increased Armour"},
      {"1 zusätzlicher # pfeil", "# additional Arrow"},
      {"-#% zu kälte", "#% to Cold Resistance"},
      {"#% zu chaos", "#% to Chaos Resistance"},
      {"# prozent feuer", "#% to Fire Resistance"},
      {"# bis # blitz", "# to Lightning"},
      {"zwei zeilen #", "Two\nlines #"},
  };
  struct Case {
    std::string_view line;
    std::optional<std::string> english;
  };
  // Numbers are carried over as written, with sign and range. A number spelled out in the key is
  // used up: in "1 zusätzlicher 3 Pfeil" only the 3 goes into the English text. If the key has
  // "-#", the minus belongs to the wording and is taken off the value and both bounds, so
  // -20(-25--15) becomes 20(25-15) with the order unchanged. If the key has no minus, as for
  // chaos, the number keeps it. A percent sign on only one side gives no translation.
  for (const Case& c : std::initializer_list<Case>{
           {"Keine Zahlen", "No numbers"},
           {"+12 zu Stärke", "+12 to Strength"},
           {"+12(10-15) zu Stärke", "+12(10-15) to Strength"},
           {"30% erhöhte Rüstung", "30% increased Armour"},
           {"1 zusätzlicher 3 Pfeil", "3 additional Arrow"},
           {"-20% zu Kälte", "20% to Cold Resistance"},
           {"-20(-25--15)% zu Kälte", "20(25-15)% to Cold Resistance"},
           {"-7% zu Chaos", "-7% to Chaos Resistance"},
           {"5 Prozent Feuer", std::nullopt},
           {"1 bis 2 bis 3 Blitz", std::nullopt},
           {"1 2 3 4 5 6 7 unbekannt", std::nullopt},
           {"Zwei\nZeilen 4", "Two\nlines 4"},
           {"Unbekannt", std::nullopt},
       }) {
    EXPECT_EQ(translate_stat_line(mods, c.line), c.english) << c.line;
  }
  // The first entry found decides, even when its "%" signs disagree and a
  // later mask would have found another.
  ForeignWordings first_decides{{"# prozent feuer", "#% to Fire Resistance"}, {"5 prozent feuer", "Five fires"}};
  EXPECT_EQ(translate_stat_line(first_decides, "5 Prozent Feuer"), std::nullopt);
  // With the "#" entry gone, the spelled-out key is reached and translates. So the nullopt above
  // comes from the first entry ending the search, not from a key that cannot be found.
  ForeignWordings literal_only{{"5 prozent feuer", "Five fires"}};
  EXPECT_EQ(translate_stat_line(literal_only, "5 Prozent Feuer"), "Five fires");
  // An English wording with fewer "#" than free numbers gives none.
  ForeignWordings fewer{{"# und #", "# and more"}};
  EXPECT_EQ(translate_stat_line(fewer, "1 und 2"), std::nullopt);
}

// Foreign wordings built from another language's trade stat texts, paired
// with the English texts by stat id; the first wording of a key stays.
ForeignWordings wordings_from(const std::string& lang_file, const std::string& english_file) {
  // Returns (id, text) rows in file order, or none if the file does not parse. The failure is
  // reported first and the result is not dereferenced.
  auto load = [](const std::string& path) {
    std::vector<std::pair<std::string, std::string>> rows;
    std::string text = read_file(path);
    // These files start with a byte-order mark, which has to go before the text is parsed.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    // Unlike the index builder, this read accepts repeated keys and takes the last one.
    auto parsed = read_json(text, JsonReadOptions{Duplicates::last_wins, {}, false});
    EXPECT_TRUE(parsed.ok());
    if (!parsed.ok()) return rows;
    for (const auto& group : (*parsed)["result"]) {
      for (const auto& e : group["entries"])
        rows.emplace_back(e["id"].get<std::string>(), e["text"].get<std::string>());
    }
    return rows;
  };
  // Cuts from the last " (" and only when the text ends in ")", so brackets in the middle of a
  // text stay.
  auto strip_group = [](std::string& text) {
    auto open = text.rfind(" (");
    if (text.ends_with(")") && open != std::string::npos) text.erase(open);
  };
  TextMap<std::string> english;
  for (auto& [id, text] : load(english_file)) english.emplace(id, text);
  ForeignWordings out;
  for (auto& [id, text] : load(lang_file)) {
    // Rows are paired by id alone; a foreign row whose id the English file lacks is skipped.
    auto it = english.find(id);
    if (it == english.end()) continue;
    std::string en = it->second;
    std::string foreign = text;
    // The English text decides whether a suffix is cut, and then both sides lose it. Foreign
    // suffixes are translated words, so they could not be recognised by name.
    if (en.ends_with(")")) {
      strip_group(en);
      strip_group(foreign);
    }
    // The plus must go because the inserted number brings its own: "+25" put into "+#%" would read
    // "++25%". After an erase, `at` points to the "#", so the search moves on without skipping
    // anything.
    std::size_t at = 0;
    while ((at = en.find("+#", at)) != std::string::npos) en.erase(at, 1);
    // The same key form that translate_stat_line looks up. If two foreign rows share a key,
    // emplace keeps the earlier one.
    out.emplace(lower_text(stat_lookup_text(foreign)), en);
  }
  return out;
}

TEST(ForeignStats, GermanAndFrenchLinesMatchTheEnglishStats) {
  BRINDLET_NEEDS_SHARED_DATA();
  const std::string xile = kData + "/trade2/xiletrade/";
  ForeignWordings de = wordings_from(xile + "de-DE/FiltersTwo.json", xile + "en-US/FiltersTwo.json");
  ForeignWordings fr = wordings_from(xile + "fr-FR/FiltersTwo.json", xile + "en-US/FiltersTwo.json");
  // Shows first that enough rows were paired, so a missing or empty file stops the test here
  // instead of in a puzzling case below.
  ASSERT_GT(de.size(), 3000u);
  struct Case {
    const ForeignWordings* mods;
    std::string line, item_class, english, id;
  };
  std::vector<Case> cases{
      {&de, "+25% zu Feuerwiderstand", "Rings", "+25% to Fire Resistance", "explicit.stat_3372524247"},
      {&de, "+40 zu maximalem Leben", "Helmets", "+40 to maximum Life", "explicit.stat_3299347043"},
      {&de, "Fügt Angriffen 5 bis 10 physischen Schaden hinzu", "Rings", "Adds 5 to 10 Physical Damage to Attacks",
       "explicit.stat_3032590688"},
      {&de, "12% erhöhte Angriffsgeschwindigkeit", "Gloves", "12% increased Attack Speed", "explicit.stat_681332047"},
      {&de, "+120 zu Rüstung", "Body Armours", "+120 to Armour", "explicit.stat_3484657501"},
      {&de, "4% erhöhte Angriffsgeschwindigkeit pro 10 Geschick", "Gloves",
       "4% increased Attack Speed per 10 Dexterity", "explicit.stat_889691035"},
      {&de, "Zauber feuern 2 zusätzliche Projektile\nZauber feuern Projektile in einem Kreis", "Wands",
       "Spells fire 2 additional Projectiles\nSpells fire Projectiles in a circle", "explicit.stat_1013492127"},
      {&de, "Verliert 3% des Lebens pro Sekunde", "Amulets", "Lose 3% of maximum Life per second",
       "explicit.stat_1661347488"},
      {&fr, "+25(20-30)% à la Résistance au feu", "Rings", "+25(20-30)% to Fire Resistance",
       "explicit.stat_3372524247"},
      {&fr, "+40 de Vie maximale", "Helmets", "+40 to maximum Life", "explicit.stat_3299347043"},
      {&fr, "Ajoute 5 à 10 Dégâts Physiques aux Attaques", "Rings", "Adds 5 to 10 Physical Damage to Attacks",
       "explicit.stat_3032590688"},
      {&fr, "15% d'Augmentation des Chances de Touche critique", "Wands", "15% increased Critical Hit Chance",
       "explicit.stat_587431675"},
  };
  // Runs both halves in sequence: the translation must give the exact English line, and that line
  // must then lead the matcher to the expected stat.
  for (const auto& c : cases) {
    auto english = translate_stat_line(*c.mods, c.line);
    ASSERT_TRUE(english.has_value()) << c.line;
    EXPECT_EQ(*english, c.english) << c.line;
    std::vector<std::string> lines;
    std::string_view rest = *english;
    // The matcher wants one element per line, so a translation with a line break is split again.
    // On the last piece find returns npos, and substr(0, npos) takes all that is left.
    while (true) {
      auto nl = rest.find('\n');
      lines.emplace_back(rest.substr(0, nl));
      if (nl == std::string_view::npos) break;
      rest.remove_prefix(nl + 1);
    }
    StatMatches m = match_stat_lines(english_index(), c.item_class, mod_of(lines));
    ASSERT_EQ(m.matched.size(), 1u) << *english;
    // Only the first id is compared, since one text can belong to several.
    EXPECT_EQ(m.matched[0].ids.front(), c.id) << *english;
  }
}

}  // namespace
namespace {

// A long section matches as its short pattern does, repeat by repeat: runs
// up to the longest stat text (four lines here) are still found, and the
// work grows with the lines, so this finishes well within the suite's time.
TEST(StatMatcher, LongSectionMatchesLikeItsShortPattern) {
  BRINDLET_NEEDS_SHARED_DATA();
  // Eight lines give three matches: one line, then a span of four, then a span of two. The last
  // line matches nothing and also separates the repeats, so no span can reach from one copy of the
  // pattern into the next.
  const std::vector<std::string> pattern{
      "+5 to maximum Life",
      "Cannot use Life Flasks",
      "Non-Unique Life Flasks apply their Effects constantly",
      "Recovery from Life Flasks cannot be Instant",
      "Recovery from your Life Flasks cannot be applied to anything other than you",
      "Spells fire 4 additional Projectiles",
      "Spells fire Projectiles in a circle",
      "Grants a wish to the holder",
  };
  StatMatches short_copy = match_stat_lines(english_index(), "Wands", mod_of(pattern));
  Ids short_ids;
  for (const auto& s : short_copy.matched) short_ids.push_back(s.ids.front());
  // The short copy is checked first, because the long one is compared only with it.
  ASSERT_EQ(short_ids, (Ids{"explicit.stat_3299347043", "explicit.stat_1580426064", "explicit.stat_1013492127"}));
  ASSERT_EQ(short_copy.unmatched, Ids{"Grants a wish to the holder"});

  // 150 repeats of 8 lines make 1200 lines, with 450 matches and 150 unmatched lines expected.
  constexpr std::size_t kRepeats = 150;
  std::vector<std::string> lines;
  for (std::size_t r = 0; r < kRepeats; ++r) lines.insert(lines.end(), pattern.begin(), pattern.end());
  StatMatches long_copy = match_stat_lines(english_index(), "Wands", mod_of(lines));
  ASSERT_EQ(long_copy.matched.size(), kRepeats * short_copy.matched.size());
  ASSERT_EQ(long_copy.unmatched.size(), kRepeats);
  for (std::size_t i = 0; i < long_copy.matched.size(); ++i) {
    // Compares whole matches, not just ids. With three matches per pattern, match 4 must equal
    // match 1 of the short copy.
    ASSERT_EQ(long_copy.matched[i], short_copy.matched[i % short_copy.matched.size()]) << "match " << i;
  }
  // This is the longest stat text in lines, and so the longest span worth trying. If the data
  // gains a longer one, the pattern above no longer covers the limit, and this check says so.
  EXPECT_EQ(english_index().most_lines, 4u);
}

// --- whole copies: parsed, then every modifier matched -----------------------------

struct CopyCase {
  std::string name;
  std::string text;
  // Per matched stat, in order: its first id and its value.
  std::vector<std::pair<std::string, std::optional<double>>> stats;
};

TEST(StatMatcher, EveryModifierOfRealCopiesMatches) {
  BRINDLET_NEEDS_SHARED_DATA();
  // Two-number lines again expect the mean (20 to 36 gives 28), and lines matched without a number
  // expect nullopt. On the advanced ring the heading's "20% Increased" turns 35 into 42, while the
  // line marked unscalable stays at 20. The fractured and desecrated modifiers are expected under
  // explicit ids.
  std::vector<CopyCase> cases{
      {"crossbow",
       R"(Item Class: Crossbows
Rarity: Rare
Pain Core
Expert Bombard Crossbow
--------
Physical Damage: 120-362 (augmented)
Lightning Damage: 1-53 (lightning)
Critical Hit Chance: 5.00%
Attacks per Second: 1.65
--------
Item Level: 80
--------
40% increased Physical Damage (rune)
--------
Grenade Skills Fire an additional Projectile (implicit)
--------
132% increased Physical Damage
Adds 20 to 36 Physical Damage
Adds 1 to 53 Lightning Damage
+33 to Dexterity
+120 to Accuracy Rating
Leeches 6.68% of Physical Damage as Life
)",
       {{"rune.stat_1509134228", 40},
        {"implicit.stat_1980802737", std::nullopt},
        {"explicit.stat_1509134228", 132},
        {"explicit.stat_1940865751", 28},
        {"explicit.stat_3336890334", 27},
        {"explicit.stat_3261801346", 33},
        {"explicit.stat_691932474", 120},
        {"explicit.stat_55876295", 6.68}}},
      {"advanced ring",
       R"(Item Class: Rings
Rarity: Rare
Vortex Loop
Ruby Ring
--------
Item Level: 81
--------
{ Implicit Modifier — Elemental, Fire, Resistance }
+27(20-30)% to Fire Resistance (implicit)
--------
{ Fractured Prefix Modifier "Seething" (Tier: 2) — Life }
+92(85-99) to maximum Life (fractured)
{ Suffix Modifier "of the Maelstrom" (Tier: 3) — Elemental, Lightning, Resistance — 20% Increased }
+35(31-35)% to Lightning Resistance
{ Desecrated Prefix Modifier "Kurgal's" (Tier: 1) — Mana }
+38(35-40) to maximum Mana
{ Suffix Modifier "of the Lynx" (Tier: 4) — Attribute }
+20(17-20) to Dexterity — Unscalable Value
)",
       {{"implicit.stat_3372524247", 27},
        {"explicit.stat_3299347043", 92},
        {"explicit.stat_1671376347", 42},
        {"explicit.stat_1050105434", 38},
        {"explicit.stat_3261801346", 20}}},
      {"waystone",
       R"(Item Class: Waystones
Rarity: Rare
Desecrated Navigation
Waystone (Tier 16)
--------
Waystone Tier: 16
--------
Item Level: 82
--------
Area contains 12 additional packs of Faridun Monsters
Monsters have 11% increased Attack, Cast and Movement Speed
Monsters have 40% increased Accuracy Rating
Monsters are Armoured
Monster Damage Penetrates 14% Elemental Resistances
--------
Corrupted
)",
       {{"explicit.stat_4130878258", 12},
        {"explicit.stat_3909654181", 11},
        {"explicit.stat_1588049749", 40},
        {"explicit.stat_2539290279", std::nullopt},
        {"explicit.stat_1898978455", 14}}},
      {"unique amulet",
       R"(Item Class: Amulets
Rarity: Unique
Revered Resin
Amber Amulet
--------
Item Level: 79
--------
+15 to Strength (implicit)
--------
+53 to maximum Life
26% increased Flask Life Recovery rate
Life Flasks gain 0.23 charges per Second
--------
The sap of the great trees
remembers every wound.
)",
       {{"implicit.stat_4080418644", 15},
        {"explicit.stat_3299347043", 53},
        {"explicit.stat_51994685", 26},
        {"explicit.stat_1102738251", 0.23}}},
      {"jewel",
       R"(Item Class: Jewels
Rarity: Magic
Haemorrhaging Ruby of Stunning
--------
Item Level: 53
--------
12% increased Stun Buildup
7% increased Damage with Bows
)",
       {{"explicit.stat_239367161", 12}, {"explicit.stat_4188894176", 7}}},
  };
  for (const auto& c : cases) {
    auto item = parse_item_text(c.text);
    ASSERT_TRUE(item.has_value()) << c.name;
    std::vector<std::pair<std::string, std::optional<double>>> got;
    // Here the modifiers come from the parser, so kind, increase and the split into lines are
    // tested together with the matching. The results of all modifiers go into one list, which also
    // checks their order.
    for (const auto& mod : item->mods) {
      StatMatches m = match_stat_lines(english_index(), item->item_class.value_or(""), mod);
      // The text after << is evaluated only when the check fails, that is when `unmatched` is not
      // empty, so front() has something to read.
      EXPECT_TRUE(m.unmatched.empty()) << c.name << ": " << m.unmatched.front();
      for (const auto& s : m.matched) got.emplace_back(s.ids.front(), s.value);
    }
    EXPECT_EQ(got, c.stats) << c.name;
  }
}

// --- arbitrary input ------------------------------------------------------------------

TEST(StatMatcher, ArbitraryTextNeverBreaksTheReaders) {
  BRINDLET_NEEDS_SHARED_DATA();
  const StatIndex& index = english_index();
  ForeignWordings wordings{{"# zu stärke", "# to Strength"}, {"#% mehr", "#% more"}};
  // A fixed seed makes each run produce the same inputs, so a failure can be repeated. The
  // arithmetic is unsigned and wraps by definition.
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after very few steps, so they are shifted out before
    // callers take remainders.
    return seed >> 8;
  };
  // Leans towards characters that mean something to the number reader: digits, signs, brackets,
  // dots and "#". The last bytes are pieces of multi-byte UTF-8 characters, and because bytes are
  // drawn singly, broken sequences occur as well.
  const std::string alphabet = "0123456789+-.()#% \n\t[]|aZ\xC3\xA4\xE2\x80\x94";
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    // Can be 0, so empty text is covered too.
    std::size_t length = next() % 40;
    for (std::size_t i = 0; i < length; ++i) {
      // About one byte in four is drawn from all 256 values, the rest from the alphabet.
      text += next() % 4 == 0 ? static_cast<char>(next() % 256) : alphabet[next() % alphabet.size()];
    }
    StatValues v = stat_values(text);
    // Code that puts a line together again walks parts and numbers in turn, so this count must
    // hold for any input.
    ASSERT_EQ(v.parts.size(), v.numbers.size() + 1) << text;
    for (const auto& n : v.numbers) {
      ScaledNumber s = scaled_number(n, true, next() % 300);
      ASSERT_FALSE(std::isnan(s.value) || std::isnan(s.low) || std::isnan(s.high)) << text;
    }
    // A known line stands between two copies of the random text, so junk is met both before and
    // after a match. The remainders by 2 and 3 combine both kinds with and without an increase.
    ItemMod mod = mod_of({text, "+5 to Strength", text}, round % 2 ? "explicit" : "crafted",
                         round % 3 ? std::optional<std::uint32_t>(next() % 100) : std::nullopt);
    StatMatches m = match_stat_lines(index, "Rings", mod);
    // Each of the three lines ends up in one match or in the unmatched list. A match may cover
    // several lines, so the sum can be less than three but never more.
    ASSERT_LE(m.matched.size() + m.unmatched.size(), 3u);
    for (const auto& s : m.matched) {
      ASSERT_FALSE(s.ids.empty());
      if (s.value) {
        ASSERT_FALSE(std::isnan(*s.value));
      }
    }
    (void)translate_stat_line(wordings, text);
    (void)stat_line_key(text, true, 20);
    (void)stat_template(text, true);
    (void)loose_stat_key(stat_lookup_text(text));
  }
}

}  // namespace
}  // namespace brindlet
