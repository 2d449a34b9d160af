// Under ThreadSanitizer: ModPoolLoad
//
// Loading the mod pool on its own thread: mods.json in a temporary trade
// folder, and a hand-made data export served by the file server.
#include "trade/mod_pool_load.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/store_file.h"
#include "file_server.h"
#include "item/mods.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

namespace brindlet {
namespace {

using file_server::FileServer;
using file_server::Reply;
using std::chrono::seconds;

constexpr const char* kModsPath = "/poe2/mods.min.json";
constexpr const char* kBasesPath = "/poe2/base_items.min.json";

// The export: one ring base, two tiers of one life prefix.
const char* const kExportMods =
    R"({"Life1":{"domain":"item","generation_type":"prefix","name":"Hale","required_level":1,)"
    R"("spawn_weights":[{"tag":"ring","weight":100},{"tag":"default","weight":0}],"text":"+(10-19) to maximum Life",)"
    R"("type":"IncreasedLife"},)"
    R"("Life2":{"domain":"item","generation_type":"prefix","name":"Healthy","required_level":11,)"
    R"("spawn_weights":[{"tag":"ring","weight":100}],"text":"+(20-29) to maximum Life","type":"IncreasedLife"}})";
const char* const kExportBases =
    R"({"Metadata/Ring1":{"domain":"item","name":"Ruby Ring","release_state":"released","tags":["ring","default"]}})";

// A pool unlike the export's, as an earlier run kept it.
ModPool kept_pool() {
  // Tests compare whole pools with this one to tell whether the file or the download supplied the
  // result.
  ModPool pool;
  pool.bases.emplace("Iron Ring", Base{"item", {"ring"}});
  Family family;
  family.domain = "item";
  family.rows.push_back({"Sturdy", 1, "+5(5-9) to Armour", {{"ring", true}}});
  pool.families.push_back(family);
  return pool;
}

// Gives each test its own folder, export server and fake clock. A load reports through "mods"
// events, and the tests count them: one when the kept file reads, one more when the load ends.
// Without a readable file there is only the last one.
class ModPoolLoad : public ::testing::Test {
 protected:
  ModPoolLoad() : server(folder.path() / "export") {
    testing::write_file(folder.path() / "export" / "poe2" / "mods.min.json", kExportMods);
    testing::write_file(folder.path() / "export" / "poe2" / "base_items.min.json", kExportBases);
    app.events = std::make_shared<LoadEvents>(events);
    app.folder = folder.path() / "trade";
    app.mod_export = server.base();
    app.now = [this] { return start + seconds(clock.load()); };
  }

  std::filesystem::path mods_file() const { return folder.path() / "trade" / "mods.json"; }

  // Sets the file's real modification time back by `age`. Whether a file is fresh goes by that
  // time, not by `clock`: moving `clock` a day ahead leaves a file just written fresh.
  void keep_file(const std::string& text, std::chrono::hours age) {
    testing::write_file(mods_file(), text);
    std::filesystem::last_write_time(mods_file(), std::filesystem::file_time_type::clock::now() - age);
  }

  ModPoolState state() { return shared->trade.mod_pool.copy(); }
  std::size_t mods_events() { return events.events().size(); }

