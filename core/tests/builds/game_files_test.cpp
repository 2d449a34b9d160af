/*
 * Checks how build plans written as JSON text become builds, from grouping files down to the gear
 * of one stage. Texts come from plan_text and plan_slot, or are literals where the JSON itself is
 * under test, and the helpers pass them through stage_label and pull out the parts to compare. The
 * first tests cover grouping, naming and stage order across files, the next ones slot entries, and
 * the last ones accepted input and the smaller parsers alone. The tests share nothing but the
 * constant kLink, so they can run in any order.
 */
#include "builds/game_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/game_plans.h"

namespace brindlet {
namespace {

using nlohmann::json;
using testing::plan_slot;
using testing::plan_text;

// nlohmann reads a braced list of string-first pairs as an object, so the double braces give an
// object with one member and not an array.
const json kLink = {{"link", "https://guide.test/frost-witch"}};

// The views borrow from texts only during the call. Callers pass temporaries that are gone before
// the result is checked, so the returned builds have to own their strings.
std::vector<Build> builds_of(const std::vector<std::string>& texts) {
  std::vector<std::string_view> views(texts.begin(), texts.end());
  return stage_label(views);
}

std::vector<std::string> stage_names(const Build& build) {
  std::vector<std::string> names;
  for (const Stage& stage : build.stages) names.push_back(stage.name);
  return names;
}

// The gear of a one-file plan holding the given entries.
std::vector<Gear> gear_of(json slots) {
  auto builds = builds_of({plan_text("Act 1 - Gear", std::move(slots))});
  // ASSERT_EQ returns without a value, which this function cannot do, so the failure is only
  // recorded here and the next line keeps the indexing in range.
  EXPECT_EQ(builds.size(), 1u);
  if (builds.empty() || builds[0].stages.empty()) return {};
  return builds[0].stages[0].gear;
}

// Files join by link, or by title when there is no usable link. The stage before the dash and the
// bracketed part are not in the title, so both names give Frost Witch.
TEST(GameFiles, FilesOfOneBuildAreGroupedByLinkOrTitle) {
  const std::string act = plan_text("Act 1 - [0.3] Frost Witch", json::array(), kLink);
  const std::string endgame = plan_text("Endgame - [0.3] Frost Witch", json::array(), kLink);
  // Both input orders must give the same build, so stages are sorted and not left in file order.
  for (const auto& texts : {std::vector{act, endgame}, std::vector{endgame, act}}) {
    auto builds = builds_of(texts);
    ASSERT_EQ(builds.size(), 1u);
    EXPECT_EQ(builds[0].name, "Frost Witch");
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(stage_names(builds[0]), (std::vector<std::string>{"Act 1", "Endgame"}));
    EXPECT_EQ(builds[0].guide, "https://guide.test/frost-witch");
    EXPECT_EQ(builds[0].source, BuildSource::game);
    EXPECT_EQ(builds[0].stage, 0u);
  }

  auto by_title = builds_of({plan_text("Act 1 - [0.3] Frost Witch"), plan_text("Endgame - [0.3] Frost Witch")});
  ASSERT_EQ(by_title.size(), 1u);
  EXPECT_EQ(stage_names(by_title[0]), (std::vector<std::string>{"Act 1", "Endgame"}));
  EXPECT_FALSE(by_title[0].guide);

  auto two_links = builds_of({plan_text("Act 1 - Frost Witch", json::array(), {{"link", "https://a.test/1"}}),
                              plan_text("Endgame - Frost Witch", json::array(), {{"link", "https://a.test/2"}})});
  // Different links keep the files apart although both titles are Frost Witch, so the link counts
  // before the title.
  EXPECT_EQ(two_links.size(), 2u);

  // A link that is no web address groups by title, like no link at all.
  auto bad_link = builds_of({plan_text("Act 1 - Frost Witch", json::array(), {{"link", "guide.test/x"}}),
                             plan_text("Maps - Frost Witch", json::array(), {{"link", "https://a.test/ x"}})});
  // The first link has no http or https scheme and the second holds a blank, so both are dropped
  // and the shared title joins the files.
  ASSERT_EQ(bad_link.size(), 1u);
  EXPECT_FALSE(bad_link[0].guide);
}

// The shared link joins files whose titles differ. Witch Leveling is longer than Witch and becomes
// the name, while author and class come from the Act 1 file, which is first both as given and in
// stage order.
TEST(GameFiles, TheLongestTitleNamesTheBuildAndTheFirstFileTheRest) {
  auto builds = builds_of({
      plan_text("Act 1 - Witch", json::array(),
                {{"link", "https://a.test/w"}, {"author", "Ann"}, {"ascendancy", "Witch1"}}),
      plan_text("Maps - Witch Leveling", json::array(),
                {{"link", "https://a.test/w"}, {"author", "Bob"}, {"ascendancy", "Sorceress2"}}),
  });
  ASSERT_EQ(builds.size(), 1u);
  EXPECT_EQ(builds[0].name, "Witch Leveling");
  EXPECT_EQ(builds[0].author, "Ann");
  EXPECT_EQ(builds[0].class_name, "Witch");
}

TEST(GameFiles, BuildFieldsComeFromTheFile) {
  auto plain = builds_of({plan_text("Frost Witch")});
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].name, "Frost Witch");
  EXPECT_EQ(stage_names(plain[0]), std::vector<std::string>{""});
  EXPECT_FALSE(plain[0].class_name || plain[0].author || plain[0].guide || plain[0].level || plain[0].setup);
  EXPECT_EQ(plain[0].id, 0u);

