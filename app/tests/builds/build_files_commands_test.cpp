// The game's build files commands against real folders: a temporary home
// holding a Proton prefix with the game's BuildPlanner folder and a
// Downloads folder, the desktop's trash of a temporary data folder, and a
// stand-in file manager on PATH.
#include "builds/build_files_commands.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "program/command_table.h"
#include "support/command_call.h"
#include "support/fake_shell.h"
#include "support/game_plans.h"
#include "support/scoped_variable.h"
#include "support/stub_opener.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using json = Json;
using testing::plan_text;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// Relative to the Steam folder: documents() joins it to .local/share/Steam under the temporary
// home. A test that needs the game's Documents folder to be absent removes .local as a whole.
constexpr const char* kProtonDocuments =
    "steamapps/compatdata/2694490/pfx/drive_c/users/steamuser/Documents/My Games/Path of Exile 2";
// Compared with the whole answer body, so a change of wording in the commands has to be repeated
// here.
const std::string kFileGone = "This file isn't there anymore.";
const std::string kNotBuildFile = "This isn't a build file for the game.";

// A trash that refuses every file and counts what it was asked.
class FailingTrash : public Trash {
 public:
  // The path is recorded before the refusal, so `asked` also shows how far a removal went and in
  // which order it took the files.
  Result<void> move_to_trash(const fs::path& path) override {
    asked.push_back(path);
    return fail(ErrorKind::io, "the trash is full");
  }
  std::vector<fs::path> asked;
};

class TrashingShell : public FakeShell {
 public:
  // A null trash_ falls through to the base class, so a test chooses the failing trash by setting
  // one pointer. The pointer isn't owned: whatever it points to must live through the calls made
  // with it.
  Trash& trash() override { return trash_ ? *trash_ : FakeShell::trash(); }
  Trash* trash_ = nullptr;  // null: the desktop's own trash
};

using testing::ScopedVariable;

// Each test gets its own home, settings folder, shared state and command host, while the trash
// folder belongs to the whole suite. Tests put files into planner() or downloads(), send commands
// through call(), then look at the answer, the folder and the recorded events. Since the trash is
// shared, files trashed by one test are still there for the next.
class BuildFiles : public ::testing::Test {
 protected:
  // GIO reads XDG_DATA_HOME once per process: one trash for the suite.
  static void SetUpTestSuite() {
    data_home_ = new TempFolder("brindlet-build-files-trash");
    ::setenv("XDG_DATA_HOME", data_home_->path().c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete data_home_;
    data_home_ = nullptr;
  }

  BuildFiles() {
    // Documents is made but BuildPlanner inside it isn't, so a test can see what the commands do
    // before that folder exists. write_file is used on planner() straight away by the tests that
    // want it filled.
    fs::create_directories(documents());
    host_.manage(shared_);
  }

  fs::path home() const { return root_.path() / "home"; }
  fs::path documents() const { return home() / ".local/share/Steam" / kProtonDocuments; }
  fs::path planner() const { return documents() / "BuildPlanner"; }
  fs::path downloads() const { return home() / "Downloads"; }
  // Trash/files and Trash/info are the two halves of a desktop trash: the file itself, and a
  // .trashinfo record beside it.
  static fs::path trash_files() { return data_home_->path() / "Trash" / "files"; }

  CommandAnswer call(const std::string& name, Json args = Json::object()) {
    // The calls come from the window "main", the same window events_named() counts for.
    return testing::call_command(host_, name, std::move(args), "main");
  }
  // EXPECT is used because gtest's ASSERT macros can't return from a function that gives back a
  // value. An unreadable answer is recorded as a failure when it isn't JSON, and the caller gets a
  // null value.
  Json listing() {
    CommandAnswer answer = call("build_files");
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::json) << answer.body;
    auto value = read_json(answer.body);
    return value ? *value : Json();
  }
  // Directory order is unspecified, so the names are sorted before they are compared. A missing
  // folder sets `ec` and gives an empty list instead of throwing. Every entry counts, so a
  // temporary file left behind makes a comparison of the whole list fail.
  std::vector<std::string> planner_names() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(planner(), ec)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Each comparison adds 0 or 1, so an event with the right name sent to another window isn't
  // counted.
  std::size_t events_named(const std::string& name) const {
    std::size_t count = 0;
    for (const PostedEvent& event : events_.events()) count += event.name == name && event.window == "main";
    return count;
  }
  // Goes straight into the store in memory: no command runs, no file is written and no event is
  // posted, so event counts in a test stay those of its own commands.
  void follow(Build build) {
    shared_->builds.builds_store.with([&](BuildsStore& store) { store.document.all.push_back(std::move(build)); });
  }

