/*
 * Checks the store of runs, to progress.json and back, and how readings of the experience bar
 * change it. load_run_store fills runs and a second copy, stored; save_progress compares the two,
 * writes only on a difference and then brings the copy up to date. A store whose file could not be
 * read has no path, which keeps save_progress from writing over that file. run_place takes the
 * player's name, level and open zone from the log, and update_runs adds the gain since the last
 * accepted share to that session's run. Times are offsets from t0, so no test waits on a clock.
 */
#include "recap/runs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "base/store_file.h"
#include "game/experience.h"
#include "support/temp_folder.h"

namespace brindlet {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const Instant t0{};

// A zone is held as id, seed, experience and area level, but its row in the file is id, area
// level, experience and seed. The last zone has no seed, so its row is one value shorter. The
// negative start and the quotes in the name test signed numbers and escaping.
brindlet::Run sample_run() {
  return brindlet::Run{-1700000000,
                       "Mira \"the\" Bold",
                       {12, 0.25},
                       {13, 0.5},
                       3600.0,
                       61.5,
                       {{"G1_1", 1, 1000.0, 4}, {"G1_town", 12, 250.5, 15}, {"G1_2", std::nullopt, 30.0, 5}}};
}

// A failed read becomes a marker text, so the comparison in the test fails with a readable
// message.
std::string file_text(const fs::path& path) {
  auto bytes = read_file_bytes(path);
  return bytes ? bytes.value() : std::string("<unreadable>");
}

// Binary mode keeps the bytes as given on any platform. The temporary stream closes at the end of
// the statement, so the file is complete before the next call reads it.
void write_text(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(ProgressFile, WritesCompactArraysWithSignedStarts) {
  EXPECT_EQ(progress_text({}), "[]");
  EXPECT_EQ(progress_text({sample_run()}),
            "[{\"start\":-1700000000,\"who\":\"Mira \\\"the\\\" Bold\",\"from\":[12,0.25],\"now\":[13,0.5],"
            "\"earned\":3600.0,\"seconds\":61.5,"
            "\"zones\":[[\"G1_1\",4,1000.0,1],[\"G1_town\",15,250.5,12],[\"G1_2\",5,30.0]]}]");
  // The name is qualified because a TEST body belongs to a class derived from testing::Test, whose
  // own member Run would be found first.
  brindlet::Run odd = sample_run();
  odd.earned = std::nan("");
  odd.seconds = std::numeric_limits<double>::infinity();
  // JSON has no NaN or infinity, so both are written as null.
  EXPECT_NE(progress_text({odd}).find("\"earned\":null,\"seconds\":null"), std::string::npos);
}

TEST(ProgressFile, RoundTripsThroughTheStore) {
  testing::TempFolder folder;
  fs::path path = folder.path() / "progress.json";
  // There is no file yet. That counts as an empty store with a path, so it can be saved later.
  RunStore store = load_run_store(path);
  EXPECT_EQ(store.path, path);
  brindlet::Run first = sample_run();
  brindlet::Run second = sample_run();
  // The lowest start has no positive counterpart in 64 bits, so it tests the handling of the sign
  // at its limit.
  second.start = std::numeric_limits<std::int64_t>::min();
  second.zones.clear();
  store.runs = {first, second};
  save_progress(store);
  EXPECT_EQ(store.stored, store.runs);
  EXPECT_FALSE(fs::exists(folder.path() / "progress.json.new"));

  RunStore again = load_run_store(path);
  EXPECT_EQ(again.runs, store.runs);
  EXPECT_EQ(again.stored, store.runs);
  EXPECT_EQ(again.path, path);
}

TEST(ProgressFile, ReadsObjectsAndArraysAndRefusesIncompleteRuns) {
  testing::TempFolder folder;
  fs::path path = folder.path() / "progress.json";
  struct Case {
    const char* text;
    bool readable;
    std::size_t runs;
  } cases[] = {
      {"[]", true, 0},
      {" [[-5,\"A\",[1,0.0],[2,0.5],10,20,[[\"x\",3,1.5]]]] ", true, 1},
      {"[{\"zones\":[],\"seconds\":1,\"earned\":2,\"now\":[1,0],\"from\":[1,0],\"who\":\"A\",\"start\":7,\"x\":1}]",
       true, 1},
      {"[{\"start\":7,\"who\":\"A\",\"from\":[1,0],\"now\":[1,0],\"earned\":2,\"seconds\":1}]", false, 0},
      {"[[-5,\"A\",[1,0.0],[2,0.5],10,20]]", false, 0},
      {"[[-5,\"A\",[1],[2,0.5],10,20,[]]]", false, 0},
      {"[[-5,\"A\",[1,0],[2,0.5],10,20,[[\"x\",-3,1.5]]]]", false, 0},
      {" [[-5,\"A\",[1,0.0],[2,0.5],10,20,[[\"x\",3,1.5,9]]]] ", true, 1},
      {"[[-5,\"A\",[1,0],[2,0.5],10,20,[[\"x\",3,1.5,-9]]]]", false, 0},
      {"[[-5,\"A\",[1,0],[2,0.5],10,20,[[\"x\",3,1.5,9,1]]]]", false, 0},
      {"[[-5,\"A\",[1,0],[2,0.5],10,20,[[\"x\",3]]]]", false, 0},
      {"{}", false, 0},
      {"[] x", false, 0},
  };
  // A run can be an object with its keys in another order and an unknown one among them, or an
  // array read by position. One missing part refuses the whole file. A zone row has three or four
  // values; the fourth is the seed, and neither it nor the level may be negative.
  for (const auto& c : cases) {
    write_text(path, c.text);
    RunStore store = load_run_store(path);
    // The path is there only when the text was accepted, so it doubles as the permission to save.
    EXPECT_EQ(store.path.has_value(), c.readable) << c.text;
    EXPECT_EQ(store.runs.size(), c.runs) << c.text;
    EXPECT_EQ(store.stored.size(), c.runs) << c.text;
  }
  // The byte 0xff can't occur in UTF-8, so this text is refused although its brackets and quotes
  // are in order.
  write_text(path, std::string("[\"\xff\"]"));
  EXPECT_FALSE(load_run_store(path).path);
  fs::remove(path);
  // A folder in place of the file exists but can't be read, which must not pass for a missing
  // file.
  fs::create_directory(path);
  EXPECT_FALSE(load_run_store(path).path);
}

TEST(SaveProgress, TouchesNothingWhenTheRunsAreUnchanged) {
  testing::TempFolder folder;
  fs::path path = folder.path() / "progress.json";
  write_text(path, progress_text({sample_run()}));
  RunStore store = load_run_store(path);
  // With the file gone, a write would give itself away by bringing it back.
  fs::remove(path);
  save_progress(store);
  save_progress(store);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(fs::exists(folder.path() / "progress.json.new"));

  // Clearing the runs is a change too: the empty list has to be written, not skipped as nothing to
  // save.
  store.runs.clear();
  save_progress(store);
  EXPECT_EQ(file_text(path), "[]");
}

TEST(SaveProgress, RewritesRunsThatHoldANumberThatIsNot) {
  testing::TempFolder folder;
  fs::path path = folder.path() / "progress.json";
  RunStore store = load_run_store(path);
  brindlet::Run odd = sample_run();
  // NaN is not equal to itself, so these runs don't compare equal to the stored copy even right
  // after a save, and the next save writes again.
  odd.earned = std::nan("");
  store.runs = {odd};
  save_progress(store);
  ASSERT_TRUE(fs::exists(path));
  fs::remove(path);
  save_progress(store);
  EXPECT_TRUE(fs::exists(path));

  // Infinity does equal itself. After one save the copy matches, and the next save writes nothing.
  store.runs[0].earned = std::numeric_limits<double>::infinity();
  save_progress(store);
  fs::remove(path);
  save_progress(store);
  EXPECT_FALSE(fs::exists(path));
}

TEST(SaveProgress, NeverWritesAStoreThatCouldNotBeRead) {
  testing::TempFolder folder;
  fs::path path = folder.path() / "progress.json";
  write_text(path, "not json");
  // The failed load leaves the path empty, so even a store with new runs leaves the text on disk
  // as it is.
  RunStore store = load_run_store(path);
  store.runs = {sample_run()};
  save_progress(store);
  EXPECT_EQ(file_text(path), "not json");
  EXPECT_TRUE(store.stored.empty());
}

TEST(SaveProgress, TriesAgainAfterAFailedWrite) {
  testing::TempFolder folder;
  fs::path data = folder.path() / "data";
  RunStore store = load_run_store(data / "progress.json");  // the folder is not made here
  store.runs = {sample_run()};
  save_progress(store);
  // The copy changes only after a write that worked. If it changed here, the next save would see
  // no difference and the runs would not reach the disk.
  EXPECT_TRUE(store.stored.empty());
  fs::create_directory(data);
  save_progress(store);
  EXPECT_EQ(store.stored, store.runs);
  EXPECT_EQ(file_text(data / "progress.json"), progress_text(store.runs));
}

// Name and session start are fixed, and area and seed have defaults, so calls that differ only in
// level go to the same run and the same zone row.
RunPlace place(std::uint32_t level, std::string area = "G1_2", std::uint64_t area_seed = 3) {
  return RunPlace{"Mira", level, 1000, std::move(area), area_seed};
}

// total_experience returns an optional, so level and share must be ones it has a value for.
double total(std::uint32_t level, double share) { return *total_experience(level, share); }

TEST(UpdateRuns, StartsARunAndAddsExperienceAndTime) {
  RunStore store;
  update_runs(store, place(5), 0.2, t0, 0);
  ASSERT_EQ(store.runs.size(), 1u);
  // The first reading is only the base to measure from: nothing earned, no time, and no zone row
  // until there is a gain.
  EXPECT_EQ(store.runs[0], (brindlet::Run{1000, "Mira", {5, 0.2}, {5, 0.2}, 0.0, 0.0, {}}));

  update_runs(store, place(5), 0.25, t0 + 2s, 0);
  update_runs(store, place(5), 0.3, t0 + 4500ms, 0);
  const brindlet::Run& run = store.runs[0];
  EXPECT_EQ(run.now, (LevelShare{5, 0.3}));
  // The gaps are 2 and 2.5 seconds.
  EXPECT_DOUBLE_EQ(run.seconds, 4.5);
  EXPECT_NEAR(run.earned, total(5, 0.3) - total(5, 0.2), 1e-6);
  ASSERT_EQ(run.zones.size(), 1u);
  EXPECT_EQ(run.zones[0].id, "G1_2");
  EXPECT_NEAR(run.zones[0].exp, run.earned, 1e-6);
}

TEST(UpdateRuns, TimeCountsOnlyBetweenCloseReadingsOfAnActivePlayer) {
  RunStore store;
  // A reading becomes the base for the next gap even when its own time is not counted: 13 s to 23
  // s makes the 10 s expected here. A gap of 10 s still counts and one of 11 s does not; 29
  // seconds idle still count and 30 do not. Going back from 23 s to 22 s must add zero, not take a
  // second away.
  update_runs(store, place(5), 0.2, t0, 0);
  update_runs(store, place(5), 0.21, t0 + 2s, 30);   // idle: no time
  update_runs(store, place(5), 0.22, t0 + 13s, 0);   // 11 s gap: no time
  update_runs(store, place(5), 0.23, t0 + 23s, 29);  // 10 s, idle 29: counted
  update_runs(store, place(5), 0.23, t0 + 22s, 0);   // before the last one: zero
  EXPECT_DOUBLE_EQ(store.runs[0].seconds, 10.0);
}

TEST(UpdateRuns, SmallChangesLeaveNowAsItIs) {
  RunStore store;
  update_runs(store, place(5), 0.2, t0, 0);
  // A step of 0.0015 is too small to be taken. Since now stays at 0.2, later steps are still
  // measured from there and the small gain is not lost.
  update_runs(store, place(5), 0.2015, t0 + 2s, 0);
  EXPECT_EQ(store.runs[0].now, (LevelShare{5, 0.2}));
  EXPECT_EQ(store.runs[0].earned, 0.0);
}

TEST(UpdateRuns, ALevelUpIsTakenOnlyWhenStillReadThreeSecondsLater) {
  RunStore store;
  update_runs(store, place(5), 0.95, t0, 0);
  // A new level is held back at first, as it may be a misreading. At 4 s it has been seen for 2
  // seconds, which is too short; at 5 s it has been 3, and the share read then, 0.04, is the one
  // taken.
  update_runs(store, place(6), 0.02, t0 + 2s, 0);
  EXPECT_EQ(store.runs[0].now, (LevelShare{5, 0.95}));
  EXPECT_EQ(store.jump_since, t0 + 2s);
  update_runs(store, place(6), 0.03, t0 + 4s, 0);
  EXPECT_EQ(store.runs[0].now, (LevelShare{5, 0.95}));
  update_runs(store, place(6), 0.04, t0 + 5s, 0);
  EXPECT_EQ(store.runs[0].now, (LevelShare{6, 0.04}));
  EXPECT_FALSE(store.jump_since);
  // The gain crosses a level, so it has to be a difference of totals. The shares alone would make
  // 0.04 - 0.95, a loss.
  EXPECT_NEAR(store.runs[0].earned, total(6, 0.04) - total(5, 0.95), 1e-6);
  EXPECT_GT(store.runs[0].earned, 0.0);
}

TEST(UpdateRuns, AJumpThatGoesAwayIsForgotten) {
  RunStore store;
  update_runs(store, place(5), 0.5, t0, 0);
  update_runs(store, place(5), 0.9, t0 + 2s, 0);  // a misreading
  // 0.51 is close to the accepted 0.5, so it is taken at once and ends the wait that 0.9 began.
  update_runs(store, place(5), 0.51, t0 + 4s, 0);
  EXPECT_FALSE(store.jump_since);
  EXPECT_EQ(store.runs[0].now, (LevelShare{5, 0.51}));
}

TEST(UpdateRuns, ALostShareMovesNowAndAddsNothing) {
  RunStore store;
  update_runs(store, place(5), 0.5, t0, 0);
  // now has to follow the drop, or the way back up from 0.45 to 0.5 would earn nothing. A loss
  // opens no zone row either.
  update_runs(store, place(5), 0.45, t0 + 2s, 0);
  EXPECT_EQ(store.runs[0].now, (LevelShare{5, 0.45}));
  EXPECT_EQ(store.runs[0].earned, 0.0);
  EXPECT_TRUE(store.runs[0].zones.empty());
}

TEST(UpdateRuns, ZonesMatchByAreaAndInstanceAndTownsByAreaAlone) {
  RunStore store;
  update_runs(store, place(5, "G1_2", 3), 0.1, t0, 0);
  // The five gains from here on go to seed 3, seed 4, the town twice and seed 3 again. They make
  // three rows, in the order of their first gain.
  update_runs(store, place(5, "G1_2", 3), 0.12, t0 + 2s, 0);
  update_runs(store, place(5, "G1_2", 4), 0.14, t0 + 4s, 0);
  update_runs(store, place(5, "G1_town", 3), 0.16, t0 + 6s, 0);
  update_runs(store, place(5, "G1_town", 9), 0.18, t0 + 8s, 0);
  update_runs(store, place(5, "G1_2", 3), 0.2, t0 + 10s, 0);
  const auto& zones = store.runs[0].zones;
  ASSERT_EQ(zones.size(), 3u);
  EXPECT_EQ(zones[0].id, "G1_2");
  EXPECT_EQ(zones[0].seed, 3u);
  EXPECT_NEAR(zones[0].exp, total(5, 0.12) - total(5, 0.1) + total(5, 0.2) - total(5, 0.18), 1e-6);
  EXPECT_EQ(zones[1].seed, 4u);
  EXPECT_EQ(zones[2].id, "G1_town");
  EXPECT_NEAR(zones[2].exp, total(5, 0.18) - total(5, 0.14), 1e-6);
}

TEST(UpdateRuns, AnotherCharacterReplacesTheSessionsRunsAndTwentyAreKept) {
  RunStore store;
  // The starts run from 0 to 20, one more than is kept, so the run with start 0 has to go.
  for (int i = 0; i < 21; ++i) {
    RunPlace p = place(5);
    p.session_start = i;
    update_runs(store, p, 0.1, t0 + std::chrono::seconds(i), 0);
  }
  ASSERT_EQ(store.runs.size(), kMaxRuns);
  EXPECT_EQ(store.runs.front().start, 1);
  EXPECT_EQ(store.runs.back().start, 20);

  RunPlace other = place(7);
  other.who = "Tarn";
  // The start is that of the newest run but the name differs, so that run is replaced and the
  // start still stands for a single run.
  other.session_start = 20;
  update_runs(store, other, 0.3, t0 + 30s, 0);
  ASSERT_EQ(store.runs.size(), kMaxRuns);
  EXPECT_EQ(store.runs.back().who, "Tarn");
  EXPECT_EQ(std::count_if(store.runs.begin(), store.runs.end(), [](const brindlet::Run& r) { return r.start == 20; }),
            1);
}

GameSession session(std::int64_t start, std::vector<CharacterEvent> events, std::vector<ZoneEntry> zones) {
  GameSession s;
  s.start = start;
  s.events = std::move(events);
  s.zones = std::move(zones);
  return s;
}

// The seed is 1000 plus the area level, so an expected 1015 or 1016 can be traced back to its
// zone.
ZoneEntry zone(std::string id, std::uint32_t level, std::optional<std::int64_t> left = std::nullopt) {
  ZoneEntry z;
  z.id = std::move(id);
  z.level = level;
  z.seed = 1000 + level;
  z.left = left;
  return z;
}

CharacterEvent level_up(std::string name, std::uint32_t level) { return {std::move(name), 0, kLevelUpEvent, level}; }

TEST(RunPlace, TakesTheNameTheLevelAndTheOpenZoneFromTheLog) {
  std::vector<GameSession> sessions{
      session(10, {level_up("Mira", 11), level_up("Mira", 12)}, {zone("G1_1", 10, 50)}),
      session(100, {CharacterEvent{"Mira", 0, kDeathEvent, 0}}, {zone("G1_4", 14, 150), zone("G1_5", 15)}),
  };
  // The newest session has only a death, which brings no level, so level 12 comes from the session
  // before it. The start and the zone come from the newest session, and the zone is the one
  // without a time of leaving.
  EXPECT_EQ(run_place(sessions), (RunPlace{"Mira", 12, 100, "G1_5", 1015, 15}));
  EXPECT_TRUE(in_open_zone(sessions));

  sessions.back().zones.back().left = 200;
  EXPECT_FALSE(run_place(sessions));
  EXPECT_FALSE(in_open_zone(sessions));

  // A death gives a name but no level, and a place needs both.
  std::vector<GameSession> no_level{session(1, {CharacterEvent{"Mira", 0, kDeathEvent, 0}}, {zone("G1_1", 1)})};
  EXPECT_FALSE(run_place(no_level));
  std::vector<GameSession> no_name{session(1, {}, {zone("G1_1", 1)})};
  EXPECT_FALSE(run_place(no_name));
  EXPECT_FALSE(run_place({}));
  EXPECT_FALSE(in_open_zone({session(1, {}, {})}));
}

// progress.json as the program wrote it before it told the instances of an
// area apart: a zone row is [id, area level, experience].
constexpr std::string_view kEarlierProgress =
    R"([{"start":100,"who":"Mira","from":[12,0.25],"now":[12,0.5],"earned":900.0,"seconds":60.0,)"
    R"("zones":[["G1_town",1,100.0],["G1_5",15,800.0]]}])";

TEST(UpdateRuns, ARunOfAnEarlierProgressFileGoesOnInItsOwnRows) {
  testing::TempFolder folder;
  const fs::path path = folder.path() / "progress.json";
  write_text(path, std::string(kEarlierProgress));
  RunStore store = load_run_store(path);
  ASSERT_EQ(store.runs.size(), 1u);
  // Read as it was written, so nothing is written back.
  EXPECT_EQ(progress_text(store.runs), kEarlierProgress);
  // The copy made on loading equals the runs, so the earlier form stays on disk until something is
  // earned.
  save_progress(store);
  EXPECT_EQ(file_text(path), kEarlierProgress);

  // The game goes on in the same zone: its earlier row earns, no second one
  // is started for it. Another area is a row of the new form.
  std::vector<GameSession> sessions{session(100, {level_up("Mira", 12)}, {zone("G1_5", 15)})};
  auto in_zone = run_place(sessions);
  ASSERT_TRUE(in_zone);
  // The run was stored at level 12 and 0.5, so the first reading after the load already earns the
  // step to 0.55. The open zone has seed 1015, yet the row without a seed takes the gain because
  // id and area level match.
  update_runs(store, *in_zone, 0.55, t0, 0);
  sessions.back().zones.back().left = 10;
  sessions.back().zones.push_back(zone("G1_6", 16));
  auto next_zone = run_place(sessions);
  ASSERT_TRUE(next_zone);
  update_runs(store, *next_zone, 0.6, t0 + 2s, 0);

  const double here = total(12, 0.55) - total(12, 0.5);
  const double there = total(12, 0.6) - total(12, 0.55);
  const auto& zones = store.runs[0].zones;
  ASSERT_EQ(zones.size(), 3u);
  EXPECT_EQ(zones[1].id, "G1_5");
  EXPECT_NEAR(zones[1].exp, 800.0 + here, 1e-6);
  EXPECT_EQ(zones[2].id, "G1_6");
  EXPECT_NEAR(zones[2].exp, there, 1e-6);
  save_progress(store);
  const std::string text = file_text(path);
  // The town's row is written back unchanged, and the new row ends in its seed, 1000 + 16 = 1016.
  // The experience of G1_5 is left out of the search because it has grown.
  EXPECT_NE(text.find(R"(["G1_town",1,100.0],["G1_5",15,)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"(["G1_6",16,)"), std::string::npos) << text;
  EXPECT_NE(text.find(",1016]"), std::string::npos) << text;
}

}  // namespace
}  // namespace brindlet
