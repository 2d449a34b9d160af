// The community names data: its rows, line by line, and the `Names` built
// from them; the real files of every language in the shared data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/unicode_text.h"
#include "item/names.h"
#include "support/fuzz_text.h"
#include "support/test_files.h"

namespace brindlet {
namespace {

// Ends in a slash, so tests append a relative path directly, as in kNames + "en/stats.ndjson".
const std::string kNames = std::string(BRINDLET_TEST_DATA) + "/names/";

// A stats text with a stat whose wording every language shares, so that a
// test of the items text alone still gets a usable `Names`.
const char* const kEnglishStats = R"({"ref": "# to Spirit", "id": "spirit", "matchers": [{"string": "# to Spirit"}]})";
// Shares both ref and id with the English row, which is what makes the two pair. The pair gives
// the entry "# zu geist" -> "# to Spirit" with the key in lower case, so a test that erases this
// fixture must spell the key that way.
const char* const kForeignStats = R"({"ref": "# to Spirit", "id": "spirit", "matchers": [{"string": "# zu Geist"}]})";
// One ITEM row with a name and an English name is enough for a usable set of bases. It has no
// craftable part, so tests that check only wordings or bounds can append or reuse it freely.
const char* const kOneBase = R"({"name": "Wegstein", "refName": "Waystone", "namespace": "ITEM"})";

// Builds a `Names` for "de" and reports a failed read at once. A fatal ASSERT cannot be used here
// because the function returns a value. A failure therefore yields an empty `Names`, and the
// caller's comparisons fail instead of reading a result that is not there.
Names names_of(std::string_view english, std::string_view foreign, std::string_view items) {
  auto names = read_names_rows("de", english, foreign, items);
  EXPECT_TRUE(names) << names.error();
  return names ? std::move(*names) : Names{};
}

// ---------------------------------------------------------------------------
// Rows of the items text.

TEST(NameRows, LinesAndForms) {
  // An empty `row` means that the line must be turned down as a whole; no case expects a partly
  // filled row.
  struct Case {
    const char* what;
    std::string line;
    std::optional<NameRow> row;
  };
  // The one expected value for the object form and the array form. In an array the values go by
  // place: name, English name, namespace, craftable. The nested craftable follows the same scheme,
  // so ["Ring"] equals {"category": "Ring"}.
  const NameRow ring{"Ring", "Ring", "ITEM", Craftable{"Ring"}};
  // Absent and wrong are kept apart. A null or missing name still reads, while a name of another
  // JSON type voids the row. Only the namespace is required. A null craftable gives no Craftable
  // at all, but {"category": null} gives one without a category. An array must hold exactly four
  // values: three or five are refused. Lone brackets, as found around a list written one row a
  // line, are simply no rows.
  const Case cases[] = {
      {"an object", R"({"name": "Ring", "refName": "Ring", "namespace": "ITEM", "craftable": {"category": "Ring"}})",
       ring},
      {"one comma after it", R"({"name": "Ring", "refName": "Ring", "namespace": "ITEM", "craftable": ["Ring"]},)",
       ring},
      {"several commas and blanks", " \t[\"Ring\", \"Ring\", \"ITEM\", {\"category\": \"Ring\"}] ,,, \r", ring},
      {"unknown keys are skipped",
       R"({"icon": "x", "name": "Ring", "refName": "Ring", "w": 1, "namespace": "ITEM", "craftable": {"category": "Ring", "x": 2}})",
       ring},
      {"nulls are absent", R"({"name": null, "refName": null, "namespace": "UNIQUE", "craftable": null})",
       NameRow{std::nullopt, std::nullopt, "UNIQUE", std::nullopt}},
      {"a null category", R"({"namespace": "GEM", "craftable": {"category": null}})",
       NameRow{std::nullopt, std::nullopt, "GEM", Craftable{}}},
      {"no namespace", R"({"name": "Ring", "refName": "Ring"})", std::nullopt},
      {"a namespace that is no text", R"({"name": "Ring", "refName": "Ring", "namespace": 3})", std::nullopt},
      {"a name that is no text", R"({"name": ["Ring"], "refName": "Ring", "namespace": "ITEM"})", std::nullopt},
      {"a key given twice", R"({"name": "A", "name": "B", "refName": "Ring", "namespace": "ITEM"})", std::nullopt},
      {"an array short of a value", R"(["Ring", "Ring", "ITEM"])", std::nullopt},
      {"an array with a value too many", R"(["Ring", "Ring", "ITEM", null, 1])", std::nullopt},
      {"text after the value", R"({"name": "Ring", "refName": "Ring", "namespace": "ITEM"} x)", std::nullopt},
      {"two values", R"({"namespace": "ITEM"} {"namespace": "ITEM"})", std::nullopt},
      {"an opening bracket", "[", std::nullopt},
      {"a closing bracket", "]", std::nullopt},
      {"an empty line", "  ", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read_name_row(c.line), c.row);
  }
}

// Follows rows from the items text into the two maps. The exact namespace "UNIQUE" sends a row to
// `uniques`; "ITEM" goes to `bases`, and so does "Unique", so the comparison minds case. Rows
// lacking either name are dropped without spoiling the rest, as are the bracket lines.
TEST(NameRows, BasesAndUniques) {
  // The last row is split in the middle of its name on purpose: a hex escape in C++ takes in as
  // many hex digits as follow, so the "e" of "er" would become part of the escape if it stood in
  // the same literal.
  const std::string items =
      "[\n"
      R"({"name": "Saphirring", "refName": "Sapphire Ring", "namespace": "ITEM", "craftable": {"category": "Ring"}},)"
      "\n"
      R"({"name": "Saphirring", "refName": "Later Ring", "namespace": "ITEM"},)"
      "\r\n"
      R"({"name": "Saphirring", "refName": "Ventor's Gamble", "namespace": "UNIQUE"},)"
      "\n"
      R"({"name": "Ohne Englisch", "namespace": "UNIQUE"},)"
      "\n"
      R"({"refName": "Without A Name", "namespace": "ITEM"},)"
      "\n"
      R"({"name": "Ander\u00a0Fall", "refName": "Other Case", "namespace": "Unique"},)"
      "\n"
      "{\"name\": \"Schmal\xE2\x80\xAF"
      "er\xE2\x80\x8B\xE3\x85\xA4 Ring\", \"refName\": \"Thin Ring\", \"namespace\": \"ITEM\", "
      "\"craftable\": {}},\n"
      "]";
  const Names names = names_of(kEnglishStats, kForeignStats, items);
  EXPECT_EQ(names.language, "de");
  // The first base of a name stays: "Saphirring" keeps "Sapphire Ring" and its category, and
  // "Later Ring" is ignored. The unique of the same name does not clash, as it lives in the other
  // map. Special blanks come out as plain single ones, giving "Ander Fall" and "Schmal er Ring",
  // and an empty craftable object leaves the category absent.
  EXPECT_EQ(names.bases, (TextMap<NamesBase>{{"Saphirring", {"Sapphire Ring", "Ring"}},
                                             {"Ander Fall", {"Other Case", std::nullopt}},
                                             {"Schmal er Ring", {"Thin Ring", std::nullopt}}}));
  EXPECT_EQ(names.uniques, (TextMap<std::string>{{"Saphirring", "Ventor's Gamble"}}));
}

// ---------------------------------------------------------------------------
// Rows of the stats texts.

TEST(ModRows, LinesAndForms) {
  // A line of a stats text may hold several rows, hence the vector. No value means that the line
  // as a whole did not read, which differs from a row with an empty list of matchers.
  struct Case {
    const char* what;
    std::string line;
    std::optional<std::vector<ModRow>> rows;
  };
  // Shows the defaults: a matcher that gives only its string is not negated and has no value, and
  // a row without trade ids is not pseudo.
  const ModRow life{"# to maximum Life", "life", {Matcher{"# to maximum Life", false, std::nullopt}}, false};
  const ModRow bare{"# to maximum Life", std::nullopt, {Matcher{"#", true, 1.5}}, false};
  // Rules the table pins down: a null id counts as absent, but a null negate is an error. The
  // matchers key must be there, though its list may be empty. A row array needs all three of its
  // values, while a matcher array may stop after the first and may not go past the third. One
  // unreadable row inside "stats" voids its whole line. A row is pseudo only if its trade ids are
  // of the pseudo kind alone; an "explicit" list beside it clears the flag.
  const Case cases[] = {
      {"one row", R"({"ref": "# to maximum Life", "id": "life", "matchers": [{"string": "# to maximum Life"}]},)",
       std::vector{life}},
      {"one row as an array", R"(["# to maximum Life", "life", [["# to maximum Life"]]])", std::vector{life}},
      {"matchers as arrays that stop early", R"(["# to maximum Life", null, [["#", true, 1.5]]])", std::vector{bare}},
      {"several rows in order",
       R"({"x": 1, "stats": [["# to maximum Life", "life", [["# to maximum Life", false]]], )"
       R"({"ref": "# to maximum Life", "id": null, "matchers": [{"string": "#", "negate": true, "value": 1.5}]}]})",
       std::vector{life, bare}},
      {"several rows with one unreadable",
       R"({"stats": [["# to maximum Life", "life", [["# to maximum Life"]]], {"ref": "#"}]})", std::nullopt},
      {"a list only in the object form", R"([[["# to maximum Life", "life", [["# to maximum Life"]]]]])", std::nullopt},
      {"pseudo trade ids only",
       R"({"ref": "#", "matchers": [], "trade": {"ids": {"pseudo": ["pseudo.pseudo_total_life"]}}})",
       std::vector{ModRow{"#", std::nullopt, {}, true}}},
      {"pseudo and other trade ids",
       R"({"ref": "#", "matchers": [], "trade": {"ids": {"pseudo": ["p"], "explicit": ["e"]}}})",
       std::vector{ModRow{"#", std::nullopt, {}, false}}},
      {"no ref", R"({"id": "life", "matchers": []})", std::nullopt},
      {"no matchers", R"({"ref": "#", "id": "life"})", std::nullopt},
      {"a matcher without its string", R"({"ref": "#", "matchers": [{"negate": true}]})", std::nullopt},
      {"a null negate", R"({"ref": "#", "matchers": [{"string": "#", "negate": null}]})", std::nullopt},
      {"a value that is no number", R"({"ref": "#", "matchers": [{"string": "#", "value": "1"}]})", std::nullopt},
      {"a row array short of a value", R"(["#", null])", std::nullopt},
      {"a matcher array with a value too many", R"(["#", null, [["#", false, 1, 2]]])", std::nullopt},
      {"a key given twice", R"({"ref": "#", "ref": "#", "matchers": []})", std::nullopt},
      {"no JSON", "ref: #", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read_mod_rows(c.line), c.rows);
  }
}

// Each case: English rows, the language's rows, and the `mods` they give.
TEST(ModRows, WordingsPairedWithEnglish) {
  // `mods` maps the language's wording, in the form used for lookup, to the English wording it is
  // translated into.
  struct Case {
    const char* what;
    std::string english;
    std::string foreign;
    TextMap<std::string> mods;
  };
  // Rows pair by ref and id together. An unflagged wording with as many "#" as the ref takes the
  // ref, so "own English #" is passed over. Otherwise the flags decide: "# Platz" with value 1
  // takes the second English wording, its own place. Place alone is not enough: "ein Schaden"
  // stands opposite "# to # Damage" but gets "one Damage", which carries the same value 1.
  // Duplicates go two ways: a later English row replaces an earlier one, whereas the first foreign
  // wording of a key stays.
  const Case cases[] = {
      {"a wording with the ref's numbers takes the ref, made without plus signs",
       R"({"ref": "+# to Spirit", "id": "s", "matchers": [{"string": "own English #"}]})",
       R"({"ref": "+# to Spirit", "id": "s", "matchers": [{"string": "+#   zu  GEIST "}]})",
       {{"# zu geist", "# to Spirit"}}},
      {"a flagged wording takes the English one at its place when the lists are as long",
       R"({"ref": "# Charm Slot", "matchers": [{"string": "# Charm Slots"}, {"string": "# Charm Slot", "value": 1}]})",
       R"({"ref": "# Charm Slot", "matchers": [{"string": "# Plätze"}, {"string": "# Platz", "value": 1}]})",
       {{"# plätze", "# Charm Slot"}, {"# platz", "# Charm Slot"}}},
      {"a negated wording takes the first English one with its flags when the lists differ",
       R"({"ref": "#% increased Speed", "matchers": [{"string": "a"}, {"string": "#% reduced Speed", "negate": true}, )"
       R"({"string": "#% less Speed", "negate": true}]})",
       R"({"ref": "#% increased Speed", "matchers": [{"string": "#% verringerte", "negate": true}]})",
       {{"#% verringerte", "#% reduced Speed"}}},
      {"a wording whose flags no English wording has adds nothing",
       R"({"ref": "#% increased Speed", "matchers": [{"string": "#% increased Speed"}]})",
       R"({"ref": "#% increased Speed", "matchers": [{"string": "#% verringerte", "negate": true}, )"
       R"({"string": "#% erhöhte"}]})",
       {{"#% erhöhte", "#% increased Speed"}}},
      {"a wording with another count of numbers than the ref takes an English one with its flags",
       R"({"ref": "# to # Damage", "matchers": [{"string": "# to # Damage"}, {"string": "one Damage", "value": 1}]})",
       R"({"ref": "# to # Damage", "matchers": [{"string": "ein Schaden", "value": 1}, {"string": "# Schaden"}]})",
       {{"ein schaden", "one Damage"}, {"# schaden", "# to # Damage"}}},
      {"a stat whose id is absent on one side does not pair",
       R"({"ref": "# to Spirit", "matchers": [{"string": "# to Spirit"}]})",
       R"({"ref": "# to Spirit", "id": "s", "matchers": [{"string": "# zu Geist"}]})",
       {}},
      {"a later English row with the same pair replaces the earlier",
       R"({"ref": "# to Spirit", "matchers": [{"string": "old"}, {"string": "x", "value": 2}]})"
       "\n"
       R"({"ref": "# to Spirit", "matchers": [{"string": "new", "value": 2}]})",
       R"({"ref": "# to Spirit", "matchers": [{"string": "zwei Geist", "value": 2}]})",
       {{"zwei geist", "new"}}},
      {"the first of two wordings with one key stays",
       R"({"ref": "# to Spirit", "id": "a", "matchers": [{"string": "# to Spirit"}]})"
       "\n"
       R"({"ref": "# to Mana", "id": "b", "matchers": [{"string": "# to Mana"}]})",
       R"({"ref": "# to Spirit", "id": "a", "matchers": [{"string": "# Zu Geist"}]})"
       "\n"
       R"({"ref": "# to Mana", "id": "b", "matchers": [{"string": "#  zu\u00a0geist"}, {"string": "# zu Mana"}]})",
       {{"# zu geist", "# to Spirit"}, {"# zu mana", "# to Mana"}}},
      {"rows of several lines pair one by one",
       R"({"stats": [{"ref": "# to Spirit", "matchers": [{"string": "# to Spirit"}]}, )"
       R"({"ref": "# to Mana", "matchers": [{"string": "# to Mana"}]}]})",
       R"({"stats": [{"ref": "# to Mana", "matchers": [{"string": "# zu Mana"}]}]})",
       {{"# zu mana", "# to Mana"}}},
      {"the trade site's totals are left out, on either side",
       R"({"ref": "+# total maximum Life", "matchers": [{"string": "+# total maximum Life "}], )"
       R"("trade": {"ids": {"pseudo": ["pseudo.pseudo_total_life"]}}})"
       "\n"
       R"({"ref": "# Mods", "matchers": [{"string": "# Mods"}]})",
       R"({"ref": "+# total maximum Life", "matchers": [{"string": "+# 最大生命 "}]})"
       "\n"
       R"({"ref": "# Mods", "matchers": [{"string": "# Mods"}], "trade": {"ids": {"pseudo": ["p"]}}})",
       {}},
  };
  // An extra row is appended to both stats texts because some cases expect no wordings at all, and
  // texts that pair nothing would be refused before `mods` could be compared.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The Spirit pair of the fixture keeps the result usable; it is left
    // out of the comparison.
    auto names =
        read_names_rows("de", c.english + "\n" + R"({"ref": "x", "id": "fixture", "matchers": [{"string": "x"}]})",
                        c.foreign + "\n" + R"({"ref": "x", "id": "fixture", "matchers": [{"string": "y"}]})", kOneBase);
    // Fatal, since the lines below read through `names`; a failure here ends the test with the
    // remaining cases untried.
    ASSERT_TRUE(names) << names.error();
    // "y" is the appended row's foreign wording. It has no "#", like its ref "x", and so becomes a
    // key of its own that no case uses.
    names->mods.erase("y");
    EXPECT_EQ(names->mods, c.mods);
  }
}

// ---------------------------------------------------------------------------
// Texts that give no names data.

TEST(NamesRows, UnusableTextsSayWhy) {
  // Valid JSON as a whole, but the reader works line by line and no single line of it is a
  // complete row, so it yields no bases.
  const std::string pretty =
      "{\n  \"name\": \"Wegstein\",\n  \"refName\": \"Waystone\",\n  \"namespace\": \"ITEM\"\n}\n";
  // `error_part` names the text that the message must blame, without the language code in front of
  // it.
  struct Case {
    const char* what;
    std::string english;
    std::string foreign;
    std::string items;
    std::string error_part;
  };
  // Each case leaves either the bases or the wordings empty. English stats that match nothing are
  // blamed on the language's stats text, since an empty set of pairs is what shows. The stats row
  // wrapped in brackets fails because the outer array is taken for a row in array form, and it
  // holds one value instead of three.
  const Case cases[] = {
      {"items pretty-printed over several lines", kEnglishStats, kForeignStats, pretty, "items text"},
      {"items that are only unique rows", kEnglishStats, kForeignStats,
       R"({"name": "Kopf", "refName": "Head", "namespace": "UNIQUE"})", "items text"},
      {"empty items", kEnglishStats, kForeignStats, "", "items text"},
      {"an HTML page for the stats", kEnglishStats, "<html>\n<body>Not Found</body>\n</html>", kOneBase, "stats text"},
      {"English stats that pair with nothing", R"({"ref": "# to Mana", "matchers": [{"string": "# to Mana"}]})",
       kForeignStats, kOneBase, "stats text"},
      {"a stats text of one JSON array", kEnglishStats, std::string("[") + kForeignStats + "]", kOneBase, "stats text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Uses "fr" although the fixtures are German: the code is only a label here, and the check
    // below proves that the message quotes the one passed in.
    auto names = read_names_rows("fr", c.english, c.foreign, c.items);
    ASSERT_FALSE(names);
    // For the first case this looks for "the fr items text". The message must also name the
    // expected format, so that a reader of it learns both which text is wrong and what it should
    // have been.
    EXPECT_NE(names.error().find("the fr " + c.error_part), std::string::npos) << names.error();
    EXPECT_NE(names.error().find("newline-delimited JSON"), std::string::npos) << names.error();
  }
  // Without unique rows the data is still usable.
  EXPECT_TRUE(read_names_rows("fr", kEnglishStats, kForeignStats, kOneBase));
}

// ---------------------------------------------------------------------------
// The real files.

Names real_names(const std::string& code) {
  // Three files make one language: the English stats serve as the other half of the pairing, while
  // the items need no English file because each row carries its own English name.
  auto names = read_names_rows(code, testing::read_file(kNames + "en/stats.ndjson"),
                               testing::read_file(kNames + code + "/stats.ndjson"),
                               testing::read_file(kNames + code + "/items.ndjson"));
  // The message is picked by a condition so that the error is read only when there is one. As in
  // `names_of`, a failure goes on with an empty `Names`.
  EXPECT_TRUE(names) << code << ": " << (names ? "" : names.error());
  return names ? std::move(*names) : Names{};
}

TEST(NamesFiles, EveryLanguageHasBasesUniquesAndWordings) {
  for (const std::string code : {"cmn-Hant", "de", "es", "fr", "ja", "ko", "pt", "ru"}) {
    SCOPED_TRACE(code);
    const Names names = real_names(code);
    EXPECT_EQ(names.language, code);
    // Floors rather than exact counts, so the data may grow without touching the test, while a
    // reader that drops many rows still shows.
    EXPECT_GT(names.bases.size(), 2000u);
    EXPECT_GT(names.uniques.size(), 400u);
    EXPECT_GT(names.mods.size(), 2000u);
    // Every English wording is one of the English file's, with "#" for "+#".
    for (const auto& [key, english] : names.mods) {
      // Fatal inside the loop, so a fault shared by thousands of entries is reported once instead
      // of thousands of times.
      ASSERT_EQ(english.find("+#"), std::string::npos) << key;
      ASSERT_EQ(english.find("total maximum Life"), std::string::npos) << key;
      // A key must already be what lower_text makes of it; a key with a capital left in it could
      // not be found by a lookup in lower case.
      ASSERT_EQ(key, lower_text(key)) << key;
    }
  }
}

TEST(NamesFiles, KnownEntries) {
  // A null `unique` means that no unique is checked for that language, and `english_unique` is
  // then null as well.
  struct Case {
    const char* code;
    const char* base;
    NamesBase english_base;
    const char* unique;
    const char* english_unique;
    const char* wording;
    const char* english_wording;
  };
  // Base and unique names keep their capitals as keys, while wordings are looked up in lower case:
  // "Wegstein (Level 16)" but "# zu maximalem leben". The Chinese wording has no blank after "#",
  // a detail that the test of the totals below depends on.
  const Case cases[] = {
      {"de",
       "Wegstein (Level 16)",
       {"Waystone (Tier 16)", "Map"},
       "Adonias Ego",
       "Adonia's Ego",
       "# zu maximalem leben",
       "# to maximum Life"},
      {"fr",
       "Arc géminé",
       {"Gemini Bow", "Bow"},
       nullptr,
       nullptr,
       "#% d'augmentation de la vitesse d'attaque",
       "#% increased Attack Speed"},
      {"cmn-Hant", "雙子之弓", {"Gemini Bow", "Bow"}, nullptr, nullptr, "#最大生命", "# to maximum Life"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const Names names = real_names(c.code);
    auto base = names.bases.find(c.base);
    // Must be fatal: `base` is read through on the next line, and the end iterator may not be. The
    // same holds for the two lookups that follow.
    ASSERT_NE(base, names.bases.end());
    EXPECT_EQ(base->second, c.english_base);
    if (c.unique != nullptr) {
      auto unique = names.uniques.find(c.unique);
      ASSERT_NE(unique, names.uniques.end());
      EXPECT_EQ(unique->second, c.english_unique);
    }
    auto wording = names.mods.find(c.wording);
    ASSERT_NE(wording, names.mods.end());
    EXPECT_EQ(wording->second, c.english_wording);
  }
}

// The trade site's total of maximum life shares its Traditional Chinese
// wording with the life line, blank after the number aside: neither the
// names data nor the trade data pairing may turn a copied line into it.
TEST(NamesFiles, TotalsAreNeverTheTranslationOfALine) {
  // Folder of the second source for a `Names`: the same kind of filter file in two languages,
  // paired with each other instead of read row by row.
  const std::string trade = std::string(BRINDLET_TEST_DATA) + "/trade2/xiletrade/";
  auto paired = names_from_trade_data("cmn-Hant", testing::read_data_file(trade + "en-US/FiltersTwo.json"),
                                      testing::read_data_file(trade + "zh-TW/FiltersTwo.json"), "", "");
  ASSERT_TRUE(paired) << paired.error();
  // The English wordings of the totals, as `mods` would hold them.
  TextSet totals;
  const std::string english = testing::read_file(kNames + "en/stats.ndjson");
  // Walks the text line by line. `find` gives npos when no newline is left, and `min` turns that
  // into the end of the text, so a last line without a newline is read too. For "ab\ncd" the ends
  // are 2 and 5; `at` then becomes 6, beyond the size of 5, and the loop stops.
  for (std::size_t at = 0; at < english.size();) {
    std::size_t end = std::min(english.find('\n', at), english.size());
    // A line that does not read is passed over here; that each shipped line reads is checked by
    // the bounds test below.
    if (auto rows = read_mod_rows(std::string_view(english).substr(at, end - at))) {
      for (const auto& row : *rows) {
        // `mods` holds English wordings without the plus sign, so "+# total maximum Life" has to
        // be stored as "# total maximum Life" or the lookups below would not match anything.
        if (row.pseudo) totals.insert(replace_all(row.ref, "+#", "#"));
      }
    }
    at = end + 1;
  }
  // Guards the checks below: with no totals collected they would pass without having tested
  // anything.
  ASSERT_TRUE(totals.contains("# total maximum Life"));
  struct Case {
    const char* what;
    Names names;
  };
  // Both ways of building a `Names` must keep the totals out, so both run through the same checks.
  // `paired` is moved from here and must not be read afterwards.
  const Case cases[] = {{"names data", real_names("cmn-Hant")}, {"trade data", std::move(*paired)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [key, english] : c.names.mods) ASSERT_FALSE(totals.contains(english)) << key;
    // Here a blank stands between number and wording, as in the total's own wording, once with the
    // roll range and once without. The test does not fix what comes out, only that it is one line
    // and not the total.
    for (const char* line : {"+85(80-91) 最大生命", "+85 最大生命"}) {
      auto out = translate_mod_lines(c.names, "", {line});
      ASSERT_EQ(out.size(), 1u);
      EXPECT_EQ(out[0].find("total maximum Life"), std::string::npos) << out[0];
    }
    // Without the blank the line matches the life wording "#最大生命". The sign and the roll range are
    // carried over with the number, so "+85(80-91)" is kept whole in the English line although the
    // wording in `mods` has no plus sign.
    EXPECT_EQ(translate_mod_lines(c.names, "", {"+85(80-91)最大生命"}),
              std::vector<std::string>{"+85(80-91) to maximum Life"});
  }
}

// ---------------------------------------------------------------------------
// The bounds of what is read and built.

// The bounds hold every language of the shipped data twice over, so that a
// download filled from the shipped copy stays within them too; the words
// of a wording with less room, as the translator's work grows with their
// square.
TEST(NamesBounds, EveryShippedLanguageIsWellWithinThem) {
  // Running maxima over all languages. They start at zero, and the end of the test insists that
  // each has risen, so a measurement that was skipped cannot pass for a small one.
  std::size_t file = 0, line = 0, text = 0, wordings = 0, entries = 0, bytes = 0, words = 0, cache = 0;
  auto measure_text = [&](std::string_view t) { text = std::max(text, t.size()); };
  const std::string english = testing::read_file(kNames + "en/stats.ndjson");
  std::size_t languages = 0;
  // Goes by the folders found rather than a fixed list, so a language added to the data is
  // measured without a change here. The English folder takes part in the row measurements only.
  for (const auto& folder : std::filesystem::directory_iterator(kNames)) {
    if (!folder.is_directory()) continue;
    const std::string code = folder.path().filename().string();
    SCOPED_TRACE(code);
    for (const char* name : {"stats.ndjson", "items.ndjson"}) {
      const std::filesystem::path path = folder.path() / name;
      if (!std::filesystem::exists(path)) continue;
      const std::string rows = testing::read_file(path.string());
      file = std::max(file, rows.size());
      for (std::size_t at = 0; at < rows.size();) {
        const std::size_t end = std::min(rows.find('\n', at), rows.size());
        const std::string_view row = std::string_view(rows).substr(at, end - at);
        // Moves on before the `continue` for blank lines; placed after it, the first blank line
        // would be read again forever.
        at = end + 1;
        if (trim_white(row).empty()) continue;
        // Takes the raw row, trailing commas and blanks included, since the reader's limit applies
        // to the line as given and not to its trimmed form.
        line = std::max(line, row.size());
        // Every row of the data reads.
        if (std::string_view(name) == "stats.ndjson") {
          auto read = read_mod_rows(row);
          // Rows can be very long, so only the first 200 bytes go into the message.
          ASSERT_TRUE(read) << row.substr(0, 200);
          for (const auto& r : *read) {
            measure_text(r.ref);
            if (r.id) measure_text(*r.id);
            wordings = std::max(wordings, r.matchers.size());
            for (const auto& m : r.matchers) measure_text(m.string);
          }
        } else {
          auto read = read_name_row(row);
          ASSERT_TRUE(read) << row.substr(0, 200);
          // An absent text counts as empty, which leaves the maximum as it is.
          measure_text(read->name.value_or(""));
          measure_text(read->ref_name.value_or(""));
          measure_text(read->name_space);
          if (read->craftable) measure_text(read->craftable->category.value_or(""));
        }
      }
    }
    // English is the other half of the pairing and not a language to translate from, so no `Names`
    // is built for it and it does not count towards `languages`.
    if (code == "en") continue;
    ++languages;
    auto names = read_names_rows(code, english, testing::read_file((folder.path() / "stats.ndjson").string()),
                                 testing::read_file((folder.path() / "items.ndjson").string()));
    ASSERT_TRUE(names) << names.error();
    EXPECT_EQ(names_beyond_bounds(*names), std::nullopt);
    // The limit on entries is on the three maps together, so a language is measured by their sum
    // and not by its largest map.
    entries = std::max(entries, names->bases.size() + names->uniques.size() + names->mods.size());
    // Adds up the keys and values of all three maps, the optional category of a base included, to
    // have a figure comparable with kMostNamesBytes.
    std::size_t all = 0;
    for (const auto& [key, base] : names->bases)
      all += key.size() + base.name.size() + base.category.value_or("").size();
    for (const auto& [key, name] : names->uniques) all += key.size() + name.size();
    for (const auto& [key, wording] : names->mods) all += key.size() + wording.size();
    bytes = std::max(bytes, all);
    words = std::max(words, names->mod_words);
    cache = std::max(cache, write_names_cache(*names).size());
  }
  // Counted without English. Also keeps an empty or misplaced data folder from passing as a set of
  // languages within bounds.
  EXPECT_GE(languages, 9u);
  struct Bound {
    const char* what;
    std::size_t most;  // the most of the shipped data
    std::size_t bound;
    double room;  // how many times the most the bound must hold
  };
  // Each row compares the largest shipped figure, times its room, with the bound. For a bound of
  // 100, a room of 2 allows a shipped maximum of 50, and the 1.3 of the words allows 76.
  for (const Bound& b : std::initializer_list<Bound>{
           {"file bytes", file, kMostNamesFileBytes, 2},
           {"line bytes", line, kMostNamesLineBytes, 2},
           {"text bytes", text, kMostNamesTextBytes, 2},
           {"wordings a row", wordings, kMostRowWordings, 2},
           {"entries", entries, kMostNamesEntries, 2},
           {"bytes of keys and values", bytes, kMostNamesBytes, 2},
           {"cache bytes", cache, kMostNamesCacheBytes, 2},
           {"words a wording", words, kMostWordingWords, 1.3},
       }) {
    SCOPED_TRACE(b.what);
    EXPECT_GT(b.most, 0u);
    // Compared as doubles because the room may be a fraction; whole numbers would cut 1.3 down to
    // 1.
    EXPECT_LE(static_cast<double>(b.most) * b.room, static_cast<double>(b.bound)) << b.most;
  }
}

std::string item_line(const std::string& name, const std::string& ref, const std::string& space,
                      const std::string& category) {
  // The texts go in as they are, with no JSON escaping, so callers must pass none with quotes or
  // backslashes. The craftable part is written even for an empty category.
  return R"({"name": ")" + name + R"(", "refName": ")" + ref + R"(", "namespace": ")" + space +
         R"(", "craftable": {"category": ")" + category + "\"}}";
}

// A stat row whose wordings are `count` times `wording`, or the wordings
// "<wording><n>" when `numbered`.
std::string stat_line(const std::string& ref, const std::string& id, const std::string& wording, std::size_t count,
                      bool numbered = false) {
  // Like `item_line`, this does not escape its texts. A count of zero gives an empty list of
  // matchers, which still reads as a row.
  std::string row = R"({"ref": ")" + ref + R"(", "id": ")" + id + R"(", "matchers": [)";
  for (std::size_t i = 0; i < count; ++i) {
    if (i) row += ", ";
    // With `numbered`, "# " and a count of 2 give "# 0" and "# 1". Without it the wordings are all
    // alike, which is enough to test how many a row may have but would leave a single key in
    // `mods`.
    row += R"({"string": ")" + wording + (numbered ? std::to_string(i) : "") + "\"}";
  }
  return row + "]}";
}

TEST(NamesBounds, RowsBeyondABoundAreNoRows) {
  // The longest text that is still allowed; `over` is one byte longer, so the pair fixes the limit
  // as inclusive.
  const std::string at(kMostNamesTextBytes, 'a');
  const std::string over(kMostNamesTextBytes + 1, 'a');
  const std::string row = item_line("Ring", "Ring", "ITEM", "Ring");
  struct Case {
    const char* what;
    std::string line;
    bool reads;
  };
  // Each text of a row is pushed over the limit alone, with the others short, so that a missing
  // check on any one of them shows. The namespace of the first case is a run of "a", which shows
  // that the row reader accepts any text there. For the line limit a short row is padded with
  // blanks up to exactly the bound, then one byte more: blanks the reader would drop still count.
  const Case items[] = {
      {"texts as long as the bound", item_line(at, at, at, at), true},
      {"a name over it", item_line(over, "Ring", "ITEM", "Ring"), false},
      {"an English name over it", item_line("Ring", over, "ITEM", "Ring"), false},
      {"a namespace over it", item_line("Ring", "Ring", over, "Ring"), false},
      {"a category over it", item_line("Ring", "Ring", "ITEM", over), false},
      {"a line as long as the bound", row + std::string(kMostNamesLineBytes - row.size(), ' '), true},
      {"a line over it", row + std::string(kMostNamesLineBytes + 1 - row.size(), ' '), false},
  };
  for (const auto& c : items) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read_name_row(c.line).has_value(), c.reads);
  }
  // Same limits for stats rows, plus the count of wordings. The last case puts a good row beside
  // one that is over: the whole line is turned down, not just the bad row.
  const Case stats[] = {
      {"texts as long as the bound", stat_line(at, at, at, 1), true},
      {"a ref over it", stat_line(over, "s", "#", 1), false},
      {"an id over it", stat_line("#", over, "#", 1), false},
      {"a wording over it", stat_line("#", "s", over, 1), false},
      {"as many wordings as the bound", stat_line("#", "s", "#", kMostRowWordings), true},
      {"a wording more", stat_line("#", "s", "#", kMostRowWordings + 1), false},
      {"a row over it among others",
       R"({"stats": [)" + stat_line("#", "s", "#", 1) + ", " + stat_line(over, "s", "#", 1) + "]}", false},
  };
  for (const auto& c : stats) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read_mod_rows(c.line).has_value(), c.reads);
  }
}

// Texts each of which would build data beyond a bound: what reads is
// within all of them, and data that would go beyond the whole is refused.
TEST(NamesBounds, WhatIsBuiltStaysWithinThem) {
  // The "#" counts as the first word, so words(3) is "# w w".
  auto words = [](std::size_t count) {
    std::string wording = "#";
    for (std::size_t i = 1; i < count; ++i) wording += " w";
    return wording;
  };
  // Each wording of these takes the ref, of nearly the most bytes a text has.
  const std::string ref = "# " + std::string(kMostNamesTextBytes - 8, 'r');
  // Three stats, each within the limits of a row, whose wordings all take the long ref as their
  // English text. The ref is thus stored once per wording, and small input grows into data beyond
  // the bound for the whole.
  std::string long_english, long_foreign;
  for (int stat = 0; stat < 3; ++stat) {
    long_english += stat_line(ref, std::to_string(stat), "#", 1) + "\n";
    // The stat's number goes into the wording, so stat 1 gives "#1x0", "#1x1" and so on. Were the
    // keys the same across stats, later ones would be dropped as duplicates and the total would
    // stay too small.
    long_foreign +=
        stat_line(ref, std::to_string(stat), "#" + std::to_string(stat) + "x", kMostRowWordings, true) + "\n";
  }
  std::string many_bases, many_english;
  // Runs up to and including the bound, which makes one entry too many. The running number keeps
  // the names and the ids distinct, since repeated ones would fold into a single entry.
  for (std::size_t i = 0; i <= kMostNamesEntries; ++i) {
    many_bases += item_line("Ring " + std::to_string(i), "Ring", "ITEM", "Ring") + "\n";
    many_english += R"({"ref": "#", "id": ")" + std::to_string(i) +
                    R"(", "matchers": []})"
                    "\n";
  }
  struct Case {
    const char* what;
    std::string english;
    std::string foreign;
    std::string items;
    bool reads;
    TextMap<std::string> mods;  // what reads, the fixture's wording aside
  };
  // Two outcomes are told apart. A single wording or row over its own limit is left out and the
  // rest still reads, as in the first two cases: of the two long wordings only the one with
  // exactly the allowed words remains. Data over a limit on the whole is refused outright rather
  // than cut short. The last case is over by just the length of the base row and its newline.
  const Case cases[] = {
      {"a wording of more words than the bound",
       R"({"ref": "# x", "id": "w", "matchers": [{"string": "# x"}]})",
       stat_line("# x", "w", words(kMostWordingWords + 1), 1) + "\n" +
           stat_line("# x", "w", words(kMostWordingWords), 1),
       kOneBase,
       true,
       {{words(kMostWordingWords), "# x"}}},
      {"a stat whose ref is over the bound, its wordings many",
       stat_line("# " + std::string(kMostNamesTextBytes, 'r'), "r", "#", 1),
       stat_line("# " + std::string(kMostNamesTextBytes, 'r'), "r", "# ", 3000, true),
       kOneBase,
       true,
       {}},
      {"wordings that would make more bytes than the bound", long_english, long_foreign, kOneBase, false, {}},
      {"more bases than the bound", kEnglishStats, kForeignStats, many_bases, false, {}},
      {"more English rows than the bound", many_english, kForeignStats, kOneBase, false, {}},
      {"an items text over the bound",
       kEnglishStats,
       kForeignStats,
       kOneBase + std::string("\n") + std::string(kMostNamesFileBytes, ' '),
       false,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The Spirit rows are added to every case, so there is always a pair that would make the data
    // usable. A refusal must then come from a bound and not from a lack of wordings.
    auto names = read_names_rows("de", c.english + "\n" + kEnglishStats, c.foreign + "\n" + kForeignStats, c.items);
    EXPECT_EQ(names.ok(), c.reads) << (names ? "" : names.error());
    // The mismatch has already been reported, and the checks below assume the expected outcome.
    if (names.ok() != c.reads) continue;
    if (!names) {
      // A refusal for size speaks of the names data as a whole, unlike the messages for unusable
      // texts, which name the stats or the items text.
      EXPECT_NE(names.error().find("the de names data"), std::string::npos) << names.error();
      continue;
    }
    EXPECT_EQ(names_beyond_bounds(*names), std::nullopt);
    EXPECT_LE(names->mod_words, kMostWordingWords);
    names->mods.erase("# zu geist");
    EXPECT_EQ(names->mods, c.mods);
  }
}

// However the data was built, the translator tries no span of copied lines
// of more words than a wording may have.
TEST(NamesBounds, TheTranslatorTriesNoLongerSpan) {
  // A copied line of `count` words with the number 5 as its first: line(3) is "5 w w".
  auto line = [](std::size_t count) {
    std::string text = "5";
    for (std::size_t i = 1; i < count; ++i) text += " w";
    return text;
  };
  // Filled by hand, past the reader and its limits, so that it can hold a wording that reading
  // would have left out.
  Names names;
  names.language = "de";
  // Swaps the leading "5" for "#" to turn a copied line into its wording: "5 w w" becomes "# w w".
  names.mods = {{"#" + line(kMostWordingWords).substr(1), "# within"},
                {"#" + line(kMostWordingWords + 1).substr(1), "# beyond"}};
  // `mod_words` is wrong on purpose, once too low and once over the limit. The result must be the
  // same for both, so the translator may neither rely on a zero nor trust a count that is too
  // large.
  for (std::size_t counted : {std::size_t{0}, kMostWordingWords + 1}) {
    SCOPED_TRACE(counted);
    names.mod_words = counted;
    EXPECT_EQ(translate_mod_lines(names, "", {line(kMostWordingWords)}), std::vector<std::string>{"5 within"});
    // The longer line comes back unchanged although it has its own entry, and although its first
    // words alone would match "# within": a wording that covers only the start of a line does not
    // translate it.
    EXPECT_EQ(translate_mod_lines(names, "", {line(kMostWordingWords + 1)}),
              std::vector<std::string>{line(kMostWordingWords + 1)});
  }
}

// ---------------------------------------------------------------------------
// Arbitrary and mangled texts: nothing may crash or hang.

const std::vector<std::string>& pieces() {
  // Mixes JSON syntax and the keys the readers know, so that random joins sometimes come close to
  // real rows, with troublesome parts: a number beyond the range of a double, half a surrogate
  // pair, broken UTF-8 and blanks of other kinds. The zero byte is built by count because a string
  // made from a literal would end before it.
  static const std::vector<std::string> p = {
      "{",
      "}",
      "[",
      "]",
      ",",
      ":",
      "\"",
      "\n",
      "\r\n",
      " ",
      "null",
      "true",
      "false",
      "1",
      "-1e400",
      "1.5",
      "\"name\"",
      "\"refName\"",
      "\"namespace\"",
      "\"UNIQUE\"",
      "\"ITEM\"",
      "\"craftable\"",
      "\"category\"",
      "\"stats\"",
      "\"ref\"",
      "\"id\"",
      "\"matchers\"",
      "\"string\"",
      "\"negate\"",
      "\"value\"",
      "\"trade\"",
      "\"ids\"",
      "\"pseudo\"",
      "\"#\"",
      "\"+# zu Geist\"",
      "\\u00a0",
      "\\ud800",
      "\\\"",
      "\xE2\x80\x8B",
      "\xC2\xA0",
      "\xFF",
      "\x80",
      "\xE3\x85",
      std::string(1, '\0'),
  };
  return p;
}

std::string random_text(std::mt19937& rng) { return testing::random_text(rng, pieces(), 80, 5); }

TEST(NamesFuzz, RandomTextsNeverBreakTheReader) {
  // A fixed seed makes the same texts on each run, so a failure can be repeated.
  std::mt19937 rng(20261231);
  for (int round = 0; round < 3000; ++round) {
    // Drawn in separate statements, which fixes the order in which the three texts use the
    // generator.
    const std::string a = random_text(rng);
    const std::string b = random_text(rng);
    const std::string c = random_text(rng);
    (void)read_name_row(a);
    (void)read_mod_rows(b);
    // Most of this is about not crashing, but a result that does read must keep the promise of a
    // usable `Names`: at least one base and at least one wording.
    if (auto names = read_names_rows("de", a, b, c)) {
      EXPECT_FALSE(names->bases.empty());
      EXPECT_FALSE(names->mods.empty());
    }
  }
}

// Real rows cut and spliced at random places: whatever still reads gives
// a usable `Names` or says why not.
TEST(NamesFuzz, MangledRows) {
  // Covers both shapes of a stats line, a bare row and a "stats" list, so that cuts and splices
  // can fall inside the nested form as well.
  const std::string english =
      R"({"ref": "# to maximum Life", "id": "life", "matchers": [{"string": "# to maximum Life"}]})"
      "\n"
      R"({"stats": [{"ref": "# Charm Slot", "matchers": [{"string": "# Charm Slots"}, {"string": "# Charm Slot", "value": 1}]}]})"
      "\n";
  const std::string foreign =
      R"({"ref": "# to maximum Life", "id": "life", "matchers": [{"string": "# zu maximalem Leben"}]})"
      "\n"
      R"({"stats": [{"ref": "# Charm Slot", "matchers": [{"string": "# Plätze"}, {"string": "# Platz", "value": 1}]}]})"
      "\n";
  const std::string items =
      R"({"name": "Wegstein", "refName": "Waystone", "namespace": "ITEM", "craftable": {"category": "Map"}})"
      "\r\n"
      R"({"name": "Kopf", "refName": "Head", "namespace": "UNIQUE"})"
      "\n";
  std::mt19937 rng(7);
  // Takes the text by value, so each round starts from the intact rows and damage does not pile
  // up. The generator is shared by reference; a copy would repeat the same damage in every round.
  auto mangle = [&](std::string text) {
    return testing::mangled(rng, std::move(text), [](std::mt19937& r) { return random_text(r); });
  };
  for (int round = 0; round < 2000; ++round) {
    auto names = read_names_rows("de", mangle(english), mangle(foreign), mangle(items));
    if (names) {
      EXPECT_FALSE(names->bases.empty());
      EXPECT_FALSE(names->mods.empty());
    } else {
      // A refusal without a reason counts as a failure, whatever the damage was.
      EXPECT_FALSE(names.error().empty());
    }
  }
}

}  // namespace
}  // namespace brindlet