  static TempFolder* data_home_;
  // The order of these members matters. root_ comes first because the variables and the shared
  // state take their paths from it, and it is destroyed last, after everything that may still use
  // the folder.
  TempFolder root_{"brindlet-build-files"};
  ScopedVariable home_{"HOME", home().string()};
  ScopedVariable config_{"XDG_CONFIG_HOME", (root_.path() / "config").string()};
  ScopedVariable wine_{"WINEPREFIX", std::nullopt};
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>(root_.path() / "data" / "config.json");
  RecordingEventSender events_;
  TrashingShell shell_;
  TaskPool tasks_{2};
  // Built from the three members above it, so it has to be declared after them; it is then also
  // destroyed before them.
  CommandHost host_{events_, shell_, tasks_};
};

TempFolder* BuildFiles::data_home_ = nullptr;

// Files without a link are grouped by the name that is left once the stage and the bracketed word
// are taken off: "Act 2 - [Ranger] Storm Bow" gives "Storm Bow". Files with a link are grouped by
// the link, so d and e form a row of their own although e has the same name as the first row. That
// row takes its author from d and its name and stage from e. A file with an empty name shows its
// file name and has an empty key.
TEST_F(BuildFiles, FilesOfOneBuildMakeOneRow) {
  write_file(planner() / "a.build", plan_text("Act 1 - Storm Bow"));
  write_file(planner() / "b.build", plan_text("Act 2 - [Ranger] Storm Bow"));
  write_file(planner() / "c.build", plan_text("Maps - Storm Bow"));
  write_file(planner() / "d.build",
             plan_text("Bow", json::array(), {{"link", "https://guide.test/bow"}, {"author", "Ann"}}));
  write_file(planner() / "e.build", plan_text("Maps - Storm Bow", json::array(), {{"link", "https://guide.test/bow"}}));
  write_file(planner() / "plan without a name.build", plan_text(""));

  // The answer's own text: its keys in their order.
  const CommandAnswer answer = call("build_files");
  // The raw text is compared, not parsed JSON, so the order of keys and rows is tested too.
  EXPECT_EQ(answer.body,
            R"({"here":[)"
            R"({"files":["a.build","b.build","c.build"],"name":"Storm Bow","author":null,)"
            R"("stages":["Act 1","Act 2","Maps"],"key":"Storm Bow","known":false},)"
            R"({"files":["d.build","e.build"],"name":"Storm Bow","author":"Ann","stages":["Maps"],)"
            R"("key":"https://guide.test/bow","known":false},)"
            R"({"files":["plan without a name.build"],"name":"plan without a name","author":null,"stages":[],)"
            R"("key":"","known":false}],"downloads":[]})");
}

// A row counts as known when a followed build from the game matches it: by link if the row has
// one, by name if it has none. Row 0 is the file without a link, row 1 the one with a link.
TEST_F(BuildFiles, AFollowedBuildIsKnown) {
  write_file(planner() / "a.build", plan_text("Act 1 - Storm Bow"));
  write_file(planner() / "b.build",
             plan_text("Act 1 - Frost Witch", json::array(), {{"link", "https://guide.test/w"}}));
  // Asks for the listing anew at each call, so it sees the builds followed since the last one.
  const auto known = [&] {
    const Json here = listing()["here"];
    return std::vector<bool>{here[0]["known"].get<bool>(), here[1]["known"].get<bool>()};
  };
  EXPECT_EQ(known(), (std::vector<bool>{false, false}));

  // The name fits, but the build didn't come from the game's files, so it must not make the row
  // known.
  Build other_source;
  other_source.name = "Storm Bow";
  other_source.source = BuildSource::setup;
  follow(other_source);
  // The name and source fit here, but this build has a guide link and the row has none, so they
  // are taken for different builds.
  Build same_name_with_link;
  same_name_with_link.name = "Storm Bow";
  same_name_with_link.source = BuildSource::game;
  same_name_with_link.guide = "https://guide.test/other";
  follow(same_name_with_link);
  EXPECT_EQ(known(), (std::vector<bool>{false, false}));

  // These two do match: the first by name with no link on either side, the second by link although
  // its name is different.
  Build by_name;
  by_name.name = "Storm Bow";
  by_name.source = BuildSource::game;
  follow(by_name);
  Build by_link;
  by_link.name = "Renamed by the player";
  by_link.source = BuildSource::game;
  by_link.guide = "https://guide.test/w";
  follow(by_link);
  EXPECT_EQ(known(), (std::vector<bool>{true, true}));
}