  // Waits until `count` "mods" events went out and no load runs.
  void wait_for_events(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + seconds(10);
    // Both conditions are needed: the count may be reached while the load is still finishing, and
    // `loading` alone says nothing of the events. The count is then checked exactly, so an extra
    // event fails too.
    while ((mods_events() < count || state().loading) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(mods_events(), count);
    ASSERT_FALSE(state().loading);
  }

  // Waits until a request is held by the server.
  void wait_for_held() {
    const auto deadline = std::chrono::steady_clock::now() + seconds(10);
    while (server.held_requests() == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(server.held_requests(), 1u);
  }

  // Comes before `server` and `shared`, whose initialisers use it; being destroyed after them, it
  // outlives the server that reads from it.
  testing::TempFolder folder;
  FileServer server;
  RecordingEventSender events;
  std::shared_ptr<Shared> shared = std::make_shared<Shared>(folder.path() / "config.json");
  DataLoads app;
  const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  // Atomic because app.now may be called on the load's thread while a test moves the time.
  std::atomic<long> clock{0};  // seconds after `start`
};

TEST(ModExportUrl, NamesTheExportFile) {
  EXPECT_EQ(mod_export_url("https://repoe-fork.github.io", "mods"), "https://repoe-fork.github.io/poe2/mods.min.json");
  EXPECT_EQ(mod_export_url("http://127.0.0.1:9", "base_items"), "http://127.0.0.1:9/poe2/base_items.min.json");
}

TEST_F(ModPoolLoad, FirstRunDownloadsWritesTheFileAndWaitsADay) {
  server.hold(kModsPath);
  start_mod_pool_load(app, shared, false);
  wait_for_held();
  EXPECT_TRUE(state().loading);
  EXPECT_FALSE(state().pool);  // the mods view says "loading" meanwhile
  server.release();
  wait_for_events(1);
  for (const auto& event : events.events()) {
    EXPECT_EQ(event.window, "");
    EXPECT_EQ(event.name, "mods");
    EXPECT_EQ(event.payload, "null");
  }
  EXPECT_EQ(server.targets(), (std::vector<std::string>{kModsPath, kBasesPath}));
  ModPoolState loaded = state();
  ASSERT_TRUE(loaded.pool);
  EXPECT_EQ(*loaded.pool, *read_mod_export(kExportMods, kExportBases));
  auto kept = read_mod_pool(testing::read_file(mods_file()));
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(*kept, *loaded.pool);
  EXPECT_EQ(loaded.next_load, start + seconds(86'400));

  // One second before next_load a start is turned away; at 86,400 exactly it runs.
  clock = 86'399;
  start_mod_pool_load(app, shared, false);
  EXPECT_FALSE(state().loading);
  clock = 86'400;
  start_mod_pool_load(app, shared, false);
  wait_for_events(3);                       // the file's pool, then the end
  EXPECT_EQ(server.requests().size(), 2u);  // the file was fresh
}

TEST_F(ModPoolLoad, AFreshFileServesWithoutARequest) {
  keep_file(write_mod_pool(kept_pool()), std::chrono::hours(23));
  // Shows that the next load is counted from this load and not from the file's age: 50 + 86,400 =
  // 86,450 s after `start`, though the file is 23 hours old.
  clock = 50;
  start_mod_pool_load(app, shared, false);
  wait_for_events(2);
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(*state().pool, kept_pool());
  EXPECT_EQ(state().next_load, start + seconds(50 + 86'400));
}

TEST_F(ModPoolLoad, AnOldFileServesUntilTheDownloadReplacesIt) {
  keep_file(write_mod_pool(kept_pool()), std::chrono::hours(25));
  server.hold(kModsPath);
  start_mod_pool_load(app, shared, false);
  wait_for_held();
  // Published, and told, before any answer came.
  EXPECT_EQ(mods_events(), 1u);
  ASSERT_TRUE(state().pool);
  EXPECT_EQ(*state().pool, kept_pool());
  // The held request is not listed until it is answered, so an empty list here goes with one held
  // request.
  EXPECT_TRUE(server.requests().empty());
  server.release();
  wait_for_events(2);
  EXPECT_EQ(*state().pool, *read_mod_export(kExportMods, kExportBases));
  EXPECT_EQ(*read_mod_pool(testing::read_file(mods_file())), *state().pool);
}

TEST_F(ModPoolLoad, AFailedDownloadKeepsThePoolAndTriesAgainInFiveMinutes) {
  keep_file(write_mod_pool(kept_pool()), std::chrono::hours(25));
  const std::string before = testing::read_file(mods_file());
  struct Case {
    const char* what;
    const char* path;
    Reply reply;
    std::vector<std::string> asked;
  };
  for (const Case& c : std::initializer_list<Case>{
           // "base_items" is not asked for once "mods" failed.
           {"mods missing", kModsPath, {404, "gone"}, {kModsPath}},
           {"mods failing", kModsPath, {503, "busy"}, {kModsPath}},
           {"base items failing", kBasesPath, {500, ""}, {kModsPath, kBasesPath}},
           {"an export that does not read", kModsPath, {200, "{\"Life1\":"}, {kModsPath, kBasesPath}},
       }) {
    SCOPED_TRACE(c.what);
    // A new server for each case, so its list of targets starts empty and no earlier case's reply
    // stays set.
    FileServer failing(folder.path() / "export");
    failing.answer(c.path, c.reply);
    app.mod_export = failing.base();
    events.clear();
    // Jumps well past the next_load left by the case before, which is 300 s ahead, so the start is
    // not turned away.
    clock += 1'000'000;
    start_mod_pool_load(app, shared, false);
    wait_for_events(2);
    // The export is read only when both files have arrived, which is why the broken "mods" text
    // still lets "base_items" be asked for.
    EXPECT_EQ(failing.targets(), c.asked);
    EXPECT_EQ(*state().pool, kept_pool());
    EXPECT_EQ(state().next_load, start + seconds(clock.load() + 300));
    EXPECT_EQ(testing::read_file(mods_file()), before);
  }
  // Not before five minutes have passed; a forced start goes at once.
  clock += 299;
  start_mod_pool_load(app, shared, false);
  EXPECT_FALSE(state().loading);
  events.clear();
  // The last case's server is gone by now, so this download fails as well; the two events still
  // come, one for the file and one for the end.
  start_mod_pool_load(app, shared, true);
  wait_for_events(2);
}

TEST_F(ModPoolLoad, AStartWhileALoadRunsIsDropped) {
  server.hold(kModsPath);
  start_mod_pool_load(app, shared, false);
  wait_for_held();
  start_mod_pool_load(app, shared, false);
  start_mod_pool_load(app, shared, true);
  server.release();
  wait_for_events(1);
  // Neither start was kept for later.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(mods_events(), 1u);
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(ModPoolLoad, AForcedStartKeepsThePoolInMemoryOverAFreshFile) {
  auto held = std::make_shared<const ModPool>(*read_mod_export(kExportMods, kExportBases));
  shared->trade.mod_pool.with([&](ModPoolState& s) {
    s.pool = held;
    // A day ahead, so at `clock` 10 only a forced start gets through.
    s.next_load = start + seconds(86'400);
  });
  keep_file(write_mod_pool(kept_pool()), std::chrono::hours(1));
  clock = 10;
  start_mod_pool_load(app, shared, true);
  wait_for_events(2);
  EXPECT_EQ(state().pool, held);  // the same pool, the file's copy dropped
  EXPECT_EQ(state().next_load, start + seconds(10 + 86'400));
  // Forcing gets past next_load, not past the file's age: an hour-old file still spares the
  // download.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(ModPoolLoad, AFileThatDoesNotReadIsReplacedByTheDownload) {
  const std::string good = write_mod_pool(kept_pool());
  std::string extra = good;
  std::string no_spawns = good;
  const std::size_t spawns = good.find(",\"spawns\"");
  // Cuts from the comma before "spawns" through the first "]]" after it; the + 2 takes in the two
  // brackets, so the key goes together with its nested list.
  no_spawns.erase(spawns, good.find("]]", spawns) + 2 - spawns);
  // The unknown key has a nested value, so the reader must step over an object and a list to reach
  // "rows".
  extra.insert(extra.find("\"rows\""), "\"more\":{\"deep\":[1]},");
  struct Case {
    const char* what;
    std::string text;
    bool reads;
  };
  // The numbers given to replace() are the lengths of the text taken out: 8 for "prefix" with its
  // quotes, 9 for "level":1, 6 for Sturdy. The byte 0xFF never occurs in UTF-8.
  for (const Case& c : std::initializer_list<Case>{
           {"an unknown key", extra, true},
           {"a row without spawns", no_spawns, false},
           {"another affix", std::string(good).replace(good.find("\"prefix\""), 8, "\"both\""), false},
           {"a negative level", std::string(good).replace(good.find("\"level\":1"), 9, "\"level\":-1"), false},
           {"text after the value", good + " x", false},
           {"not UTF-8", std::string(good).replace(good.find("Sturdy"), 6, "St\xffrdy"), false},
       }) {
    SCOPED_TRACE(c.what);
    // Fresh state for each case: with `shared` the first load's next_load would turn the later
    // starts away, as `clock` does not move here.
    auto loader = std::make_shared<Shared>(folder.path() / "config.json");
    // An hour is well within the day, so a download can only come from the content being refused.
    keep_file(c.text, std::chrono::hours(1));
    FileServer export_site(folder.path() / "export");
    app.mod_export = export_site.base();
    events.clear();
    start_mod_pool_load(app, loader, false);
    const std::size_t expected = c.reads ? 2 : 1;
    // Spelled out because wait_for_events() watches `shared`, and this load works on `loader`.
    const auto deadline = std::chrono::steady_clock::now() + seconds(10);
    while ((mods_events() < expected || loader->trade.mod_pool.copy().loading) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(mods_events(), expected);
    EXPECT_EQ(export_site.requests().size(), c.reads ? 0u : 2u);
    auto pool = loader->trade.mod_pool.copy().pool;
    ASSERT_TRUE(pool);
    EXPECT_EQ(*pool, c.reads ? kept_pool() : *read_mod_export(kExportMods, kExportBases));
  }
}

TEST_F(ModPoolLoad, AFolderThatCannotBeWrittenStillGivesThePool) {
  // A plain file in the path makes creating the folder fail whatever rights the user has, which
  // permission bits would not do for root.
  testing::write_file(folder.path() / "plain", "a file where the folder would be");
  app.folder = folder.path() / "plain" / "trade";
  start_mod_pool_load(app, shared, false);
  wait_for_events(1);
  ASSERT_TRUE(state().pool);
  EXPECT_EQ(*state().pool, *read_mod_export(kExportMods, kExportBases));
  // The failed write does not count as a failed load: the next is a day away, not 300 s.
  EXPECT_EQ(state().next_load, start + seconds(86'400));
}

}  // namespace
}  // namespace brindlet
