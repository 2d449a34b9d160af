/*
 * Follows mod data from a community export to the description of one mod, checking each stage by
 * itself and then the whole chain on real tables. read_mod_export turns two JSON texts, mods and
 * bases, into a ModPool, which write_mod_pool and read_mod_pool carry through its file form.
 * base_of_item and rollable_rows then pick the rows that fit an item, and describe_mod matches
 * those rows against the English stat list to get names, stat ids and tiers. Small handwritten
 * records drive the early tests, while the last ones read the shared test data.
 */
#include "item/mods.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "base/json.h"
#include "support/test_data.h"

namespace brindlet {
namespace {

const std::string kData = BRINDLET_TEST_DATA;

using testing::read_file;

// The list is read and built at the first call, then shared by later callers. If the build fails,
// the failure is recorded in the test that called first, and an empty index is handed out, so
// later tests find no matches instead of reading a missing value.
const StatIndex& english_index() {
  static const StatIndex index = [] {
    auto built = build_stat_index(read_file(kData + "/trade2/en/stats.json"));
    EXPECT_TRUE(built.ok()) << built.error();
    return built.ok() ? std::move(*built) : StatIndex{};
  }();
  return index;
}

// One released item base.
const char* const kOneBase =
    R"({"b1":{"domain":"item","name":"Ruby Ring","release_state":"released","tags":["ring","default"]}})";

// Gives one member, "key":{...}, and no complete document, so callers wrap it with object_of or
// braces of their own. `text` and `weights` go in as raw JSON: a caller passes the quotes of a
// string itself, and can pass null or 5 just as well. The other strings are quoted here but not
// escaped. The key serves as the name too, so row names in a result tell which records survived.
// `level` is signed to let a test write -1.
std::string mod_record(std::string_view key, std::string_view type, std::string_view generation, int level,
                       std::string_view text, std::string_view weights = R"([{"tag":"ring","weight":100}])",
                       std::string_view domain = "item") {
  std::string out = "\"" + std::string(key) + "\":{\"domain\":\"" + std::string(domain) + "\",\"generation_type\":\"" +
                    std::string(generation) + "\",\"name\":\"" + std::string(key) +
                    "\",\"required_level\":" + std::to_string(level) + ",\"spawn_weights\":" + std::string(weights) +
                    ",\"text\":" + std::string(text) + ",\"type\":\"" + std::string(type) + "\"}";
  return out;
}

// Past the opening brace the text is longer than one character, which is how the comma is left out
// before the first member. Repeated keys are written as given.
std::string object_of(std::initializer_list<std::string> members) {
  std::string out = "{";
  for (const auto& m : members) {
    if (out.size() > 1) out += ',';
    out += m;
  }
  return out + "}";
}

// Keeps the order of the rows, so comparing the names checks the sorting of a family as well as
// its content.
std::vector<std::string> row_names(const Family& family) {
  std::vector<std::string> out;
  for (const auto& row : family.rows) out.push_back(row.name);
  return out;
}

// --- the export ----------------------------------------------------------------

TEST(ModExport, ConvertsTexts) {
  struct Case {
    std::string_view in, out;
  };
  // The first bound is written in front of the range as if it were the rolled value: "(20-30)%"
  // becomes "20(20-30)%". A minus before the bracket belongs to both bounds, so "-(20-10)%"
  // becomes "-20(-20--10)%", while a plus stays outside only. Brackets without two numbers, such
  // as "(a-b)" or "(-5)", stay as they are. Link markup gives way to its shown words, unless it is
  // never closed.
  for (const Case& c : std::initializer_list<Case>{
           {"Adds (1-2) to (3-5) [Fire|Fire] Damage", "Adds 1(1-2) to 3(3-5) Fire Damage"},
           {"(20-30)% increased Armour", "20(20-30)% increased Armour"},
           {"+(10-19) to maximum Life", "+10(10-19) to maximum Life"},
           {"-(20-10)% to [Resistances|Cold Resistance]", "-20(-20--10)% to Cold Resistance"},
           {"(0.5-1.5)% of Damage", "0.5(0.5-1.5)% of Damage"},
           {"(a-b) and () and (5 open", "(a-b) and () and (5 open"},
           {"(-5) alone", "(-5) alone"},
           {"[Physical|Physical Damage] and [Armour]", "Physical Damage and Armour"},
           {"+5 to [Strength", "+5 to [Strength"},
           {"Line one\n(5-7)% two", "Line one\n5(5-7)% two"},
       }) {
    EXPECT_EQ(convert_mod_text(c.in), c.out) << c.in;
  }
}

// Two names survive the seven records. Dropped are the unreleased base, the one tagged
// not_for_sale, the one of the crafted domain and the one that states no release state at all.
TEST(ModExport, KeepsReleasedBasesOfTheKnownDomains) {
  std::string bases = object_of({
      R"("a":{"domain":"item","name":"Kept","release_state":"released","tags":["ring"]})",
      R"("b":{"domain":"item","name":"Unreleased","release_state":"unreleased","tags":["ring"]})",
      R"("c":{"domain":"item","name":"NotForSale","release_state":"released","tags":["ring","not_for_sale"]})",
      R"("d":{"domain":"crafted","name":"Crafted","release_state":"released","tags":["ring"]})",
      R"("f":{"domain":"flask","name":"Twice","release_state":"released","tags":["second"]})",
      R"("e":{"domain":"misc","name":"Twice","release_state":"released","tags":["first"]})",
      R"("g":{"domain":"tablet","name":"NoState","tags":[]})",
  });
  // The mods need one record that can roll, because an export that leaves no family gives no pool
  // and the bases could not be looked at.
  std::string mods = object_of({mod_record("m1", "Life", "prefix", 1, "\"+(10-19) to maximum Life\"")});
  auto pool = read_mod_export(mods, bases);
  ASSERT_TRUE(pool.has_value());
  EXPECT_EQ(pool->bases.size(), 2u);
  EXPECT_TRUE(pool->bases.contains("Kept"));
  // The lower record key wins.
  ASSERT_TRUE(pool->bases.contains("Twice"));
  // Record "e" stands after "f" in the text and still wins, so the choice goes by key and not by
  // position. Domain and tags both come from the winning record; nothing is merged.
  EXPECT_EQ(pool->bases.at("Twice"), (Base{"misc", {"first"}}));
}

// Five of the thirteen records remain: m01 to m04 and m12. The others fall out one by one without
// spoiling the export: m05 to m07 by their generation type, m08 and m13 for having no text, m09
// and m10 because no weight is above zero, m11 by its domain.
TEST(ModExport, KeepsRollablePrefixesAndSuffixesInFamilies) {
  std::string mods = object_of({
      mod_record("m01", "Life", "prefix", 44, "\"+(60-69) to maximum Life\""),
      mod_record("m02", "Life", "prefix", 1, "\"+(10-19) to maximum Life\""),
      mod_record("m03", "Life", "prefix", 44, "\"+(70-79) to maximum Life\""),
      mod_record("m04", "Life", "suffix", 5, "\"+(1-2) to maximum Life\""),
      mod_record("m05", "Life", "unique", 5, "\"unique\""),
      mod_record("m06", "Life", "corrupted", 5, "\"corrupted\""),
      mod_record("m07", "Life", "implicit", 5, "\"implicit\""),
      mod_record("m08", "Life", "prefix", 5, "null"),
      mod_record("m09", "Life", "prefix", 5, "\"zero\"", R"([{"tag":"ring","weight":0}])"),
      mod_record("m10", "Life", "prefix", 5, "\"none\"", "[]"),
      mod_record("m11", "Life", "prefix", 5, "\"other domain\"", R"([{"tag":"ring","weight":1}])", "monster"),
      mod_record("m12", "Armour", "prefix", 9, "\"(20-30)% increased Armour\"",
                 R"([{"tag":"ring","weight":0},{"tag":"default","weight":5}])", "area"),
      R"("m13":{"domain":"item","generation_type":"prefix","type":"Life","spawn_weights":[{"tag":"ring","weight":3}]})",
  });
  auto pool = read_mod_export(mods, kOneBase);
  ASSERT_TRUE(pool.has_value());
  ASSERT_EQ(pool->families.size(), 3u);
  // Domain first ("area" < "item"), then prefix before suffix.
  EXPECT_EQ(pool->families[0].domain, "area");
  // A weight becomes a yes or no, and the entry with weight 0 must stay in its place. The first
  // entry that fits a base decides, so a ring is refused here by its own tag before "default" is
  // reached; without the zero entry the ring would get this mod.
  EXPECT_EQ(pool->families[0].rows[0].spawns, (std::vector<Spawn>{{"ring", false}, {"default", true}}));
  EXPECT_EQ(pool->families[0].rows[0].text, "20(20-30)% increased Armour");
  EXPECT_EQ(pool->families[1].affix, Affix::prefix);
  // Rows go from the highest required level down, 44, 44, 1, and equal levels keep the order of
  // the record keys, m01 before m03. describe_mod relies on this, as it takes the first row for
  // the best tier.
  EXPECT_EQ(row_names(pool->families[1]), (std::vector<std::string>{"m01", "m03", "m02"}));
  EXPECT_EQ(pool->families[1].rows[0].level, 44u);
  EXPECT_EQ(pool->families[2].affix, Affix::suffix);
  EXPECT_EQ(row_names(pool->families[2]), (std::vector<std::string>{"m04"}));
}

TEST(ModExport, RepeatedRecordKeysAndRepeatedFields) {
  // The two records differ in level and text, and both fields are checked below, which shows that
  // the later record replaces the earlier one whole.
  std::string first = mod_record("m1", "Life", "prefix", 1, "\"first\"");
  std::string second = mod_record("m1", "Life", "prefix", 2, "\"second\"");
  // A record id given twice: the later record wins.
  auto pool = read_mod_export("{" + first + "," + second + "}", kOneBase);
  ASSERT_TRUE(pool.has_value());
  ASSERT_EQ(pool->families.size(), 1u);
  ASSERT_EQ(pool->families[0].rows.size(), 1u);
  EXPECT_EQ(pool->families[0].rows[0].text, "second");
  EXPECT_EQ(pool->families[0].rows[0].level, 2u);
  // The same for bases.
  std::string bases = R"({"b":{"domain":"item","name":"Old","release_state":"released","tags":["ring"]},
                          "b":{"domain":"item","name":"New","release_state":"released","tags":["ring"]}})";
  auto rebased = read_mod_export("{" + first + "}", bases);
  ASSERT_TRUE(rebased.has_value());
  EXPECT_TRUE(rebased->bases.contains("New"));
  EXPECT_FALSE(rebased->bases.contains("Old"));