TEST_F(BuildFiles, OnlyReadableBuildFilesOfTheFolderAreListed) {
  // Missing: nothing listed, and listing makes no folder.
  EXPECT_EQ(call("build_files").body, R"({"here":[],"downloads":[]})");
  // Listing must stay free of side effects; only the commands that store a file or open the folder
  // may create it.
  EXPECT_FALSE(fs::exists(planner()));

  // The ending is matched without regard to case, so this is the one file expected in the listing.
  // A file called just ".build" is left out.
  write_file(planner() / "Upper.BUILD", plan_text("Upper"));
  write_file(planner() / ".build", plan_text("Hidden"));
  write_file(planner() / "notes.txt", plan_text("Text"));
  write_file(planner() / "broken.build", "{\"name\":");
  // Valid JSON, but an array and not an object. The file before it is cut short, and the one after
  // it holds a byte that isn't valid UTF-8.
  write_file(planner() / "array.build", R"(["Array",null,null,null])");
  write_file(planner() / "latin1.build", "{\"name\":\"caf\xE9\"}");
  // A folder with the right ending isn't a file, files in subfolders aren't looked for, and a link
  // is passed over even though its target is a good build file.
  fs::create_directories(planner() / "Folder.build");
  write_file(planner() / "sub" / "Deeper.build", plan_text("Deeper"));
  write_file(root_.path() / "elsewhere.build", plan_text("Linked"));
  fs::create_symlink(root_.path() / "elsewhere.build", planner() / "Link.build");

  const Json here = listing()["here"];
  // ASSERT stops the test here if the count is wrong, so the index below can't reach past the
  // list.
  ASSERT_EQ(here.size(), 1u) << here;
  EXPECT_EQ(here[0]["files"], json::array({"Upper.BUILD"}));
}

TEST_F(BuildFiles, TheFirst300FilesInPathOrderAreSeen) {
  // Runs from 0 to 300, which makes 301 files, one more than the limit. Each has its own build
  // name so that no two share a row and rows can be counted as files.
  for (int i = 0; i <= 300; ++i) {
    char name[16];
    // Three digits make path order the same as number order; without the padding f10 would come
    // before f2 and the last file listed would be a different one.
    std::snprintf(name, sizeof name, "f%03d.build", i);
    write_file(planner() / name, plan_text("Build " + std::to_string(i)));
  }
  const Json here = listing()["here"];
  ASSERT_EQ(here.size(), 300u);
  EXPECT_EQ(here[299]["files"], json::array({"f299.build"}));
}

// A download is left out when its text is already in the planner, whatever its file name:
// same.build equals mine.build and isn't offered.
TEST_F(BuildFiles, DownloadsOfferOnlyWhatThePlannerLacks) {
  write_file(planner() / "mine.build", plan_text("Act 1 - Storm Bow"));
  write_file(downloads() / "same.build", plan_text("Act 1 - Storm Bow"));
  write_file(downloads() / "new.build", plan_text("Act 1 - Frost Witch"));
  const Json listed = listing();
  ASSERT_EQ(listed["downloads"].size(), 1u) << listed;
  EXPECT_EQ(listed["downloads"][0]["files"], json::array({"new.build"}));

  // The desktop's own Downloads folder, named in user-dirs.dirs.
  write_file(root_.path() / "config" / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Lataukset\"\n");
  write_file(home() / "Lataukset" / "other.build", plan_text("Maps - Other"));
  // The same host answers differently now, so the Downloads folder is looked up at each listing
  // and not remembered from the first.
  EXPECT_EQ(listing()["downloads"][0]["files"], json::array({"other.build"}));
}