  // With an empty title the class stands in for it: Witch2 loses its digit and gives both class
  // and name.
  auto classed = builds_of({plan_text("", json::array(), {{"ascendancy", "Witch2"}})});
  ASSERT_EQ(classed.size(), 1u);
  EXPECT_EQ(classed[0].name, "Witch");
  EXPECT_EQ(classed[0].class_name, "Witch");

  // Unusable values read as absent, not as errors: 123 has nothing left once its digits go, and a
  // blank author is none. An author with some text keeps its outer blanks.
  const struct {
    json extra;
    std::optional<std::string> class_name, author, guide;
  } cases[] = {
      {{{"ascendancy", "123"}}, std::nullopt, std::nullopt, std::nullopt},
      {{{"ascendancy", nullptr}, {"author", nullptr}, {"link", nullptr}}, std::nullopt, std::nullopt, std::nullopt},
      {{{"author", "   "}}, std::nullopt, std::nullopt, std::nullopt},
      {{{"author", " Ann "}}, std::nullopt, " Ann ", std::nullopt},
      {{{"link", "ftp://a.test/x"}}, std::nullopt, std::nullopt, std::nullopt},
      {{{"link", "http://a.test/x"}}, std::nullopt, std::nullopt, "http://a.test/x"},
  };
  for (const auto& c : cases) {
    auto builds = builds_of({plan_text("A - B", json::array(), c.extra)});
    ASSERT_EQ(builds.size(), 1u) << c.extra;
    EXPECT_EQ(builds[0].class_name, c.class_name) << c.extra;
    EXPECT_EQ(builds[0].author, c.author) << c.extra;
    EXPECT_EQ(builds[0].guide, c.guide) << c.extra;
  }
}

TEST(GameFiles, StagesAreOrderedByPhaseStepAndLevel) {
  // A one-entry plan whose level range starts at the given level: levelled(30) holds [30, 35]. It
  // gives the stage a level to sort by.
  const auto levelled = [](unsigned level) {
    json slot = plan_slot("Helm1", "Helmet");
    slot["level_interval"] = {level, level + 5};
    return json::array({slot});
  };
  // Early, plain and late rank within the campaign, and maps come after it. The digit in Part 1
  // and Part 2 does not rank: Part 2 at level 40 goes before Part 1 at level 50.
  const struct {
    std::vector<std::string> texts;
    std::vector<std::string> order;
  } cases[] = {
      {{plan_text("Late campaign - B"), plan_text("Early campaign - B"), plan_text("Maps - B"),
        plan_text("Campaign - B")},
       {"Early campaign", "Campaign", "Late campaign", "Maps"}},
      {{plan_text("Part 2 - B", levelled(70)), plan_text("Act 4 - B", levelled(30))}, {"Act 4", "Part 2"}},
      {{plan_text("Part 2 - B", levelled(40)), plan_text("Part 1 - B", levelled(50))}, {"Part 2", "Part 1"}},
      // Inside words too: "Mapping" is a map stage, "Reaction" an act stage.
      {{plan_text("Mapping - B"), plan_text("Reaction - B")}, {"Reaction", "Mapping"}},
      {{plan_text("Endgame - B"), plan_text("Atlas start - B"), plan_text("Final act - B")},
       {"Final act", "Atlas start", "Endgame"}},
      // Same key but for the name, then the file order.
      {{plan_text("Zed - B"), plan_text("Alpha - B"), plan_text("Alpha - B")}, {"Alpha", "Alpha", "Zed"}},
  };
  for (const auto& c : cases) {
    auto builds = builds_of(c.texts);
    ASSERT_EQ(builds.size(), 1u);
    EXPECT_EQ(stage_names(builds[0]), c.order);
  }
}