  // A key given twice inside one record: no pool.
  std::string doubled = R"({"m1":{"domain":"item","domain":"item","generation_type":"prefix","type":"Life",
                            "text":"x","spawn_weights":[{"tag":"ring","weight":1}]}})";
  EXPECT_FALSE(read_mod_export(doubled, kOneBase).has_value());
  // The rule against repeated fields reaches into nested objects: a spawn weight with two tags
  // refuses the whole export, just as a doubled field of the record does.
  std::string doubled_weight = R"({"m1":{"domain":"item","generation_type":"prefix","type":"Life","text":"x",
                            "spawn_weights":[{"tag":"ring","tag":"amulet","weight":1}]}})";
  EXPECT_FALSE(read_mod_export(doubled_weight, kOneBase).has_value());
  std::string doubled_base = R"({"b":{"domain":"item","name":"A","name":"B","release_state":"released"}})";
  EXPECT_FALSE(read_mod_export("{" + first + "}", doubled_base).has_value());
}

TEST(ModExport, UnreadableOrEmptyExportsGiveNoPool) {
  std::string good_mods = object_of({mod_record("m1", "Life", "prefix", 1, "\"+(1-2) to Life\"")});
  struct Case {
    std::string mods, bases;
  };
  // One bad value refuses the whole export, whichever record it is in: a negative level, a weight
  // that is a fraction, negative or 4294967296 (one more than 32 bits hold), or a text that is a
  // number. The legacy base and the unique mod are readable, but they leave no base or no family,
  // and that gives no pool either.
  std::vector<Case> cases{
      {"not json", kOneBase},
      {"[]", kOneBase},
      {good_mods, "[1]"},
      {good_mods + " x", kOneBase},
      {object_of({mod_record("m1", "Life", "prefix", -1, "\"t\"")}), kOneBase},
      {object_of({mod_record("m1", "Life", "prefix", 1, "\"t\"", R"([{"tag":"ring","weight":1.5}])")}), kOneBase},
      {object_of({mod_record("m1", "Life", "prefix", 1, "\"t\"", R"([{"tag":"ring","weight":-1}])")}), kOneBase},
      {object_of({mod_record("m1", "Life", "prefix", 1, "\"t\"", R"([{"tag":"ring","weight":4294967296}])")}),
       kOneBase},
      {object_of({mod_record("m1", "Life", "prefix", 1, "5")}), kOneBase},
      {R"({"m1":{"generation_type":"prefix","type":"Life","text":"x"}})", kOneBase},
      {R"({"m1":"not a record"})", kOneBase},
      {good_mods, R"({"b":{"domain":"item","name":"Legacy","release_state":"legacy","tags":["ring"]}})"},
      {object_of({mod_record("m1", "Life", "unique", 1, "\"t\"")}), kOneBase},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(read_mod_export(c.mods, c.bases).has_value()) << c.mods << " / " << c.bases;
  }
  // Blanks around the JSON are accepted, unlike the trailing "x" in the cases above.
  EXPECT_TRUE(read_mod_export("  \n" + good_mods + " \n", std::string(" ") + kOneBase).has_value());
}