// Taking copies: the download stays where it was. "con" is a device name on Windows, so that file
// is stored as Build.build, and two files taken together post one event.
TEST_F(BuildFiles, TakingCopiesFromDownloads) {
  write_file(downloads() / "Storm Bow.build", plan_text("Act 1 - Storm Bow"));
  write_file(downloads() / "con.build", plan_text("Maps - Storm Bow"));
  ASSERT_EQ(call("build_files_take", {{"files", {"Storm Bow.build", "con.build"}}}).kind, CommandAnswer::Kind::json);
  EXPECT_EQ(planner_names(), (std::vector<std::string>{"Build.build", "Storm Bow.build"}));
  EXPECT_EQ(read_file(planner() / "Build.build"), plan_text("Maps - Storm Bow"));
  EXPECT_TRUE(fs::exists(downloads() / "con.build"));
  EXPECT_EQ(events_named("build-files"), 1u);

  // One missing name fails the whole request, and no event is posted for it.
  const CommandAnswer missing = call("build_files_take", {{"files", {"Storm Bow.build", "gone.build"}}});
  EXPECT_EQ(missing.kind, CommandAnswer::Kind::error);
  EXPECT_EQ(missing.body, kFileGone);
  EXPECT_EQ(events_named("build-files"), 1u);
}

// Characters a file name can't hold become spaces, dots at the end are dropped, and a name already
// in use gets a number. In the last case the slashes turn into spaces, so the name no longer leads
// out of the folder.
TEST_F(BuildFiles, StoredNamesAreSafeAndFree) {
  const struct {
    std::string name;
    std::string stored;
  } cases[] = {
      {"con.build", "Build.build"},
      {"COM1 plan.build", "COM1 plan.build"},
      {"a?b.build", "a b.build"},
      {"x...build", "x.build"},
      {"Plan.build", "Plan.build"},
      {"Plan.build", "Plan 2.build"},
      {"../../escape.build", ".. .. escape.build"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // The counter makes each text different. A text the folder already holds isn't stored again,
    // so equal texts would hide the second Plan.build.
    const std::string text = plan_text("Stage " + std::to_string(n++) + " - Build");
    const CommandAnswer answer = call("build_files_add", {{"name", c.name}, {"text", text}});
    ASSERT_EQ(answer.kind, CommandAnswer::Kind::json) << c.name << ": " << answer.body;
    EXPECT_EQ(read_file(planner() / c.stored), text) << c.name;
  }
  EXPECT_EQ(events_named("build-files"), std::size(cases));
  EXPECT_FALSE(fs::exists(planner() / "Plan.build.new") || fs::exists(root_.path() / "escape.build"));
}

// Device names are recognised in any case, by the trimmed part before the first dot: " Aux
// .x.build" is one, "com10" and "COM1 plan" aren't. The .build ending is cut in lower case only,
// which leaves "ends.build.BUILD" whole. What remains is held to 80 characters here, and an empty
// result becomes "Build".
TEST_F(BuildFiles, SafeFileNames) {
  const struct {
    std::string name;
    std::string clean;
  } cases[] = {
      {"con.build", "Build"},
      {"CON", "Build"},
      {"nul.txt", "Build"},
      {" Aux .x.build", "Build"},
      {"lpt9.build", "Build"},
      {"com10.build", "com10"},
      {"COM1 plan.build", "COM1 plan"},
      {"<>:\"/\\|?*", "Build"},
      {"tab\there\x7F", "tab here"},
      {"ends.build.BUILD", "ends.build.BUILD"},
      {".build", "Build"},
      {"...", "Build"},
      {std::string(90, 'a') + ".build", std::string(80, 'a')},
      {"Stürmischer Bogen.build", "Stürmischer Bogen"},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_file_name(c.name), c.clean) << c.name;
}

TEST_F(BuildFiles, StoringRefusesWhatIsNoBuildFileAndWritesNothingTwice) {
  const std::string text = plan_text("Act 1 - Storm Bow");
  write_file(planner() / "Mine.build", text);
  // The text is already there under another name, so this succeeds and adds no file, yet it still
  // posts an event.
  ASSERT_EQ(call("build_files_add", {{"name", "Again.build"}, {"text", text}}).kind, CommandAnswer::Kind::json);
  EXPECT_EQ(planner_names(), std::vector<std::string>{"Mine.build"});
  EXPECT_EQ(events_named("build-files"), 1u);

  // Three ways to be no build file: text that isn't JSON, JSON that isn't an object, and an object
  // that has the same key twice.
  for (const std::string bad : {"not json", R"(["Array",null,null,null])", R"({"name":"A","name":"B"})"}) {
    const CommandAnswer answer = call("build_files_add", {{"name", "Bad.build"}, {"text", bad}});
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::error) << bad;
    EXPECT_EQ(answer.body, kNotBuildFile) << bad;
  }

  // A control character in the name is refused before anything is written.
  const CommandAnswer control = call("build_files_add", {{"name", "Bad\nname.build"}, {"text", plan_text("New")}});
  EXPECT_EQ(control.kind, CommandAnswer::Kind::error);
  EXPECT_NE(control.body.find("`name`"), std::string::npos) << control.body;
  // A number where text is expected is refused as well, and like the refusals before it leaves
  // folder and event count alone.
  EXPECT_EQ(call("build_files_add", {{"name", 5}, {"text", plan_text("New")}}).kind, CommandAnswer::Kind::error);
  EXPECT_EQ(planner_names(), std::vector<std::string>{"Mine.build"});
  EXPECT_EQ(events_named("build-files"), 1u);
}

