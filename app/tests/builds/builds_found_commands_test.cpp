// Adding builds found on this PC through the real command table: a home
// with the game under a Proton prefix and its build planner's files, and
// Path of Building's folder holding real exports; builds.json in a
// temporary data folder.
#include "builds/builds_found_commands.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/store_file.h"
#include "builds/build_code.h"
#include "builds/build_identity.h"
#include "builds/build_names.h"
#include "builds/build_sites.h"
#include "builds/builds_file.h"
#include "platform/desktop_open.h"
#include "support/command_call.h"
#include "support/fake_shell.h"
#include "support/scoped_variable.h"
#include "support/stub_opener.h"
#include "support/temp_folder.h"
#include "support/test_data.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;

// Has no leading slash on purpose: planner() joins it to home_ with operator/, and an absolute
// right side would throw home_ away and point at the real disk.
constexpr const char* kProtonDocuments =
    ".local/share/Steam/steamapps/compatdata/2694490/pfx/drive_c/users/steamuser/Documents/My Games/Path of Exile 2";

// Makes the parent folders first, since ofstream creates none and would fail without a word. The
// stream is a temporary, so it is flushed and closed when the statement ends, and a command called
// next sees the full file.
void write_bytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file that does not open gives an empty string, not an error.
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One file of the game's build planner: "<stage> - <title>" and its gear,
// each piece a slot name and the text the planner keeps (base, then
// numbered mods).
std::string plan(const std::string& name, const std::vector<std::pair<std::string, std::string>>& pieces) {
  // Starts as an array so that a plan without pieces, such as "Old Build" below, writes [] and not
  // null.
  nlohmann::json slots = nlohmann::json::array();
  for (const auto& [slot, text] : pieces) {
    // Braced pairs that start with a string become one JSON object, so each piece is pushed as an
    // object with three keys.
    slots.push_back({{"inventory_id", slot}, {"slot_x", 0}, {"additional_text", text}});
  }
  return nlohmann::json{{"name", name}, {"ascendancy", "Deadeye1"}, {"inventory_slots", slots}}.dump(2);
}

using testing::ScopedVariable;

// The same text is expected twice for a broken export: as the trouble of its row and as the error
// of adding it.
const std::string kReadFailed(build_import_error_text(BuildImportError::unreadable));

// Fixture with a private home and data folder for each test. Member order matters: the paths come
// from folder_, HOME is set from home_, and the host is built last from the senders, shell and
// pool before it. All of them are ready when the constructor body runs.
class BuildsFound : public ::testing::Test {
 protected:
  BuildsFound() {
    fs::create_directories(data_);
    fs::create_directories(home_);
    // An empty store that knows its path counts as read, so commands may save to it. No
    // builds.json exists yet; the first successful add creates it.
    shared_->builds.builds_store.replace(BuildsStore{Builds{}, data_ / "builds.json"});
    // The host gets the same Shared the tests hold, so a test can change the store behind the
    // commands and look at the result.
    host_.manage(shared_);
  }

  fs::path planner() const { return home_ / kProtonDocuments / "BuildPlanner"; }
  // Keys for "path_of_building" are paths relative to this folder, with the extension, as in
  // "league/Storm Bow.xml".
  fs::path pob() const { return home_ / "Documents" / "Path of Building (PoE2)" / "Builds"; }

  // Writes one game build, "Storm Bow", as one file per stage: two stages, or three with maps. A
  // second call overwrites the same files, which plays the player's edit: with another boots_mod
  // just the boots of "Act 1" change.
  void write_planner(const std::string& boots_mod, bool with_maps) {
    write_bytes(planner() / "act1.build", plan("Act 1 - Storm Bow", {{"Helm1", "Felt Cap\n1. +30 to maximum Life"},
                                                                     {"Boots1", "Rawhide Boots\n1. " + boots_mod}}));
    write_bytes(planner() / "act2.build", plan("Act 2 - Storm Bow", {{"Weapon1", "Tribal Bow"}}));
    if (with_maps) write_bytes(planner() / "maps.build", plan("Maps - Storm Bow", {{"Weapon1", "Guardian Bow"}}));
  }