// Ten entries go in and six come out, in their original order. Flask position 0 is life, 1 is mana
// and 2 is dropped; charm position 2 is the third charm and 3 is dropped. An unknown slot id or
// blank text drops the entry, a second entry for the same ring is kept, and the weapon ignores its
// position 7.
TEST(GameFiles, SlotEntriesBecomeGear) {
  auto gear = gear_of({
      plan_slot("Flask1", "Life Flask", 0),
      plan_slot("Flask1", "Mana Flask", 1),
      plan_slot("Flask1", "Third", 2),
      plan_slot("Charm1", "Thawing Charm", 2),
      plan_slot("Charm1", "Fourth", 3),
      plan_slot("Trinket1", "Nothing"),
      plan_slot("Ring1", "Ruby Ring"),
      plan_slot("Ring1", "Sapphire Ring"),
      plan_slot("Helm1", "   "),
      plan_slot("Weapon1", "Bow", 7),
  });
  const std::vector<std::pair<GearSlot, std::string>> want = {
      {GearSlot::life_flask, "Life Flask"}, {GearSlot::mana_flask, "Mana Flask"}, {GearSlot::charm3, "Thawing Charm"},
      {GearSlot::ring1, "Ruby Ring"},       {GearSlot::ring1, "Sapphire Ring"},   {GearSlot::weapon1, "Bow"},
  };
  ASSERT_EQ(gear.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(gear[i].slot, want[i].first) << i;
    EXPECT_EQ(gear[i].base, want[i].second) << i;
  }
}

// The first line with text and no number prefix is the base, and numbered lines become mods
// without their prefix. Later plain lines, such as the note, are ignored. Line ends may be CRLF.
TEST(GameFiles, FreeTextGivesBaseAndNumberedMods) {
  const struct {
    std::string text;
    std::optional<std::string> base;
    std::vector<std::string> mods;
  } cases[] = {
      {"Expert Hunter Boots\r\n1. 30% increased Movement Speed\n\n Note: get this early\n2. +40 to maximum Life",
       "Expert Hunter Boots",
       {"30% increased Movement Speed", "+40 to maximum Life"}},
      {"1. +40 to maximum Life", std::nullopt, {"+40 to maximum Life"}},
      {"1.5. Not numbered\n12. Numbered", "1.5. Not numbered", {"Numbered"}},
      {"\n  \nBase\nSecond plain line", "Base", {}},
  };
  for (const auto& c : cases) {
    auto gear = gear_of(json::array({plan_slot("Boots1", c.text)}));
    ASSERT_EQ(gear.size(), 1u) << c.text;
    EXPECT_EQ(gear[0].base, c.base) << c.text;
    EXPECT_EQ(gear[0].mods, c.mods) << c.text;
  }
}