// --- mods.json --------------------------------------------------------------------

ModPool small_pool() {
  // Ruby Ring is put in before Oak Shield, yet the written file has Oak Shield first, since the
  // map of bases is ordered by name. Families and rows keep the order given here. One row allows a
  // tag and refuses another, and one has no spawns, so both forms go through the file.
  ModPool pool;
  pool.bases.emplace("Ruby Ring", Base{"item", {"ring", "default"}});
  pool.bases.emplace("Oak Shield", Base{"item", {"shield", "str_armour", "default"}});
  pool.families.push_back(Family{Affix::prefix,
                                 "item",
                                 {Row{"Hale", 44, "+60(60-69) to maximum Life", {{"ring", true}, {"default", false}}},
                                  Row{"Healthy", 1, "+10(10-19) to maximum Life", {{"default", true}}}}});
  pool.families.push_back(Family{Affix::suffix, "item", {Row{"of the Brute", 1, "+5(5-8) to Strength", {}}}});
  return pool;
}

TEST(ModPoolFile, WritesTheFixedFormAndReadsItBack) {
  ModPool pool = small_pool();
  std::string text = write_mod_pool(pool);
  // The text is compared as a whole, so the order of the fields, the lack of blanks and the [tag,
  // flag] pairs are all part of the format. A change to any of them has to be made here as well.
  EXPECT_EQ(
      text,
      R"({"bases":{"Oak Shield":{"domain":"item","tags":["shield","str_armour","default"]},)"
      R"("Ruby Ring":{"domain":"item","tags":["ring","default"]}},)"
      R"("families":[{"domain":"item","affix":"prefix","rows":[)"
      R"({"name":"Hale","level":44,"text":"+60(60-69) to maximum Life","spawns":[["ring",true],["default",false]]},)"
      R"({"name":"Healthy","level":1,"text":"+10(10-19) to maximum Life","spawns":[["default",true]]}]},)"
      R"({"domain":"item","affix":"suffix","rows":[{"name":"of the Brute","level":1,"text":"+5(5-8) to Strength","spawns":[]}]}]})");
  auto back = read_mod_pool(text);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, pool);
}