  // One good export a folder down, one cut off in the middle of a tag, and one good export four
  // folders down. The deep one is a complete file, so depth is the reason it is not listed.
  void write_pob() {
    write_bytes(pob() / "league" / "Storm Bow.xml",
                read_bytes(fs::path(BRINDLET_TEST_DATA) / "pob/xml/ranger-deadeye-71.xml"));
    write_bytes(pob() / "Broken.xml", "<PathOfBuilding2><Build");
    write_bytes(pob() / "a/b/c/d/Deep.xml", read_bytes(fs::path(BRINDLET_TEST_DATA) / "pob/xml/witch-lich-100.xml"));
  }

  CommandAnswer call(const std::string& name, Json args = Json::object()) {
    return testing::call_command(host_, name, std::move(args), "main");
  }
  // What key means depends on from: the title for "game", a relative path for "path_of_building",
  // the wanted name for "setup".
  CommandAnswer add(const std::string& from, const std::string& key) {
    return call("builds_add", Json{{"from", from}, {"key", key}});
  }
  // Uses EXPECT because ASSERT needs a function that returns void.
  Json found() {
    CommandAnswer answer = call("builds_found");
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::json) << answer.body;
    return read_json(answer.body).value();
  }
  // The lambda returns by value, so the test looks at a copy and not at data the store guards.
  Builds document() {
    return shared_->builds.builds_store.with([](const BuildsStore& s) { return s.document; });
  }
  // Reads back what was saved, so a change that reached memory alone would show as a difference
  // from document().
  Builds on_disk() const { return read_builds(read_bytes(data_ / "builds.json")).value(); }

  // Declared first, so it is destroyed last, after everything that may still use a path inside it.
  testing::TempFolder folder_;
  fs::path home_ = folder_.path() / "home" / "alice";
  fs::path data_ = folder_.path() / "data";
  ScopedVariable home_variable_{"HOME", home_.string()};
  ScopedVariable user_{"USER", "alice"};
  // This and the next variable are cleared so that the settings of whoever runs the tests cannot
  // lead the search to real folders.
  ScopedVariable config_home_{"XDG_CONFIG_HOME", std::nullopt};
  ScopedVariable wine_prefix_{"WINEPREFIX", std::nullopt};
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>(data_ / "config.json");
  RecordingEventSender events_;
  FakeShell shell_;
  TaskPool tasks_{2};
  CommandHost host_{events_, shell_, tasks_};
};

// No error means the add worked, and its whole answer is then the JSON null: builds_add hands back
// no id, and the tests look in the store for the result.
void expect_answer(const CommandAnswer& answer, const std::optional<std::string>& error, const std::string& what) {
  if (error) {
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::error) << what;
    EXPECT_EQ(answer.body, *error) << what;
  } else {
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::json) << what << ": " << answer.body;
    EXPECT_EQ(answer.body, "null") << what;
  }
}

TEST_F(BuildsFound, BothFoldersAreListedAndABuildAddedIsKnown) {
  BRINDLET_NEEDS_SHARED_DATA();
  write_planner("10% increased Movement Speed", false);
  // The name is a number where text is needed. The game list leaves such a file out, while a
  // broken export is listed with its trouble.
  write_bytes(planner() / "broken.build", "{\"name\": 3}");
  // A well-formed plan in a folder below the planner's. It adds no row: the game list takes files
  // directly in the planner folder.
  write_bytes(planner() / "older" / "old.build", plan("Act 1 - Old Build", {}));
  write_pob();

  Json rows = found();
  // ASSERT, because the lines below index row 0. One row with two stages shows that act1 and act2
  // were joined by their title.
  ASSERT_EQ(rows["game"].size(), 1u) << rows.dump();
  EXPECT_EQ(rows["game"][0]["key"], "Storm Bow");
  EXPECT_EQ(rows["game"][0]["stages"], 2);
  EXPECT_EQ(rows["game"][0]["known"], false);
  EXPECT_TRUE(rows["game"][0]["trouble"].is_null());

  ASSERT_EQ(rows["planner"].size(), 2u) << "a file four levels below is not listed: " << rows.dump();
  EXPECT_EQ(rows["planner"][0]["key"], "Broken.xml");
  EXPECT_EQ(rows["planner"][0]["name"], "Broken");
  // An export that does not read still gets a row, with no stages, so that the player can see why
  // it cannot be added.
  EXPECT_EQ(rows["planner"][0]["stages"], 0);
  EXPECT_EQ(rows["planner"][0]["trouble"], kReadFailed);
  EXPECT_EQ(rows["planner"][1]["key"], "league/Storm Bow.xml");
  EXPECT_EQ(rows["planner"][1]["name"], "Storm Bow");
  EXPECT_EQ(rows["planner"][1]["class"], "Deadeye");
  EXPECT_EQ(rows["planner"][1]["level"], 71);
  EXPECT_EQ(rows["planner"][1]["known"], false);
  EXPECT_TRUE(rows["planner"][1]["trouble"].is_null());

  expect_answer(add("path_of_building", "league/Storm Bow.xml"), std::nullopt, "the export");
  expect_answer(add("path_of_building", "Broken.xml"), kReadFailed, "the broken export");
  // The file is there, but a key outside the listed depth is treated like a file that is gone.
  expect_answer(add("path_of_building", "a/b/c/d/Deep.xml"), std::string(kBuildGoneText), "too deep");
  expect_answer(add("path_of_building", "league\\Storm Bow.xml"), std::string(kBuildGoneText),
                "this system's separator is /");

  // The three refused adds left no trace: the file holds the one export.
  const Builds builds = on_disk();
  ASSERT_EQ(builds.all.size(), 1u);
  EXPECT_EQ(builds.all[0].source, BuildSource::path_of_building);
  EXPECT_EQ(builds.active, builds.all[0].id) << "an added build becomes active";

  // Both rows carry the name "Storm Bow", yet adding the export marks its own row alone. Where a
  // build came from counts as well as its name.
  rows = found();
  EXPECT_EQ(rows["planner"][1]["known"], true);
  EXPECT_EQ(rows["game"][0]["known"], false);
}