// The level is the low end of level_interval, but a start of 1 gives none, as do null and an empty
// list. An entry stays only with a unique name or some text, so a level alone does not keep it.
TEST(GameFiles, LevelAndUniqueOfAnEntry) {
  const struct {
    json members;
    std::optional<std::uint32_t> level;
    std::optional<std::string> unique;
    bool kept;
  } cases[] = {
      {{{"level_interval", {1, 30}}, {"additional_text", "Bow"}}, std::nullopt, std::nullopt, true},
      {{{"level_interval", {12, 40}}, {"additional_text", "Bow"}}, 12u, std::nullopt, true},
      {{{"level_interval", json::array()}, {"additional_text", "Bow"}}, std::nullopt, std::nullopt, true},
      {{{"level_interval", nullptr}, {"unique_name", "Death's Harp"}}, std::nullopt, "Death's Harp", true},
      {{{"unique_name", ""}, {"additional_text", "Bow"}}, std::nullopt, std::nullopt, true},
      {{{"unique_name", ""}, {"level_interval", {20}}}, std::nullopt, std::nullopt, false},
      {{{"additional_text", nullptr}}, std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    json slot = c.members;
    // Without an inventory_id the whole file would be unreadable, so each row gets one here.
    slot["inventory_id"] = "Weapon1";
    auto gear = gear_of(json::array({slot}));
    ASSERT_EQ(gear.size(), c.kept ? 1u : 0u) << c.members;
    if (!c.kept) continue;
    EXPECT_EQ(gear[0].level, c.level) << c.members;
    EXPECT_EQ(gear[0].unique, c.unique) << c.members;
  }
}

// One bad entry makes the whole file unreadable. Plan members may be absent, since {} is read, but
// a name, inventory_slots or slot_x that is present may not be null, and a known member may not
// appear twice. Levels must fit 32 unsigned bits, so 4294967295 passes and 4294967296 fails.
// Blanks may follow the value, other text may not.
TEST(GameFiles, OnlyWellFormedFilesAreRead) {
  const std::string slot = R"({"inventory_id":"Helm1","slot_x":0,"additional_text":"Cap"})";
  const struct {
    std::string text;
    bool read;
  } cases[] = {
      {"\xEF\xBB\xBF\xEF\xBB\xBF" + plan_text("A - B"), true},
      {plan_text("A - B") + " \n", true},
      {plan_text("A - B") + "{}", false},
      {R"({"name":"A - B","name":"C"})", false},
      {R"({"name":null})", false},
      {R"({"name":5})", false},
      {R"({"name":"A","inventory_slots":null})", false},
      {R"({"name":"A","inventory_slots":{}})", false},
      {R"({"name":"A","inventory_slots":[5]})", false},
      {R"({"name":"A","inventory_slots":[null]})", false},
      {R"({"name":"A","inventory_slots":[{"slot_x":0}]})", false},
      {R"({"name":"A","inventory_slots":[{"inventory_id":"Helm1","slot_x":-1}]})", false},
      {R"({"name":"A","inventory_slots":[{"inventory_id":"Helm1","slot_x":1.5}]})", false},
      {R"({"name":"A","inventory_slots":[{"inventory_id":"Helm1","slot_x":null}]})", false},
      {R"({"name":"A","inventory_slots":[{"inventory_id":"Helm1","level_interval":[4294967296]}]})", false},
      {R"({"name":"A","inventory_slots":[{"inventory_id":"Helm1","level_interval":[4294967295]}]})", true},
      {R"({"name":"A","inventory_slots":[{"inventory_id":"Helm1","level_interval":[-1]}]})", false},
      {R"({"name":"A","inventory_slots":[{"inventory_id":"Helm1","inventory_id":"Helm1"}]})", false},
      {R"({"name":"A","other":{"x":[1,"y",null]}})", true},
      {R"({})", true},
      // The array forms: a file of four or five values, an entry of five.
      {R"(["A - B",null,null,null])", true},
      {R"(["A - B","Ann","https://a.test/x","Witch1",[["Helm1",0,[12],null,"Cap"]]])", true},
      {R"(["A - B",null,null])", false},
      {R"(["A - B",null,null,null,[],1])", false},
      {R"(["A - B",null,null,null,[["Helm1",0,null,null]]])", false},
      {"{\"name\":\"A\",\"inventory_slots\":[" + slot + "]}", true},
      {"", false},
      {"not json", false},
  };
  for (const auto& c : cases) {
    // Both ways in must agree: grouping yields a build exactly when the record reader accepts the
    // text.
    EXPECT_EQ(builds_of({c.text}).size(), c.read ? 1u : 0u) << c.text;
    EXPECT_EQ(read_game_record(c.text).ok(), c.read) << c.text;
  }

  // An unreadable file among others is left out; the rest still group.
  auto builds = builds_of({plan_text("Act 1 - B"), "{", plan_text("Maps - B")});
  ASSERT_EQ(builds.size(), 1u);
  EXPECT_EQ(builds[0].stages.size(), 2u);
}

// Values are known by position: name, author, link, ascendancy, slots, and within an entry the
// slot id, position, level range, unique name and text.
TEST(GameFiles, ArrayFormGivesTheSameBuild) {
  auto builds = builds_of({R"(["Act 1 - B","Ann","https://a.test/x","Witch1",[["Helm1",0,[12],null,"Cap"]]])"});
  ASSERT_EQ(builds.size(), 1u);
  EXPECT_EQ(builds[0].name, "B");
  EXPECT_EQ(builds[0].author, "Ann");
  EXPECT_EQ(builds[0].guide, "https://a.test/x");
  EXPECT_EQ(builds[0].class_name, "Witch");
  ASSERT_EQ(builds[0].stages.size(), 1u);
  ASSERT_EQ(builds[0].stages[0].gear.size(), 1u);
  EXPECT_EQ(builds[0].stages[0].gear[0].slot, GearSlot::helmet);
  EXPECT_EQ(builds[0].stages[0].gear[0].level, 12u);
  EXPECT_EQ(builds[0].stages[0].gear[0].base, "Cap");
}

// One file is summed up without grouping. The bracketed Ranger goes, runs of blanks shrink to one,
// and blanks may follow the byte order mark.
TEST(GameFiles, SummaryOfOneFile) {
  auto summary = read_game_file("\xEF\xBB\xBF \n" + plan_text("Act 2 - [Ranger]  Storm   Bow", json::array(),
                                                              {{"author", "  "}, {"link", "https://a.test/bow"}}));
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->title, "Storm Bow");
  EXPECT_EQ(summary->stage_name, "Act 2");
  EXPECT_FALSE(summary->author);
  EXPECT_EQ(summary->link, "https://a.test/bow");

  EXPECT_FALSE(read_game_file(R"(["A - B",null,null,null])"));     // readable, but not an object
  EXPECT_FALSE(read_game_file(R"({"name":"A","ascendancy":7})"));  // read though unused
  EXPECT_FALSE(read_game_file(R"({"name":"A","inventory_slots":[{}]})"));
  EXPECT_FALSE(read_game_file("   "));
}

// The first dash with a blank on both sides splits the name, so Act 1 -Witch has no stage and
// Witch - Late keeps its dash. One closed bracket group at the start of the title is dropped; an
// unclosed one stays, and so does a second group.
TEST(GameFiles, PlannerNamesSplitIntoStageAndTitle) {
  const struct {
    std::string name, stage, title;
  } cases[] = {
      {"Act 1 - [0.3] Frost Witch", "Act 1", "Frost Witch"},
      {"Frost Witch", "", "Frost Witch"},
      {"[0.3] Frost Witch", "", "Frost Witch"},
      {"Act 1 - [0.3 Frost Witch", "Act 1", "[0.3 Frost Witch"},
      {"Act 1 -  \t [a] [b] Witch", "Act 1", "[b] Witch"},
      {"  Act   1  - Witch - Late", "Act 1", "Witch - Late"},
      {"Act 1 -Witch", "", "Act 1 -Witch"},
      {" - Witch", "", "Witch"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    auto [stage, title] = split_planner_name(c.name);
    EXPECT_EQ(stage, c.stage) << c.name;
    EXPECT_EQ(title, c.title) << c.name;
  }
}

// A prefix is digits, a dot and a blank, right at the line start. 1.5. x fails because a 5 follows
// the dot. A bare prefix gives an empty string and not nullopt, so it still counts as numbered.
TEST(GameFiles, NumberedLines) {
  const struct {
    std::string line;
    std::optional<std::string> text;
  } cases[] = {
      {"1. +40 to maximum Life", "+40 to maximum Life"},
      {"12. a. b", "a. b"},
      {"1.5. x", std::nullopt},
      {". x", std::nullopt},
      {"1.x", std::nullopt},
      {"a1. x", std::nullopt},
      {"1. ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(numbered_line_text(c.line), c.text) << c.line;
}

}  // namespace
}  // namespace brindlet