TEST(ModPoolFile, ReadsArraysAndRefusesBrokenFiles) {
  // Records may also be arrays with their fields by position: the pool as [bases, families], a
  // base as [domain, tags], a family as [domain, affix, rows] and a row as [name, level, text,
  // spawns].
  auto arrays = read_mod_pool(R"([{"R":["item",["ring"]]},[["item","suffix",[["n",3,"t",[["ring",false]]]]]]])");
  ASSERT_TRUE(arrays.ok()) << arrays.error();
  EXPECT_EQ(arrays->bases.at("R"), (Base{"item", {"ring"}}));
  EXPECT_EQ(arrays->families[0], (Family{Affix::suffix, "item", {Row{"n", 3, "t", {{"ring", false}}}}}));

  struct Case {
    std::string text, error_part;
  };
  for (
      const Case& c : std::vector<Case>{
          {R"({"bases":{}})", "missing field `families`"},
          {R"({"bases":{},"families":[],"families":[]})", "duplicate key"},
          {R"({"bases":{},"families":[{"domain":"item","affix":"both","rows":[]}]})", "unknown variant `both`"},
          {R"({"bases":{},"families":[{"domain":"item","affix":"prefix","rows":[{"name":"n","level":1,"text":"t","spawns":[["ring",1]]}]}]})",
           "expected [text, boolean]"},
          {R"({"bases":{},"families":[{"domain":"item","affix":"prefix","rows":[{"name":"n","level":1,"text":"t","spawns":[["ring",true,1]]}]}]})",
           "expected [text, boolean]"},
          {R"({"bases":{},"families":[{"domain":"item","affix":"prefix","rows":[{"name":"n","level":-1,"text":"t","spawns":[]}]}]})",
           "expected u32"},
          {R"({"bases":{"R":["item"]},"families":[]})", "invalid length"},
          {R"({"bases":{"R":["item",[],1]},"families":[]})", "invalid length"},
          {"{\"bases\":{\"\xff\":[\"item\",[]]},\"families\":[]}", ""},
          {R"({"bases":{},"families":[]} [])", ""},
      }) {
    auto read = read_mod_pool(c.text);
    ASSERT_FALSE(read.ok()) << c.text;
    // The message only has to contain the expected part, so the reader can add a position or other
    // context around it. By position the length must fit exactly: a base array of one element is
    // refused, and so is one of three.
    EXPECT_NE(read.error().find(c.error_part), std::string::npos) << read.error();
  }
}

// --- what can roll -------------------------------------------------------------------