TEST_F(BuildsFound, ARenamedBuildIsFoundAgain) {
  BRINDLET_NEEDS_SHARED_DATA();
  write_planner("10% increased Movement Speed", false);
  write_pob();
  expect_answer(add("game", "Storm Bow"), std::nullopt, "the game build");
  expect_answer(add("path_of_building", "league/Storm Bow.xml"), std::nullopt, "the export");
  // Order of adding decides who keeps the plain name: the game build came first, so the export
  // became "Storm Bow 2".
  std::vector<std::string> names;
  for (const Build& b : on_disk().all) names.push_back(b.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Storm Bow", "Storm Bow 2"}));

  Json rows = found();
  EXPECT_EQ(rows["planner"][1]["known"], true) << "'Storm Bow 2' is the file's build";
  EXPECT_EQ(rows["game"][0]["known"], true);

  // Adding a known build again updates it in place: still two builds, and the number in its name
  // stays.
  expect_answer(add("path_of_building", "league/Storm Bow.xml"), std::nullopt, "read again");
  EXPECT_EQ(on_disk().all.size(), 2u);
  EXPECT_EQ(on_disk().all[1].name, "Storm Bow 2");
}

// The add popover and the game's builds popover tell the same about the
// planner's build: "Read again" in both or "Follow"/"Add" in both.
TEST_F(BuildsFound, BothPopoversAgreeWhetherAGameBuildIsFollowed) {
  BRINDLET_NEEDS_SHARED_DATA();
  // Asks both commands afresh at each call and returns the game build's known flag from
  // builds_found, then from build_files.
  const auto known_in_both = [&] {
    Json found_rows = found();
    CommandAnswer files = call("build_files");
    EXPECT_EQ(files.kind, CommandAnswer::Kind::json) << files.body;
    Json file_rows = read_json(files.body).value();
    EXPECT_EQ(found_rows["game"].size(), 1u) << found_rows.dump();
    EXPECT_EQ(file_rows["here"].size(), 1u) << file_rows.dump();
    return std::vector<bool>{found_rows["game"][0]["known"].get<bool>(), file_rows["here"][0]["known"].get<bool>()};
  };
  // Stage names of the build at this place in the saved file; at() throws when there is no such
  // build.
  const auto stages_of = [&](std::size_t at) {
    std::vector<std::string> names;
    const Builds builds = on_disk();
    for (const Stage& stage : builds.all.at(at).stages) names.push_back(stage.name);
    return names;
  };

  // Added while the export held its name, the game build became
  // "Storm Bow 2": followed, in both.
  write_planner("10% increased Movement Speed", false);
  write_pob();
  expect_answer(add("path_of_building", "league/Storm Bow.xml"), std::nullopt, "the export");
  expect_answer(add("game", "Storm Bow"), std::nullopt, "the game build");
  EXPECT_EQ(on_disk().all.at(1).name, "Storm Bow 2");
  EXPECT_EQ(known_in_both(), (std::vector<bool>{true, true}));

  // A build the player named "Storm Bow 2" in the game, followed, and then
  // renamed there "Storm Bow", is followed in neither.
  fs::remove_all(planner());
  // Here the " 2" is part of the title itself, not a number added to tell two builds apart.
  write_bytes(planner() / "act1.build", plan("Act 1 - Storm Bow 2", {{"Helm1", "Felt Cap"}}));
  // Empties memory alone. The old builds.json stays until the next add saves over it.
  shared_->builds.builds_store.replace(BuildsStore{Builds{}, data_ / "builds.json"});
  expect_answer(add("game", "Storm Bow 2"), std::nullopt, "the player's own name");
  EXPECT_EQ(known_in_both(), (std::vector<bool>{true, true}));
  fs::remove_all(planner());
  write_bytes(planner() / "maps.build", plan("Maps - Storm Bow", {{"Weapon1", "Guardian Bow"}}));
  // The stored "Storm Bow 2" must not pass for a numbered copy of "Storm Bow": when it was added,
  // no other build held the plain name.
  EXPECT_EQ(known_in_both(), (std::vector<bool>{false, false}));
  // Adding it follows a build of its own; the earlier one keeps its stages.
  expect_answer(add("game", "Storm Bow"), std::nullopt, "the renamed build");
  ASSERT_EQ(on_disk().all.size(), 2u);
  EXPECT_EQ(on_disk().all[0].name, "Storm Bow 2");
  EXPECT_EQ(stages_of(0), (std::vector<std::string>{"Act 1"}));
  EXPECT_EQ(on_disk().all[1].name, "Storm Bow");
  EXPECT_EQ(stages_of(1), (std::vector<std::string>{"Maps"}));
}

TEST_F(BuildsFound, ReadAgainKeepsTheMarksOfUnchangedSlotsAndSkipsTheLimit) {
  BRINDLET_NEEDS_SHARED_DATA();
  write_planner("10% increased Movement Speed", false);
  expect_answer(add("game", "Storm Bow"), std::nullopt, "the game build");

  // Marks on the helmet and the boots of the first stage, 29 more builds,
  // and the second stage current.
  shared_->builds.builds_store.with([](BuildsStore& store) {
    // The reference is used before the pushes below and not after them, since a push may move the
    // builds.
    Build& build = store.document.all[0];
    // Inside a lambda a failed ASSERT leaves the lambda and not the test, so the checks further
    // down still run.
    ASSERT_EQ(build.stages.size(), 2u);
    build.stages[0].done = {GearSlot::helmet, GearSlot::boots};
    build.stage = 1;
    build.worn[GearSlot::helmet].name = "Grim Crown";
    // With "Storm Bow" this makes 30 builds, the full list.
    for (int i = 0; i < 29; ++i) {
      Build other = new_build("Other " + std::to_string(i));
      // Ids are taken from last, as they must stay unique, and last moves along with them.
      other.id = ++store.document.last;
      store.document.all.push_back(std::move(other));
    }
    // Saves by hand so that memory and file start out equal; a false result means the save worked.
    ASSERT_FALSE(save_builds(*store.file, store.document));
  });
  // The limit stops new builds. Reading "Storm Bow" again just below adds none, so it works with a
  // full list.
  expect_answer(add("setup", "My build"), std::string(kTooManyBuildsText), "a 31st build");

  // The boots now want 15% in place of 10% and a third stage appears; the helmet's text is the
  // same as before.
  write_planner("15% increased Movement Speed", true);
  expect_answer(add("game", "Storm Bow"), std::nullopt, "read again");
  const Builds builds = on_disk();
  ASSERT_EQ(builds.all.size(), 30u);
  const Build& build = builds.all[0];
  EXPECT_EQ(build.id, 1u);
  EXPECT_EQ(build.name, "Storm Bow");
  ASSERT_EQ(build.stages.size(), 3u);
  EXPECT_EQ(build.stages[0].name, "Act 1");
  EXPECT_EQ(build.stages[0].done, (std::set<GearSlot>{GearSlot::helmet})) << "the boots want other mods now";
  EXPECT_EQ(build.stages[build.stage].name, "Act 2") << "the current stage is kept by name";
  EXPECT_EQ(build.worn.at(GearSlot::helmet).name, "Grim Crown");
  EXPECT_EQ(document().all[0].stages, build.stages) << "memory and file agree";
}

TEST_F(BuildsFound, WrongKeysAndStoresAnswerTheirTexts) {
  BRINDLET_NEEDS_SHARED_DATA();
  write_planner("10% increased Movement Speed", false);
  const std::string gone(kBuildGoneText);
  // "Storm" is the start of a real title, but a key has to match the whole of it.
  expect_answer(add("game", "Storm"), gone, "no such game build");
  // "code" is a valid source, so the arguments read; there is just nothing on disk to find under
  // it.
  expect_answer(add("code", "Storm Bow"), gone, "codes are pasted");
  expect_answer(add("path_of_building", "league/Storm Bow.xml"), gone, "no such file");
  expect_answer(add("setup", " \t "), std::string(kBuildNameMissingText), "an empty name");

  // An unknown source fails earlier, while the arguments are read, and the answer lists the
  // accepted ones.
  CommandAnswer bad = add("pob", "x");
  EXPECT_EQ(bad.kind, CommandAnswer::Kind::error);
  EXPECT_EQ(bad.body,
            "invalid args `from` for command `builds_add`: unknown variant `pob`, expected one of `game`, "
            "`path_of_building`, `code`, `setup`");
  EXPECT_EQ(call("builds_add", Json{{"from", "setup"}}).body, "command builds_add missing required key key");
  EXPECT_FALSE(fs::exists(data_ / "builds.json")) << "nothing was written";

  // Outer blanks are dropped and an inner run of them becomes one space, so this is stored as "My
  // build".
  expect_answer(add("setup", " My \t build "), std::nullopt, "the setup");
  // Unlike a game build or an export, a setup has no file to be read again, so the same name makes
  // a second build.
  expect_answer(add("setup", "My build"), std::nullopt, "the setup again");
  std::vector<std::string> names;
  for (const Build& b : on_disk().all) names.push_back(b.name);
  EXPECT_EQ(names, (std::vector<std::string>{"My build", "My build 2"}));

  // An unread builds.json is never written.
  shared_->builds.builds_store.replace(BuildsStore{});
  // Taken after the store was replaced and before the add, so a difference could come from the add
  // alone.
  const std::string before = read_bytes(data_ / "builds.json");
  expect_answer(add("game", "Storm Bow"), std::string(kBuildsUnreadableText), "unread");
  EXPECT_EQ(read_bytes(data_ / "builds.json"), before);
}

TEST_F(BuildsFound, NoHomeFindsNothing) {
  BRINDLET_NEEDS_SHARED_DATA();
  write_planner("10% increased Movement Speed", false);
  write_pob();
  // Hides the fixture's HOME for this test. It is destroyed first, so the values are put back in
  // reverse order.
  ScopedVariable no_home{"HOME", std::nullopt};
  Json rows = found();
  EXPECT_TRUE(rows["game"].empty());
  EXPECT_TRUE(rows["planner"].empty());
  expect_answer(add("game", "Storm Bow"), std::string(kBuildGoneText), "game");
  expect_answer(add("path_of_building", "league/Storm Bow.xml"), std::string(kBuildGoneText), "export");
}

TEST_F(BuildsFound, TheSiteCommandOpensTheGuideSitesBuildsPage) {
  testing::StubOpener opener{folder_.path()};
  ScopedVariable sites{kBuildSitesVariable, "http://127.0.0.1:9"};

  EXPECT_EQ(call("builds_site").body, "null");
  // The expected address comes from the same table the program uses. If nothing is opened, the
  // fallback text shows in the failure message.
  EXPECT_EQ(opener.wait_next().value_or("(nothing opened)"),
            "1\nhttps://" + build_site_table(system_env()).guide_host + "/poe-2/builds\n");

  // PATH now names a folder that does not exist, so no opener can be found, and the command has to
  // answer with an error.
  ScopedVariable no_opener{"PATH", (folder_.path() / "nowhere").string()};
  CommandAnswer failed = call("builds_site");
  EXPECT_EQ(failed.kind, CommandAnswer::Kind::error);
  EXPECT_EQ(failed.body, browser_failed_text());
}

}  // namespace
}  // namespace brindlet
