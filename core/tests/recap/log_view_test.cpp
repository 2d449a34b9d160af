/*
 * Checks how a game log and the stored runs become the data of the recap page. view_log picks one
 * session, by its start or else the newest, and sums its time by zone, town and level up to a view
 * time. join_run then looks for the run with the same start and adds its experience to that view,
 * and to_json_text writes the result as text. join_run needs a view that view_log has filled, so
 * the order of the two calls matters. The expected values come from small sessions built by hand,
 * from a progress file in its earlier form and from one recorded log.
 */
#include "recap/log_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/experience.h"
#include "recap/runs.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

namespace brindlet {
namespace {

// The two ends of the time range go in as page clock and as session start, where a plain
// subtraction of two times could overflow.
constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();

// An empty left means that the player is still in the zone. Seed and level default to 1, so tests
// that don't look at instances can leave them out.
ZoneEntry zone(std::string id, std::int64_t entered, std::optional<std::int64_t> left, std::uint64_t seed = 1,
               std::uint32_t level = 1, std::optional<std::string> name = std::nullopt) {
  ZoneEntry z;
  z.id = std::move(id);
  z.entered = entered;
  z.left = left;
  z.seed = seed;
  z.level = level;
  z.name = std::move(name);
  return z;
}

CharacterEvent level_up(std::int64_t at, std::uint32_t level) { return {"Me", at, kLevelUpEvent, level}; }

// last is the time of the session's last log line, which ends the session's time when the game is
// not running.
GameSession session(std::int64_t start, std::int64_t last, std::vector<ZoneEntry> zones,
                    std::vector<CharacterEvent> events = {}) {
  GameSession s;
  s.start = start;
  s.last = last;
  s.zones = std::move(zones);
  s.events = std::move(events);
  return s;
}

// A town, then an area the player is still in at 140, the session's last line.
GameLog one_session_log() {
  GameLog log;
  log.looked = true;
  log.path = "/game/logs/Client.txt";
  // The area has seed 7 but area level 2, so a mix-up of the two numbers shows in the tests.
  log.sessions = {session(100, 140, {zone("G1_town", 100, 110, 1, 1, "Town"), zone("G1_1", 110, std::nullopt, 7, 2)},
                          {level_up(130, 2)})};
  return log;
}

// The start is what ties a run to a session. 525 experience in 120 seconds makes 525 * 3600 / 120
// = 15750 an hour, and the NaN share is a number that JSON can't hold.
brindlet::Run run_of(std::int64_t start, std::vector<RunZone> zones) {
  return brindlet::Run{start, "Me", {1, 0.0}, {2, std::nan("")}, 525, 120, std::move(zones)};
}

TEST(LogView, WritesEveryKeyInItsOrderAndNonFiniteNumbersAsNull) {
  // At 150 the session has lasted 150 - 100 = 50 seconds and the open area 150 - 110 = 40, while
  // the town keeps its 10. The level-up at 130 shows 30 seconds, counted from the session's start.
  LogView view = view_log(one_session_log(), true, 150, std::nullopt);
  // The town's run zone has another seed: towns match by id alone.
  join_run(view, {run_of(100, {{"G1_town", 5, 25.0}, {"G1_1", 7, 500.0}})});
  // The text is compared whole, so a new, renamed or moved key fails here. The zone entered last
  // comes first, and the session row counts one zone because the town is left out.
  EXPECT_EQ(to_json_text(view),
            R"({"looked":true,"found":true,"playing":true,)"
            R"("sessions":[{"start":100,"seconds":50,"deaths":0,"zones":1,"from":1,"to":2}],)"
            R"("played":{"start":100,"seconds":50,"town":10,"deaths":0,"zones":[)"
            R"({"id":"G1_1","name":null,"level":2,"seconds":40,"deaths":0,"town":false,"now":true,"exp":500.0},)"
            R"({"id":"G1_town","name":"Town","level":1,"seconds":10,"deaths":0,"town":true,"now":false,"exp":25.0}],)"
            R"("levels":[{"level":2,"seconds":30}]},)"
            R"("earned":{"level":2,"share":null,"from_level":1,"from_share":0.0,"earned":525.0,)"
            R"("an_hour":15750.0,"next":0}})");

  // An empty log still writes all six top-level keys, with an empty list and nulls, so a reader
  // finds the same shape in both cases.
  GameLog empty;
  EXPECT_EQ(to_json_text(view_log(empty, false, 5, std::nullopt)),
            R"({"looked":false,"found":false,"playing":false,"sessions":[],"played":null,"earned":null})");
}

TEST(LogView, RunZonesMatchByIdAndInstanceTownsByIdAlone) {
  struct Case {
    const char* what;
    std::vector<RunZone> run_zones;
    double area_exp;  // G1_1 at area level 2, seed 7
    double town_exp;  // G1_town at area level 1, seed 1
  } cases[] = {
      {"same id and seed", {{"G1_1", 7, 500.0}}, 500.0, 0.0},
      {"another instance is another place", {{"G1_1", 2, 500.0}}, 0.0, 0.0},
      {"the first of two entries", {{"G1_1", 7, 1.0}, {"G1_1", 7, 2.0}}, 1.0, 0.0},
      {"a town of any seed, the first", {{"G1_town", 9, 3.0}, {"G1_town", 1, 4.0}}, 0.0, 3.0},
      {"another id", {{"G1_2", 7, 500.0}, {"g1_1", 7, 500.0}}, 0.0, 0.0},
      {"no zones at all", {}, 0.0, 0.0},
      // Rows written before instances were told apart hold an area level.
      {"an earlier row of the same area level", {{"G1_1", std::nullopt, 500.0, 2}}, 500.0, 0.0},
      {"an earlier row of another area level", {{"G1_1", std::nullopt, 500.0, 7}}, 0.0, 0.0},
      {"the instance's own row before an earlier one", {{"G1_1", std::nullopt, 1.0, 2}, {"G1_1", 7, 2.0}}, 2.0, 0.0},
      {"an earlier town row", {{"G1_town", std::nullopt, 3.0, 9}}, 0.0, 3.0},
  };
  for (const auto& c : cases) {
    LogView view = view_log(one_session_log(), true, 150, std::nullopt);
    // The run with start 99 must be passed over, and of the two with start 100 the first must win.
    // A result of 77.0 or 88.0 would show the wrong pick, since both of those rows fit the area's
    // id and seed.
    join_run(view, {run_of(99, {{"G1_1", 7, 77.0}}), run_of(100, c.run_zones), run_of(100, {{"G1_1", 7, 88.0}})});
    ASSERT_TRUE(view.played) << c.what;
    ASSERT_EQ(view.played->zones.size(), 2u) << c.what;
    EXPECT_EQ(view.played->zones[0].exp, c.area_exp) << c.what;
    // A zone without a row in the run shows 0.0. That differs from the empty value it has when the
    // session has no run at all.
    EXPECT_EQ(view.played->zones[1].exp, c.town_exp) << c.what;
    EXPECT_TRUE(view.earned) << c.what;
  }

  // Without a run of the session: no experience anywhere.
  LogView view = view_log(one_session_log(), true, 150, std::nullopt);
  join_run(view, {run_of(99, {{"G1_1", 7, 77.0}})});
  EXPECT_FALSE(view.played->zones[0].exp);
  EXPECT_FALSE(view.played->zones[1].exp);
  EXPECT_FALSE(view.earned);
}

// progress.json as the program wrote it before it told the instances of an
// area apart: a zone row is [id, area level, experience]. Its runs show the
// experience they showed then: every instance of an area at that level the
// row's, towns by id.
TEST(LogView, RunsOfAnEarlierProgressFileShowTheirExperience) {
  testing::TempFolder folder;
  const auto path = folder.path() / "progress.json";
  // Rows of three values carry no seed, so the join has to go by id and area level instead.
  testing::write_file(path, R"([{"start":100,"who":"Me","from":[1,0.0],"now":[2,0.5],"earned":525.0,)"
                            R"("seconds":120.0,"zones":[["G1_town",1,25.0],["G1_1",2,500.0],["G1_1",3,9.0]]}])");
  const RunStore store = load_run_store(path);
  ASSERT_EQ(store.runs.size(), 1u);

  GameLog log = one_session_log();
  // Ends the first instance at 120, when the next one is entered, so that only the last zone stays
  // open.
  log.sessions[0].zones[1].left = 120;
  log.sessions[0].zones.push_back(zone("G1_1", 120, 130, 8, 2));           // another instance, same level
  log.sessions[0].zones.push_back(zone("G1_1", 130, std::nullopt, 2, 4));  // a seed that is another's level
  LogView view = view_log(log, true, 150, std::nullopt);
  join_run(view, store.runs);
  ASSERT_TRUE(view.played);
  // Keyed by id and seed, because three of the zones share the id G1_1.
  std::map<std::pair<std::string, std::uint64_t>, double> shown;
  for (const ZoneVisit& zone : view.played->zones) {
    ASSERT_TRUE(zone.exp) << zone.id;
    shown[{zone.id, zone.seed}] = *zone.exp;
  }
  // Both instances at area level 2 show the same 500.0, since the row can't tell them apart. The
  // one with seed 2 is at area level 4 and shows 0.0; it would show 500.0 if the row's level were
  // taken for a seed. The 9.0 of level 3 fits no zone of this session.
  EXPECT_EQ(shown, (std::map<std::pair<std::string, std::uint64_t>, double>{
                       {{"G1_town", 1}, 25.0}, {{"G1_1", 7}, 500.0}, {{"G1_1", 8}, 500.0}, {{"G1_1", 2}, 0.0}}));
}

// Two instances of one area at one area level, a town between them: the
// readings taken in each go to its own row, and the rows add up to the run.
TEST(LogView, EachInstanceShowsOnlyItsOwnExperience) {
  using namespace std::chrono_literals;
  GameLog log;
  log.looked = true;
  log.path = "/game/logs/Client.txt";
  // The session starts at 100, the same start that the readings below put in their RunPlace.
  // join_run finds the run through it.
  log.sessions = {session(
      100, 160,
      {zone("G1_1", 100, 120, 7, 2), zone("G1_town", 120, 130, 1, 1, "Town"), zone("G1_1", 130, std::nullopt, 8, 2)},
      {level_up(105, 5)})};

  RunStore store;
  const Instant t0{};
  std::vector<ZoneEntry> where = log.sessions[0].zones;
  const struct {
    std::size_t zone;
    double share;
  } readings[] = {{0, 0.10}, {0, 0.15}, {1, 0.16}, {2, 0.20}, {2, 0.27}};
  Instant at = t0;
  for (const auto& reading : readings) {
    const ZoneEntry& z = where[reading.zone];
    // The gain between two readings goes to the zone of the later one: 0.15 to 0.16 counts for the
    // town, and 0.16 to 0.20 for the second instance. The first reading only sets the share to
    // measure from.
    update_runs(store, RunPlace{"Me", 5, 100, z.id, z.seed}, reading.share, at, 0);
    at += 2s;
  }
  ASSERT_EQ(store.runs.size(), 1u);

  LogView view = view_log(log, true, 160, std::nullopt);
  join_run(view, store.runs);
  ASSERT_TRUE(view.played);
  ASSERT_EQ(view.played->zones.size(), 3u);
  const double first = *total_experience(5, 0.15) - *total_experience(5, 0.10);
  const double town = *total_experience(5, 0.16) - *total_experience(5, 0.15);
  // The second instance gets everything from 0.16 to 0.27, not just the part between its own two
  // readings.
  const double second = *total_experience(5, 0.27) - *total_experience(5, 0.16);
  double shown = 0;
  for (const ZoneVisit& zone : view.played->zones) {
    ASSERT_TRUE(zone.exp) << zone.id;
    shown += *zone.exp;
    if (zone.town) {
      EXPECT_NEAR(*zone.exp, town, 1e-6);
    } else {
      EXPECT_NEAR(*zone.exp, zone.seed == 7 ? first : second, 1e-6) << zone.seed;
    }
  }
  // No gain may be lost or counted twice between the rows. The tolerance is for rounding, as a sum
  // of rows need not match one running total to the last bit.
  EXPECT_NEAR(shown, store.runs[0].earned, 1e-6);
}

// While playing, the view time is the later of the page's clock and the session's last line;
// otherwise it is that last line. With the clock at 200 the open area gets 200 - 110 = 90 seconds,
// and with 120 it gets 140 - 110 = 30.
TEST(LogView, PlayingDecidesTheViewTimeAndTheCurrentZone) {
  struct Case {
    const char* what;
    bool playing;
    std::int64_t now;
    std::int64_t open_seconds;  // of G1_1, entered at 110; the session's last is 140
    bool open_now;
  } cases[] = {
      {"playing", true, 200, 90, true},
      {"playing, the page's clock behind the log", true, 120, 30, true},
      {"not playing: up to the session's last line", false, 200, 30, false},
      {"not playing, any page clock", false, kLeast, 30, false},
      {"playing at the end of the range", true, kMost, kMost - 110, true},
      {"playing before the start of the range", true, kLeast, 30, true},
  };
  for (const auto& c : cases) {
    LogView view = view_log(one_session_log(), c.playing, c.now, std::nullopt);
    EXPECT_EQ(view.playing, c.playing) << c.what;
    ASSERT_TRUE(view.played) << c.what;
    EXPECT_EQ(view.played->zones[0].seconds, c.open_seconds) << c.what;
    EXPECT_EQ(view.played->zones[0].now, c.open_now) << c.what;
    // The town was left at 110, so it is not the current zone whether the game runs or not.
    EXPECT_FALSE(view.played->zones[1].now) << c.what;
    // The row in the session list and the shown session must be measured to the same view time.
    EXPECT_EQ(view.sessions.at(0).seconds, view.played->seconds) << c.what;
  }
}

TEST(LogView, TheShownSessionAndTheSessionRows) {
  GameLog log;
  // Sessions are held oldest first but listed newest first, hence the reversed rows below.
  log.sessions = {
      session(10, 40, {zone("A", 10, 20), zone("H_town", 20, 30), zone("B", 30, 40, 2)}, {level_up(15, 1)}),
      session(5000, 5100, {zone("C", 5000, 5100)}),  // no level-ups
      session(9000, 9050, {zone("D", 9000, std::nullopt)}, {level_up(9010, 0), level_up(9020, 7)}),
  };
  LogView newest = view_log(log, false, 0, std::nullopt);
  // The fields are start, seconds, deaths, zones, from and to. from is one less than the first
  // level reached, but stays at 0 for a level of 0, where an unsigned number would wrap around.
  // Without level-ups both levels are empty.
  std::vector<LogSession> rows = {
      {9000, 50, 0, 1, 0, 7},  // a level-up to 0 still starts from 0
      {5000, 100, 0, 1, std::nullopt, std::nullopt},
      {10, 30, 0, 2, 0, 1},  // the town is no zone of the row
  };
  EXPECT_EQ(newest.sessions, rows);
  ASSERT_TRUE(newest.played);
  EXPECT_EQ(newest.played->start, 9000);

  // A start picks the session to show but leaves the list of rows as it is.
  LogView older = view_log(log, false, 0, 10);
  EXPECT_EQ(older.sessions, rows);
  ASSERT_TRUE(older.played);
  EXPECT_EQ(older.played->start, 10);
  EXPECT_EQ(older.played->zones.size(), 3u);
  EXPECT_EQ(older.played->town, 10);

  // A start that no session has shows nothing, not the newest session. Even a run with that very
  // start must not bring earnings into a view without a shown session.
  for (std::int64_t start : {std::int64_t{11}, kLeast, kMost}) {
    LogView none = view_log(log, true, 0, start);
    EXPECT_EQ(none.sessions, rows) << start;
    EXPECT_FALSE(none.played) << start;
    join_run(none, {run_of(start, {})});
    EXPECT_FALSE(none.earned) << start;
  }

  // Two sessions with one start: the older one is shown.
  log.sessions[1].start = 10;
  LogView twice = view_log(log, false, 0, 10);
  ASSERT_TRUE(twice.played);
  EXPECT_EQ(twice.played->zones.size(), 3u);
}

// The build must define BRINDLET_TEST_DATA as the folder that holds the logs folder.
const std::filesystem::path kLogs = std::filesystem::path(BRINDLET_TEST_DATA) / "logs";

TEST(LogView, TheFullCampaignLog) {
  GameLog log;
  ASSERT_TRUE(apply_log_bytes(log, testing::read_file(kLogs / "FullCampaign-Client.txt")));
  ASSERT_EQ(log.sessions.size(), 2u);
  const std::int64_t newer = log_time("2025/12/12 19:48:26");

  LogView view = view_log(log, false, 0, std::nullopt);
  ASSERT_EQ(view.sessions.size(), 2u);
  EXPECT_EQ(view.sessions[0].start, newer);
  EXPECT_EQ(view.sessions[1].start, log_time("2025/12/12 13:01:30"));
  ASSERT_TRUE(view.played);
  EXPECT_EQ(view.played->start, newer);

  // Three visits to one map, at 01:52:00, 01:53:47 and 01:57:57, each left
  // for the town after 54, 195 and 80 seconds, with one death in the first.
  std::vector<const ZoneVisit*> woods;
  std::map<std::string, int> towns;
  for (const ZoneVisit& zone : view.played->zones) {
    // The pointers refer into view.played->zones, so the view must stay unchanged for as long as
    // they are used.
    if (zone.name == "Spider Woods") woods.push_back(&zone);
    if (zone.town) ++towns[zone.id];
    EXPECT_FALSE(zone.now) << zone.id;
  }
  // The three visits are merged into one row, whose time is 54 + 195 + 80 = 329 seconds.
  ASSERT_EQ(woods.size(), 1u);
  EXPECT_EQ(woods[0]->id, "MapSpiderWoods");
  EXPECT_EQ(woods[0]->seconds, 54 + 195 + 80);
  EXPECT_EQ(woods[0]->deaths, 1u);
  EXPECT_EQ(towns["G_Endgame_Town"], 1);
  // Visits to a town are merged by id, so a second row for one id would be a failed match.
  for (const auto& [id, records] : towns) EXPECT_EQ(records, 1) << id;
  EXPECT_EQ(view.played->zones.front().id, "HideoutSummit");  // the last zone entered

  // Levels run the other way from zones: the latest is at the back. It has to agree with the last
  // level in the session's row.
  ASSERT_FALSE(view.played->levels.empty());
  EXPECT_EQ(view.played->levels.back().level, 61u);
  EXPECT_EQ(view.sessions[0].to, 61u);
}

}  // namespace
}  // namespace brindlet