TEST_F(BuildFiles, RenamingRewritesOnlyTheNameMember) {
  // Holds values a careless rewrite would damage: a byte order mark at the front, the largest
  // unsigned 64-bit number, which a double can't hold exactly, a negative number, a fraction and
  // an empty object.
  write_file(planner() / "a.build",
             "\xEF\xBB\xBF{\"name\":\"Act 1 - Old\",\"slot_count\":18446744073709551615,\"z\":-3,\"ratio\":0.1,"
             "\"inventory_slots\":[{\"inventory_id\":\"Helm1\",\"level_interval\":[12,4294967295]}],\"b\":{}}");
  write_file(planner() / "b.build", R"({"name":"Old","author":"Ann"})");
  write_file(planner() / "c.build", R"({"name":"Maps - Old"})");

  ASSERT_EQ(call("build_files_rename", {{"files", {"a.build", "b.build"}}, {"name", "  New  "}}).kind,
            CommandAnswer::Kind::json);
  // The file is written out again with sorted keys and two spaces of indentation, and without the
  // byte order mark. The spaces around the new name are trimmed and the stage stays, so "Act 1 -
  // Old" becomes "Act 1 - New".
  EXPECT_EQ(read_file(planner() / "a.build"),
            "{\n  \"b\": {},\n  \"inventory_slots\": [\n    {\n      \"inventory_id\": \"Helm1\",\n"
            "      \"level_interval\": [\n        12,\n        4294967295\n      ]\n    }\n  ],\n"
            "  \"name\": \"Act 1 - New\",\n  \"ratio\": 0.1,\n  \"slot_count\": 18446744073709551615,\n"
            "  \"z\": -3\n}");
  EXPECT_EQ(read_file(planner() / "b.build"), "{\n  \"author\": \"Ann\",\n  \"name\": \"New\"\n}");
  // Belongs to the same build by its name but wasn't in the request, so it keeps its text byte for
  // byte.
  EXPECT_EQ(read_file(planner() / "c.build"), R"({"name":"Maps - Old"})");
  EXPECT_EQ(events_named("build-files"), 1u);
  EXPECT_EQ(planner_names(), (std::vector<std::string>{"a.build", "b.build", "c.build"}));

  // Only white space: nothing changes, and it still succeeds.
  const CommandAnswer blank = call("build_files_rename", {{"files", {"c.build"}}, {"name", " \t "}});
  EXPECT_EQ(blank.kind, CommandAnswer::Kind::json);
  EXPECT_EQ(read_file(planner() / "c.build"), R"({"name":"Maps - Old"})");
  EXPECT_EQ(events_named("build-files"), 1u);

  // All names are checked before the first file is written: c.build exists and comes first, but it
  // must stay as it was because the other one is gone.
  const CommandAnswer missing = call("build_files_rename", {{"files", {"c.build", "gone.build"}}, {"name", "X"}});
  EXPECT_EQ(missing.body, kFileGone);
  EXPECT_EQ(read_file(planner() / "c.build"), R"({"name":"Maps - Old"})");
}