TEST(ModRolls, BaseOfItem) {
  TextMap<Base> bases;
  bases.emplace("Shield", Base{"item", {"shield"}});
  bases.emplace("Oak Shield", Base{"item", {"oak"}});
  bases.emplace("Iron Ring", Base{"item", {"iron"}});
  bases.emplace("Gold Ring", Base{"item", {"gold"}});
  // The single tag of each base serves as its mark in the expectations. A base without tags must
  // not be added here, because front() needs an element.
  auto tags = [&](std::string_view line) {
    const auto* t = base_of_item(bases, line);
    return t ? t->front() : std::string("none");
  };
  // The longest base name found as a run of words wins, so "Oak Shield" beats the "Shield" inside
  // it. Names must match to the blank: with two blanks "Oak Shield" is not found and "Shield" is
  // left. Between names of equal length the later one in the line wins, as the two ring lines
  // show.
  EXPECT_EQ(tags("Keen Oak Shield of Haste"), "oak");
  EXPECT_EQ(tags("Oak  Shield"), "shield");
  EXPECT_EQ(tags("Iron Ring Gold Ring"), "gold");
  EXPECT_EQ(tags("Gold Ring Iron Ring"), "iron");
  EXPECT_EQ(tags("Nothing"), "none");
  EXPECT_EQ(tags(""), "none");
  // No run longer than the longest base name is tried: a huge line is cheap.
  std::string huge;
  // A line of 20,000 words has about 200 million runs of words, so trying them all would show at
  // once in the running time of this test.
  for (int i = 0; i < 20000; ++i) huge += "Keen ";
  EXPECT_EQ(tags(huge + "Oak Shield of Haste"), "oak");
}

TEST(ModRolls, FirstSpawnOfTheBasesTagsDecides) {
  std::vector<std::string> tags{"ring", "default"};
  // The order of the row's spawns counts, not that of the base's tags. Here "ring" comes first and
  // refuses; in the next line "default" comes first and allows. A tag the base lacks, such as
  // "amulet", is passed over, and a row with no fitting tag cannot roll.
  EXPECT_FALSE(row_can_roll(Row{"", 1, "", {{"ring", false}, {"default", true}}}, tags));
  EXPECT_TRUE(row_can_roll(Row{"", 1, "", {{"default", true}, {"ring", false}}}, tags));
  EXPECT_TRUE(row_can_roll(Row{"", 1, "", {{"amulet", false}, {"ring", true}}}, tags));
  EXPECT_FALSE(row_can_roll(Row{"", 1, "", {{"amulet", true}}}, tags));
  EXPECT_FALSE(row_can_roll(Row{"", 1, "", {}}, tags));

  std::vector<Family> families{
      Family{Affix::prefix, "item", {Row{"a", 2, "", {{"amulet", true}}}}},
      Family{Affix::prefix, "flask", {Row{"b", 2, "", {{"ring", true}}}}},
      Family{Affix::suffix, "item", {Row{"c", 9, "", {{"ring", false}}}, Row{"d", 5, "", {{"default", true}}}}},
      Family{Affix::prefix, "item", {Row{"e", 3, "", {{"ring", true}}}}},
  };
  Base ring{"item", tags};
  // next() gives one family at a time, in the order of the list. The first family is skipped
  // because none of its rows can roll on a ring, the second because its domain is flask. The third
  // comes back with "d" alone, as "c" is refused.
  auto rows = rollable_rows(families, "item", ring);
  auto first = rows.next();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->affix, Affix::suffix);
  ASSERT_EQ(first->rows.size(), 1u);
  EXPECT_EQ(first->rows[0]->name, "d");
  // The result points at the rows of `families` instead of copying them, so that vector must
  // outlive the results and must not be changed while they are in use.
  EXPECT_EQ(first->rows[0], &families[2].rows[1]);
  auto second = rows.next();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->rows[0]->name, "e");
  EXPECT_FALSE(rows.next().has_value());
}

// --- descriptions -------------------------------------------------------------------------

TEST(ModDescriptions, TemplatesNamesAndRanges) {
  struct Case {
    std::string_view text, tmpl, name;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"+10 to maximum Life", "# to maximum Life", "Maximum Life"},
           {"Adds 3 to 5 Fire Damage", "Adds # to # Fire Damage", "Adds Fire Damage"},
           {"15% increased Armour", "#% increased Armour", "Increased Armour"},
           {"+25% to Fire Resistance", "#% to Fire Resistance", "Fire Resistance"},
           {"  +5   to  Strength ", "# to Strength", "Strength"},
           {"10(10-19) to Life", "10(10-19) to Life", "10(10-19) to Life"},
           {"-5% to Cold", "#% to Cold", "Cold"},
           {"5", "#", "#"},
           {"# ", "#", "#"},
           {"Cannot be Frozen", "Cannot be Frozen", "Cannot be Frozen"},
           {"10% ärger", "#% ärger", "Ärger"},
       }) {
    // A word that is a plain number, with or without "%", turns into "#" and loses its sign;
    // "10(10-19)" is no plain number and stays. The short name then drops the placeholders and a
    // leading "to" and raises the first letter, also beyond ASCII: "#% ärger" gives "Ärger". When
    // only the placeholder is there, it stays as the name.
    EXPECT_EQ(word_template(c.text), c.tmpl) << c.text;
    EXPECT_EQ(stat_short_name(c.text), c.name) << c.text;
  }
  EXPECT_EQ(stat_short_name(""), "");

  StatMatch m;
  m.text = "Adds 1 to 3 Fire Damage";
  m.values = {{1, 2}, {3, 5}};
  EXPECT_EQ(range_text(m), "1-2 to 3-5");
  // The bounds are put in ascending order for display, so 19 and 10 read as "10-19".
  m.values = {{19, 10}};
  EXPECT_EQ(range_text(m), "10-19");
  m.text = "20% increased Armour";
  m.values = {{20, 30}};
  EXPECT_EQ(range_text(m), "20-30%");
  // Equal bounds are shown as one number, rounded to two decimals, and the "%" is taken from the
  // text of the match.
  m.values = {{0.125, 0.125}};
  EXPECT_EQ(range_text(m), "0.13%");
  m.values = {{2.5, 2.5}};
  m.text = "2.5 Life";
  EXPECT_EQ(range_text(m), "2.5");
  // The bounds are compared before rounding: 0.1234 and 0.1199 differ, so a range is written
  // although both ends read 0.12.
  m.values = {{0.1234, 0.1199}};
  EXPECT_EQ(range_text(m), "0.12-0.12");
  m.values.clear();
  m.text = "50% chance";
  EXPECT_EQ(range_text(m), "");
}

