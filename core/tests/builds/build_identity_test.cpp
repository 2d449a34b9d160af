/*
 * Checks how a build that is read again finds the one already followed, and what adding or
 * refreshing does to the list. find_same_build decides whether two builds are the same;
 * place_build refreshes a match or adds a new build under a free name, and refuses what breaks the
 * limits on names, count and size. add_or_replace_build shows the merge itself: what the new build
 * brings and which of the player's marks stay. Positions and ids are easy to mix up here:
 * find_same_build gives a position in the list, the other two give an id. The last test fixes the
 * JSON of the rows that offer found builds.
 */
#include "builds/build_identity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builds/build_names.h"
#include "builds/found_build.h"

namespace brindlet {
namespace {

// Leaves the id, the stages and the added_as name at their defaults; `followed` gives the ids.
Build build_of(BuildSource source, std::string name, std::optional<std::string> guide = std::nullopt) {
  Build build;
  build.name = std::move(name);
  build.source = source;
  build.guide = std::move(guide);
  return build;
}

// A build that adding named `name` because `came_with` was taken.
Build renamed_on_adding(BuildSource source, std::string name, std::string came_with) {
  Build build = build_of(source, std::move(name));
  build.added_as = std::move(came_with);
  return build;
}

// Ids run from 1 in list order and `last` ends as the highest, so the build at position i has the
// id i + 1. The tests rely on this when they expect an id and then look at a position.
Builds followed(std::vector<Build> all) {
  Builds builds;
  for (Build& build : all) {
    build.id = ++builds.last;
    builds.all.push_back(std::move(build));
  }
  return builds;
}

std::vector<std::string> names_of(const Builds& builds) {
  std::vector<std::string> names;
  for (const Build& b : builds.all) names.push_back(b.name);
  return names;
}

constexpr BuildSource kGame = BuildSource::game;
constexpr BuildSource kPob = BuildSource::path_of_building;

TEST(BuildIdentity, SameSourceAndGuideOrNameWithoutOne) {
  const std::string guide = "https://guide.test/storm";
  // When either build has a guide, the guides must be equal and the names don't matter. With none
  // on either side, the incoming name is compared, case included, with the name the stored build
  // came with: added_as if it is set, otherwise its own name. The source must agree in both cases,
  // and codes and setups match nothing.
  const struct {
    const char* name;
    Build stored;
    Build incoming;
    bool same;
  } cases[] = {
      {"same game name", build_of(kGame, "Storm Bow"), build_of(kGame, "Storm Bow"), true},
      {"same file name", build_of(kPob, "Storm Bow"), build_of(kPob, "Storm Bow"), true},
      {"names differ in case", build_of(kGame, "Storm Bow"), build_of(kGame, "storm bow"), false},
      {"another source", build_of(kGame, "Storm Bow"), build_of(kPob, "Storm Bow"), false},
      {"codes never match", build_of(BuildSource::code, "Storm Bow"), build_of(BuildSource::code, "Storm Bow"), false},
      {"setups never match", build_of(BuildSource::setup, "My build"), build_of(BuildSource::setup, "My build"), false},
      {"same guide, other name", build_of(kGame, "Old", guide), build_of(kGame, "New", guide), true},
      {"other guide, same name", build_of(kGame, "Storm Bow", guide + "2"), build_of(kGame, "Storm Bow", guide), false},
      {"a guide against none", build_of(kGame, "Storm Bow"), build_of(kGame, "Storm Bow", guide), false},
      {"none against a guide", build_of(kGame, "Storm Bow", guide), build_of(kGame, "Storm Bow"), false},
      {"renamed on adding", renamed_on_adding(kPob, "Storm Bow 2", "Storm Bow"), build_of(kPob, "Storm Bow"), true},
      {"renamed on adding, found by its new name", renamed_on_adding(kPob, "Storm Bow 2", "Storm Bow"),
       build_of(kPob, "Storm Bow 2"), false},
      {"renamed on adding, another source", renamed_on_adding(kPob, "Storm Bow 2", "Storm Bow"),
       build_of(kGame, "Storm Bow"), false},
      // A counted name the player chose is the build's own name.
      {"the player's counted name", build_of(kPob, "Storm Bow 2"), build_of(kPob, "Storm Bow"), false},
      {"the player's larger counter", build_of(kPob, "Storm Bow 12"), build_of(kPob, "Storm Bow"), false},
      {"the player's counted name again", build_of(kPob, "Storm Bow 2"), build_of(kPob, "Storm Bow 2"), true},
      {"the counter on the new side", build_of(kPob, "Storm Bow"), build_of(kPob, "Storm Bow 2"), false},
  };
  for (const auto& c : cases) {
    // Each case has a list of one build, so finding a match at all is enough and its position
    // needs no check.
    const Builds builds = followed({c.stored});
    EXPECT_EQ(find_same_build(builds, c.incoming).has_value(), c.same) << c.name;
  }
}

TEST(BuildIdentity, ALaterBuildIsNeverTakenForThePlayersCountedName) {
  // The player follows "Storm Bow 2" of their own; a different "Storm Bow"
  // is a build of its own and leaves the followed one's stages alone.
  Builds builds = followed({build_of(kGame, "Storm Bow 2")});
  builds.all[0].stages = {Stage{"Act 1", {}, {}}};
  Build other = build_of(kGame, "Storm Bow");
  other.stages = {Stage{"Maps", {}, {}}};
  // The value is the new build's id, not its position: 2 for the build at position 1.
  ASSERT_EQ(place_build(builds, other).value(), 2u);
  EXPECT_EQ(names_of(builds), (std::vector<std::string>{"Storm Bow 2", "Storm Bow"}));
  EXPECT_EQ(builds.all[0].stages[0].name, "Act 1");
  // "Storm Bow" was free, so the build was not renamed and there is no earlier name to remember.
  EXPECT_FALSE(builds.all[1].added_as);
  // Both are found again, each by its own name.
  EXPECT_EQ(find_same_build(builds, build_of(kGame, "Storm Bow")), 1u);
  // These are positions in the list, so the first build is 0 although its id is 1.
  EXPECT_EQ(find_same_build(builds, build_of(kGame, "Storm Bow 2")), 0u);
}

TEST(PlaceBuild, ATakenNameGetsACounterAndTheRenamedBuildIsFoundAgain) {
  Builds builds = followed({build_of(kGame, "Storm Bow")});

  // Another source is another build; the name is still made distinct.
  ASSERT_EQ(place_build(builds, build_of(kPob, "Storm Bow")).value(), 2u);
  EXPECT_EQ(names_of(builds), (std::vector<std::string>{"Storm Bow", "Storm Bow 2"}));

  // The name the file came with is kept beside the counted one. Without it, reading the file again
  // would find no "Storm Bow" from this source and add a third build.
  EXPECT_EQ(builds.all[1].added_as, "Storm Bow");
  EXPECT_FALSE(builds.all[0].added_as);

  // The same file again refreshes 'Storm Bow 2' instead of adding a third.
  Build again = build_of(kPob, "Storm Bow");
  // A level the stored build doesn't have, so that a refresh can be told from a call that did
  // nothing.
  again.level = 90;
  ASSERT_EQ(place_build(builds, again).value(), 2u);
  EXPECT_EQ(names_of(builds), (std::vector<std::string>{"Storm Bow", "Storm Bow 2"}));
  EXPECT_EQ(builds.all[1].level, 90u);
  // A refresh uses up no id: `last` stays at 2 and the build keeps its own.
  EXPECT_EQ(builds.last, 2u);

  // Names taken by builds of any source are skipped.
  Builds crowded = followed({build_of(BuildSource::code, "X"), build_of(BuildSource::setup, "X 2")});
  ASSERT_EQ(place_build(crowded, build_of(kGame, "X")).value(), 3u);
  EXPECT_EQ(names_of(crowded), (std::vector<std::string>{"X", "X 2", "X 3"}));

  // The build is placed as it was found before the renaming: its new name
  // 'X 2' is not taken for the counted name of 'X 2 3'.
  Builds counted = followed({build_of(BuildSource::code, "X"), build_of(kGame, "X 2 3")});
  ASSERT_EQ(place_build(counted, build_of(kGame, "X")).value(), 3u);
  EXPECT_EQ(names_of(counted), (std::vector<std::string>{"X", "X 2 3", "X 2"}));
}

TEST(PlaceBuild, SavingTheSetupTwiceGivesTwoBuilds) {
  Builds builds;
  ASSERT_EQ(place_build(builds, new_build("My build")).value(), 1u);
  // White space in the name is tidied first, so " My \t build " becomes "My build", finds that
  // name taken and gets the counter. A setup is never matched with a stored one, so saving it
  // again adds a build instead of overwriting.
  ASSERT_EQ(place_build(builds, new_build(" My \t build ")).value(), 2u);
  EXPECT_EQ(names_of(builds), (std::vector<std::string>{"My build", "My build 2"}));
  EXPECT_EQ(builds.all[1].source, BuildSource::setup);
}

TEST(PlaceBuild, TheNameAndTheLimitAreCheckedFirst) {
  Builds builds;
  // Filled directly instead of through place_build, so the ids and `last` have to be set by hand
  // to keep ids unique and `last` the highest.
  for (int i = 1; i <= 30; ++i) builds.all.push_back(build_of(kGame, "Build " + std::to_string(i)));
  for (std::size_t i = 0; i < builds.all.size(); ++i) builds.all[i].id = i + 1;
  builds.last = 30;
  const Builds before_copy = builds;

  // The list is full for all three, yet the empty name gets the text about the name: the name is
  // checked before the count.
  const struct {
    const char* name;
    Build incoming;
    std::string error;
  } refused[] = {
      {"a 31st build", build_of(kGame, "Build 31"), std::string(kTooManyBuildsText)},
      {"a setup", new_build("My build"), std::string(kTooManyBuildsText)},
      {"an empty name", new_build(" \t "), std::string(kBuildNameMissingText)},
  };
  for (const auto& c : refused) {
    auto placed = place_build(builds, c.incoming);
    ASSERT_FALSE(placed) << c.name;
    EXPECT_EQ(placed.error(), c.error) << c.name;
    EXPECT_EQ(builds.all.size(), 30u) << c.name;
  }

  // "Read again" of a followed build is no new build.
  Build again = build_of(kGame, "Build 7");
  again.class_name = "Ranger";
  // The match is found before the limit can refuse it, so a full list still takes a refresh. Id 7
  // is position 6.
  ASSERT_EQ(place_build(builds, again).value(), 7u);
  EXPECT_EQ(builds.all[6].class_name, "Ranger");
  EXPECT_EQ(builds.last, before_copy.last);
}

// A build is judged by what builds.json would write of it, as it would be
// stored: a refreshed build with the worn items it keeps.
TEST(PlaceBuild, ABuildThatWouldWriteMoreThanItsBoundIsRefused) {
  // Puts `bytes` characters into a single mod of a single helmet. What builds.json writes around
  // the mod comes on top, so a mod of kBuildBytes letters is already over the bound.
  auto with_mod = [](Build build, std::size_t bytes, char fill = 'm') {
    Gear wanted;
    wanted.slot = GearSlot::helmet;
    wanted.mods = {std::string(bytes, fill)};
    build.stages = {Stage{"", {wanted}, {}}};
    return build;
  };
  Builds builds = followed({build_of(kPob, "Worn")});
  Item worn;
  // Half the bound in worn items and half in the incoming mod: neither build is too large alone,
  // but the refreshed one, which keeps the worn items, is.
  worn.name = std::string(kBuildBytes / 2, 'w');
  builds.all[0].worn[GearSlot::helmet] = worn;
  const Builds before = builds;

  // In the second case the division rounds down and the added one makes up for it: were the bound
  // 600, 101 characters of six bytes would write 606. The text itself is far shorter than the
  // bound, so counting its characters would let it through.
  const struct {
    const char* what;
    Build incoming;
  } refused[] = {
      {"a new build", with_mod(build_of(kPob, "New"), kBuildBytes)},
      {"control characters written as six bytes each", with_mod(build_of(kPob, "New"), kBuildBytes / 6 + 1, '\x01')},
      {"a refresh with the worn items kept", with_mod(build_of(kPob, "Worn"), kBuildBytes / 2)},
  };
  for (const auto& c : refused) {
    auto placed = place_build(builds, c.incoming);
    ASSERT_FALSE(placed) << c.what;
    EXPECT_EQ(placed.error(), kBuildTooLargeText) << c.what;
    // Comparing the whole list as written shows that a refused refresh has not changed the
    // followed build in part either.
    EXPECT_EQ(write_builds(builds), write_builds(before)) << c.what;
  }

  // Just within the bound is kept.
  Build fits = with_mod(build_of(kPob, "Fits"), 0);
  // The id the list will hand out next, so that the build is measured as it will be stored.
  fits.id = builds.last + 1;
  // Measured with an empty mod, so the rest of the bound is what the mod may fill. The letter "m"
  // needs no escape and takes one byte, which makes the build exactly kBuildBytes long.
  const std::size_t room = kBuildBytes - written_bytes(fits);
  fits.stages[0].gear[0].mods[0].assign(room, 'm');
  ASSERT_EQ(written_bytes(fits), kBuildBytes);
  EXPECT_TRUE(place_build(builds, fits).ok());
  EXPECT_EQ(builds.all.size(), 2u);
}

Gear gear(GearSlot slot, std::vector<std::string> mods, std::optional<std::string> base = std::nullopt) {
  Gear g;
  g.slot = slot;
  g.mods = std::move(mods);
  g.base = std::move(base);
  return g;
}

// The `done` marks are independent of the gear: a slot can be marked although the stage wants
// nothing in it, and the next test depends on that.
Stage stage(std::string name, std::vector<Gear> wanted, std::set<GearSlot> done = {}) {
  return Stage{std::move(name), std::move(wanted), std::move(done)};
}

TEST(AddOrReplaceBuild, ReadAgainKeepsOnlyTheMarksOfUnchangedSlots) {
  Build old = build_of(kGame, "Storm Bow", "https://guide.test/storm");
  old.class_name = "Ranger";
  old.level = 40;
  old.author = "Old author";
  old.stages = {
      stage("Act 1",
            {gear(GearSlot::helmet, {"+20 to maximum Life"}), gear(GearSlot::boots, {"10% increased Movement Speed"})},
            {GearSlot::helmet, GearSlot::boots, GearSlot::amulet}),
      stage("Act 2", {gear(GearSlot::weapon1, {}, "Short Bow"), gear(GearSlot::gloves, {"+5 to Dexterity"})},
            {GearSlot::weapon1, GearSlot::gloves, GearSlot::ring1}),
  };
  old.stage = 1;
  // The worn items and the setup are on the old build alone, so finding them after the refresh
  // means they were carried over.
  old.worn[GearSlot::helmet] = Item{};
  old.worn[GearSlot::helmet].name = "Grim Crown";
  old.setup = brindlet::Setup{};
  Builds builds = followed({build_of(kPob, "Other"), old});

  // The title differs on purpose; the shared guide is what makes this the same build.
  Build fresh = build_of(kGame, "Storm Bow (new title)", "https://guide.test/storm");
  fresh.class_name = "Deadeye";
  fresh.level = 55;
  fresh.stages = {
      // Boots want other mods now; the amulet wants nothing in either.
      stage("Act 1",
            {gear(GearSlot::helmet, {"+20 to maximum Life"}), gear(GearSlot::boots, {"15% increased Movement Speed"})},
            {GearSlot::gloves}),
      stage("Maps", {gear(GearSlot::helmet, {"+80 to maximum Life"})}, {GearSlot::helmet}),
      // Another base for the weapon; the gloves now want nothing here; a ring mark.
      stage("Act 2", {gear(GearSlot::weapon1, {}, "Long Bow")}),
  };
  fresh.stage = 0;

  // The old build is second in the list, so its id is 2; "Other" is left where it is.
  ASSERT_EQ(add_or_replace_build(builds, fresh), 2u);
  ASSERT_EQ(builds.all.size(), 2u);
  const Build& now = builds.all[1];
  EXPECT_EQ(now.id, 2u);
  EXPECT_EQ(now.name, "Storm Bow") << "the followed build keeps its name";
  EXPECT_EQ(now.guide, "https://guide.test/storm");
  EXPECT_EQ(now.class_name, "Deadeye");
  EXPECT_EQ(now.level, 55u);
  EXPECT_EQ(now.author, std::nullopt) << "the author is the new build's";
  EXPECT_EQ(now.worn.size(), 1u);
  EXPECT_EQ(now.worn.at(GearSlot::helmet).name, "Grim Crown");
  EXPECT_TRUE(now.setup.has_value());
  ASSERT_EQ(now.stages.size(), 3u);
  // The helmet wants the same mod as before and the amulet wants nothing in either build, so both
  // marks stay. The boots went from 10% to 15% and lose theirs. The gloves mark that the new build
  // brought is dropped, because a stage known by name takes its marks from the old one.
  EXPECT_EQ(now.stages[0].done, (std::set<GearSlot>{GearSlot::helmet, GearSlot::amulet}));
  EXPECT_EQ(now.stages[1].done, (std::set<GearSlot>{GearSlot::helmet})) << "a stage new by name keeps its own marks";
  // The weapon has another base and the gloves have gone from wanting a mod to wanting nothing;
  // both count as changed. The ring wanted nothing before and still doesn't, so its mark stays.
  EXPECT_EQ(now.stages[2].done, (std::set<GearSlot>{GearSlot::ring1}));
  // The old build stood at position 1, "Act 2", which is at position 2 in the new list. The new
  // build's own stage, 0, is not used as long as the name is found.
  EXPECT_EQ(now.stage, 2u) << "the current stage is found by its name";
}

TEST(AddOrReplaceBuild, TheCurrentStageFallsBackToTheNewBuilds) {
  // The old build has the stages "Act 1" and "Act 2". When the name of its current stage is gone,
  // or the position 5 points past the end and gives no name to look for, the new build's own stage
  // is taken. Of two stages with the same name the first is chosen.
  const struct {
    const char* name;
    std::uint64_t old_stage;
    std::vector<std::string> new_names;
    std::uint64_t new_stage;
    std::uint64_t want;
  } cases[] = {
      {"name gone", 0, {"Maps", "Endgame"}, 1, 1},
      {"old stage out of range", 5, {"Act 1", "Act 2"}, 1, 1},
      {"first of two same names", 1, {"Act 2", "Act 2"}, 0, 0},
  };
  for (const auto& c : cases) {
    Build old = build_of(kPob, "Storm Bow");
    old.stages = {stage("Act 1", {}), stage("Act 2", {})};
    old.stage = c.old_stage;
    Builds builds = followed({old});
    Build fresh = build_of(kPob, "Storm Bow");
    for (const std::string& n : c.new_names) fresh.stages.push_back(stage(n, {}));
    fresh.stage = c.new_stage;
    add_or_replace_build(builds, fresh);
    EXPECT_EQ(builds.all[0].stage, c.want) << c.name;
  }
}

TEST(FoundBuilds, RowsKeepTheirKeyOrderAndNulls) {
  Build build = build_of(kPob, "Storm \"Bow\"");
  build.class_name = "Ranger";
  build.level = 90;
  build.stages = {stage("A", {}), stage("B", {})};
  // The row of a file that couldn't be read: it has no class or level, counts zero stages and
  // carries the text for the player in `trouble`, which is null in the other rows.
  FoundBuild broken{"league/Broken.xml",
                    "Broken",
                    std::nullopt,
                    std::nullopt,
                    0,
                    false,
                    "This file can't be read. Save it again in Path of Building."};
  // The first list goes under "game" and the second under "planner". A row's key is passed in
  // separately from the build, so the planner's rows are keyed by file path while the name comes
  // from the build, with its quotes escaped.
  EXPECT_EQ(found_builds_json({found_build("Storm Bow", build_of(kGame, "Storm Bow"), true)},
                              {found_build("league/Storm Bow.xml", build, false), broken}),
            R"({"game":[{"key":"Storm Bow","name":"Storm Bow","class":null,"level":null,"stages":0,"known":true,)"
            R"("trouble":null}],"planner":[{"key":"league/Storm Bow.xml","name":"Storm \"Bow\"","class":"Ranger",)"
            R"("level":90,"stages":2,"known":false,"trouble":null},{"key":"league/Broken.xml","name":"Broken",)"
            R"("class":null,"level":null,"stages":0,"known":false,)"
            R"("trouble":"This file can't be read. Save it again in Path of Building."}]})");
  // Empty lists are written as empty arrays; neither key is left out.
  EXPECT_EQ(found_builds_json({}, {}), R"({"game":[],"planner":[]})");
}

}  // namespace
}  // namespace brindlet