TEST_F(BuildFiles, RemovingSendsTheFilesToTheTrash) {
  write_file(planner() / "Act 1.build", plan_text("Act 1 - Storm Bow"));
  write_file(planner() / "Maps.build", plan_text("Maps - Storm Bow"));
  write_file(planner() / "Other.build", plan_text("Other"));

  // A name twice is not the list of files there: nothing moves.
  const CommandAnswer twice = call("build_files_remove", {{"files", {"Act 1.build", "Act 1.build"}}});
  EXPECT_EQ(twice.body, kFileGone);
  // The files are still there and no event follows, so the check on the list comes before the
  // first move.
  EXPECT_EQ(planner_names().size(), 3u);
  EXPECT_EQ(events_named("build-files"), 0u);

  ASSERT_EQ(call("build_files_remove", {{"files", {"Act 1.build", "Maps.build"}}}).kind, CommandAnswer::Kind::json);
  EXPECT_EQ(planner_names(), std::vector<std::string>{"Other.build"});
  // The file must turn up in the trash with its contents, which tells a move to the trash from a
  // plain deletion.
  EXPECT_EQ(read_file(trash_files() / "Maps.build"), plan_text("Maps - Storm Bow"));
  EXPECT_TRUE(fs::exists(data_home_->path() / "Trash" / "info" / "Act 1.build.trashinfo"));
  EXPECT_EQ(events_named("build-files"), 1u);
}

TEST_F(BuildFiles, AFailingTrashStillTellsThePage) {
  write_file(planner() / "Act 1.build", plan_text("Act 1 - Storm Bow"));
  write_file(planner() / "Maps.build", plan_text("Maps - Storm Bow"));
  FailingTrash trash;
  // The trash is a local of this test, so no removal may be asked for after the test body ends.
  shell_.trash_ = &trash;
  const CommandAnswer answer = call("build_files_remove", {{"files", {"Maps.build", "Act 1.build"}}});
  EXPECT_EQ(answer.kind, CommandAnswer::Kind::error);
  EXPECT_EQ(answer.body, "The file couldn't be moved to the Recycle Bin.");
  // The request names Maps.build first, but Act 1.build is tried first: the files are taken in
  // path order, not in the order asked for.
  EXPECT_EQ(trash.asked, std::vector<fs::path>{planner() / "Act 1.build"}) << "stops at the first failure";
  EXPECT_EQ(planner_names().size(), 2u) << "nothing deleted instead";
  // The page is told even after a failure, since with several files some may have been moved
  // before the one that failed.
  EXPECT_EQ(events_named("build-files"), 1u);
}

TEST_F(BuildFiles, TheFolderIsMadeAndHandedToTheFileManager) {
  testing::StubOpener opener{root_.path()};

  ASSERT_EQ(call("build_files_folder").kind, CommandAnswer::Kind::json);
  // The fixture made only the Documents folder, so this one comes from the command itself.
  EXPECT_TRUE(fs::is_directory(planner()));
  // The opener is waited for instead of read at once, and the text in its place makes a failure
  // readable if nothing was opened.
  EXPECT_EQ(opener.wait_next().value_or("(nothing opened)"), "1\n" + planner().string() + "\n");
  EXPECT_EQ(events_named("build-files"), 0u);
}

TEST_F(BuildFiles, WithoutTheGamesDocumentsEveryCommandSaysSo) {
  // Takes the whole Steam folder away, and the game's Documents with it.
  fs::remove_all(home() / ".local");
  const std::string text = "Your Documents folder can't be found.";
  const struct {
    const char* name;
    Json args;
  } cases[] = {
      {"build_files", Json::object()},
      {"build_files_take", {{"files", {"a.build"}}}},
      {"build_files_add", {{"name", "a.build"}, {"text", plan_text("A")}}},
      {"build_files_rename", {{"files", {"a.build"}}, {"name", "B"}}},
      {"build_files_remove", {{"files", {"a.build"}}}},
      {"build_files_folder", Json::object()},
  };
  // The arguments are well formed, so the error can't come from them. a.build doesn't exist
  // either, yet the answer is about the Documents folder: that check comes before the one for
  // missing files.
  for (const auto& c : cases) {
    const CommandAnswer answer = call(c.name, c.args);
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::error) << c.name;
    EXPECT_EQ(answer.body, text) << c.name;
  }
  // Looks at events for all windows, not just those events_named() would count.
  EXPECT_TRUE(events_.events().empty());
}

}  // namespace
}  // namespace brindlet