TEST(ModDescriptions, SortsPrefixesFirstThenByLowerCaseName) {
  std::vector<RollableMod> mods{
      RollableMod{Affix::prefix, "beta", "", {}},
      RollableMod{Affix::suffix, "Alpha", "", {}},
      RollableMod{Affix::prefix, "alpha", "1", {}},
      RollableMod{Affix::prefix, "Alpha", "2", {}},
  };
  // "alpha" and "Alpha" are equal in lower case and must keep their given order, which the marks 1
  // and 2 in `best` make visible. The suffix "Alpha" still goes after the prefix "beta".
  sort_mod_rows(mods);
  std::vector<std::string> got;
  for (const auto& m : mods) got.push_back(m.name + m.best);
  EXPECT_EQ(got, (std::vector<std::string>{"alpha1", "Alpha2", "beta", "Alpha"}));
}

TEST(ModDescriptions, DescribesFamiliesWithTheRealStatList) {
  BRINDLET_NEEDS_SHARED_DATA();
  const StatIndex& index = english_index();
  Item ring;
  ring.item_class = "Rings";
  std::vector<Row> life{Row{"Hale", 44, "+60(60-69) to maximum Life", {}},
                        Row{"Healthy", 1, "+10(10-19) to maximum Life", {}}};
  std::vector<Row> hybrid{Row{"Top", 60, "30(30-40)% increased Armour\n+50(50-60) to maximum Life", {}},
                          Row{"Low", 10, "10(10-15)% increased Armour\n+8(8-12) to maximum Life", {}}};
  std::vector<Row> mismatch{Row{"Top", 20, "+15(15-20)% to Fire Resistance", {}},
                            Row{"Low", 1, "+10(10-12) to Strength", {}}};
  std::vector<Row> unknown{Row{"Top", 20, "Whispers (1-3) secrets", {}},
                           Row{"Low", 1, "+10(10-19) to maximum Life", {}}};
  // Collects pointers into the vectors above, so those must stay alive and unchanged through the
  // calls to describe_mod.
  auto rows_of = [](const std::vector<Row>& rows) {
    std::vector<const Row*> out;
    for (const auto& r : rows) out.push_back(&r);
    return out;
  };

  auto described = describe_mod(FamilyRows{Affix::prefix, rows_of(life)}, ring, index);
  ASSERT_TRUE(described.has_value());
  EXPECT_EQ(described->name, "Maximum Life");
  EXPECT_EQ(described->best, "60-69");
  ASSERT_EQ(described->stats.size(), 1u);
  EXPECT_EQ(described->stats[0].ids, std::vector<std::string>{"explicit.stat_3299347043"});
  EXPECT_EQ(described->stats[0].text, "# to maximum Life");
  EXPECT_FALSE(described->stats[0].lower);
  // A tier holds low, high, required level and the shown range. "+60(60-69)" at level 44 gives 60,
  // 69, 44 and "60-69": the numbers come from the bracket, the level from the row.
  EXPECT_EQ(described->stats[0].tiers, (std::vector<ModTier>{{60, 69, 44, "60-69"}, {10, 19, 1, "10-19"}}));
  EXPECT_EQ(to_json_text(*described),
            R"({"affix":"prefix","name":"Maximum Life","best":"60-69","stats":[{"ids":["explicit.stat_3299347043"],)"
            R"("text":"# to maximum Life","lower":false,"tiers":[{"low":60.0,"high":69.0,"level":44,"roll":"60-69"},)"
            R"({"low":10.0,"high":19.0,"level":1,"roll":"10-19"}]}]})");

  auto two = describe_mod(FamilyRows{Affix::suffix, rows_of(hybrid)}, ring, index);
  ASSERT_TRUE(two.has_value());
  EXPECT_EQ(two->name, "Increased Armour and Maximum Life");
  // With several stats the name joins them all, but `best` shows the first stat of the top row
  // only. Each stat has tiers of its own, with the levels of the same rows.
  EXPECT_EQ(two->best, "30-40%");
  ASSERT_EQ(two->stats.size(), 2u);
  EXPECT_EQ(two->stats[1].tiers, (std::vector<ModTier>{{50, 60, 60, "50-60"}, {8, 12, 10, "8-12"}}));

  // A lower tier that gives other stats: the family stays with no tiers.
  auto other = describe_mod(FamilyRows{Affix::prefix, rows_of(mismatch)}, ring, index);
  ASSERT_TRUE(other.has_value());
  EXPECT_TRUE(other->stats[0].tiers.empty());
  // A top tier that matches nothing: no family.
  EXPECT_FALSE(describe_mod(FamilyRows{Affix::prefix, rows_of(unknown)}, ring, index).has_value());

  // A stat that comes only in the opposite wording counts as lower.
  std::vector<Row> slower{Row{"Slow", 5, "10(10-15)% reduced Attack Speed", {}}};
  Item gloves;
  gloves.item_class = "Gloves";
  auto lower = describe_mod(FamilyRows{Affix::suffix, rows_of(slower)}, gloves, index);
  ASSERT_TRUE(lower.has_value());
  EXPECT_TRUE(lower->stats[0].lower);
  // The stat is listed as an increase, so 10 to 15 reduced becomes -10 to -15, and the bounds
  // change places to keep low below high. The shown range keeps the wording of the mod, "10-15%".
  EXPECT_EQ(lower->stats[0].tiers, (std::vector<ModTier>{{-15, -10, 5, "10-15%"}}));

  // With an increase, the matched values are scaled.
  auto scaled = match_mod_text("+10(10-20) to maximum Life", ring, 50, index);
  // An increase of 50 multiplies by 1.5: the value 10 becomes 15, and the range 10-20 becomes
  // 15-30.
  ASSERT_EQ(scaled.size(), 1u);
  EXPECT_EQ(scaled[0].value, 15);
  EXPECT_EQ(scaled[0].range, std::make_pair(15.0, 30.0));
}

// An export in the community mods format, made from the community mod
// table: each tier's text with its ranges, required level, group and spawn
// weights.
std::string export_from_modifier_table(const Json& table) {
  JsonWriter w;
  w.begin_object();
  int n = 0;
  for (const auto& m : table) {
    std::string text = m["stat_text"].get<std::string>();
    // Ranges fill the "{}" marks from left to right: "+{} to maximum Life" with 10 and 19 becomes
    // "+(10-19) to maximum Life", the form convert_mod_text expects. Equal bounds are written as a
    // bare number, and ranges beyond the last mark are ignored.
    for (const auto& range : m["stat_ranges"]) {
      auto at = text.find("{}");
      if (at == std::string::npos) break;
      double lo = range["min"].get<double>(), hi = range["max"].get<double>();
      std::string r =
          lo == hi ? plain_number_text(lo) : "(" + plain_number_text(lo) + "-" + plain_number_text(hi) + ")";
      text.replace(at, 2, r);
    }
    char key[16];
    // The number is padded with zeros so that keys sort in the order of the table; rows of equal
    // level are ordered by key.
    std::snprintf(key, sizeof key, "m%05d", n++);
    w.key(key);
    w.begin_object();
    w.key("domain");
    w.string("item");
    w.key("generation_type");
    w.string(m["mod_type"].get<std::string>());
    w.key("name");
    w.string(m["name"].get<std::string>());
    w.key("required_level");
    w.unsigned_integer(m["required_ilvl"].get<std::uint32_t>());
    w.key("text");
    w.string(text);
    w.key("type");
    w.string(m["mod_group"].get<std::string>());
    w.key("spawn_weights");
    w.begin_array();
    const auto& conditions = m["weight_conditions"];
    // Tags and weights are two parallel lists joined by index, so weightVal must be at least as
    // long as weightKey. Their order is kept, because the first fitting tag decides.
    for (std::size_t i = 0; i < conditions["weightKey"].size(); ++i) {
      w.begin_object();
      w.key("tag");
      w.string(conditions["weightKey"][i].get<std::string>());
      w.key("weight");
      w.unsigned_integer(conditions["weightVal"][i].get<std::uint32_t>());
      w.end_object();
    }
    w.end_array();
    w.end_object();
  }
  w.end_object();
  return w.take();
}

// Each base is written as released and in the domain "item", since read_mod_export drops bases
// without that state and rollable_rows compares the domain with that of the mods, which is "item"
// as well.
std::string bases_from_base_table(const Json& table) {
  JsonWriter w;
  w.begin_object();
  int n = 0;
  for (const auto& b : table) {
    char key[16];
    std::snprintf(key, sizeof key, "b%05d", n++);
    w.key(key);
    w.begin_object();
    w.key("domain");
    w.string("item");
    w.key("name");
    w.string(b["name"].get<std::string>());
    w.key("release_state");
    w.string("released");
    w.key("tags");
    w.begin_array();
    w.string(b["category"].get<std::string>());
    // The slot becomes a second tag only if it is there, is text and differs from the category.
    // The test for its presence has to come first, before the value is read.
    if (b.contains("slot") && b["slot"].is_string() && b["slot"] != b["category"])
      w.string(b["slot"].get<std::string>());
    w.string("default");
    w.end_array();
    w.end_object();
  }
  w.end_object();
  return w.take();
}

TEST(ModDescriptions, RealTiersAgreeWithTheTradeTierTable) {
  BRINDLET_NEEDS_SHARED_DATA();
  auto modifiers = read_json_value(read_file(kData + "/mods/pathofcrafting-modifiers.json"));
  auto base_table = read_json_value(read_file(kData + "/mods/pathofcrafting-item-bases.json"));
  auto tier_table = read_json_value(read_file(kData + "/mods/hazat-trade-stat-tiers.json"));
  ASSERT_TRUE(modifiers.ok() && base_table.ok() && tier_table.ok());
  auto pool = read_mod_export(export_from_modifier_table(*modifiers), bases_from_base_table(*base_table));
  ASSERT_TRUE(pool.has_value());

  // The pool survives its own file form.
  auto reread = read_mod_pool(write_mod_pool(*pool));
  ASSERT_TRUE(reread.ok()) << reread.error();
  EXPECT_EQ(*reread, *pool);

  const StatIndex& index = english_index();
  struct Case {
    std::string base, item_class, stat_id, table_class;
    std::size_t tiers;
  };
  for (const Case& c : std::vector<Case>{
           {"Ruby Ring", "Rings", "explicit.stat_4080418644", "Rings", 8},  // Strength
           {"Ruby Ring", "Rings", "explicit.stat_3372524247", "Rings", 8},  // Fire Resistance
           {"Ruby Ring", "Rings", "explicit.stat_3299347043", "Rings", 8},  // maximum Life
           {"Fur Plate", "Body Armours", "explicit.stat_3299347043", "Body Armours", 8},
           {"Jade Amulet", "Amulets", "explicit.stat_3372524247", "Amulets", 8},
           {"Rawhide Belt", "Belts", "explicit.stat_4080418644", "Belts", 8},
       }) {
    ASSERT_TRUE(pool->bases.contains(c.base)) << c.base;
    Item item;
    item.item_class = c.item_class;
    item.base_line = c.base;
    const Base& base = pool->bases.at(c.base);
    std::vector<RollableMod> described;
    auto rows = rollable_rows(pool->families, base.domain, base);
    while (auto family = rows.next()) {
      if (auto d = describe_mod(*family, item, index)) described.push_back(std::move(*d));
    }
    ASSERT_FALSE(described.empty());
    const RollableStat* found = nullptr;
    for (const auto& d : described) {
      for (const auto& s : d.stats) {
        // Families with several stats are passed over, because a hybrid mod gives the same stat in
        // other ranges than the table lists for the stat alone. `found` points into `described`,
        // which must not grow after this loop.
        if (s.ids.size() == 1 && s.ids[0] == c.stat_id && d.stats.size() == 1) found = &s;
      }
    }
    ASSERT_NE(found, nullptr) << c.stat_id;
    EXPECT_GE(found->tiers.size(), c.tiers) << c.stat_id;

    // The trade tier table, without the tiers the community table lacks
    // (those our pool has no row for).
    std::map<std::uint32_t, std::pair<double, double>> expected;
    for (const auto& t : (*tier_table)[c.stat_id]["tiers"][c.table_class]) {
      expected[t["ilvl"].get<std::uint32_t>()] = {t["min"].get<double>(), t["max"].get<double>()};
    }
    // Starting from the largest 32-bit value lets the first tier pass. After it the levels may
    // repeat but not rise, which is the order describe_mod takes over from the rows.
    std::uint32_t previous = UINT32_MAX;
    for (const auto& tier : found->tiers) {
      EXPECT_LE(tier.level, previous);
      previous = tier.level;
      auto it = expected.find(tier.level);
      ASSERT_NE(it, expected.end()) << c.stat_id << " level " << tier.level;
      EXPECT_EQ(tier.low, it->second.first) << c.stat_id << " level " << tier.level;
      EXPECT_EQ(tier.high, it->second.second) << c.stat_id << " level " << tier.level;
    }
  }
}

}  // namespace
}  // namespace brindlet
