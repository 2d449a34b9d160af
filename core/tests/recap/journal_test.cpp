#include "recap/journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace brindlet {
namespace {

constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
const LogNameCounts kNoCounts;

ZoneEntry zone(std::string id, std::int64_t entered, std::optional<std::int64_t> left, std::uint64_t seed = 1,
               std::uint32_t level = 1, std::int64_t afk = 0, std::optional<std::string> name = std::nullopt) {
  ZoneEntry z;
  z.id = std::move(id);
  z.entered = entered;
  z.left = left;
  z.seed = seed;
  z.level = level;
  z.afk = afk;
  z.name = std::move(name);
  return z;
}

CharacterEvent death(std::string who, std::int64_t at) { return {std::move(who), at, kDeathEvent, 0}; }
CharacterEvent level_up(std::string who, std::int64_t at, std::uint32_t level) {
  return {std::move(who), at, kLevelUpEvent, level};
}

GameSession session(std::int64_t start, std::vector<ZoneEntry> zones, std::vector<CharacterEvent> events = {}) {
  GameSession s;
  s.start = start;
  s.last = start;
  for (const ZoneEntry& z : zones) s.last = std::max({s.last, z.entered, z.left.value_or(z.entered)});
  s.zones = std::move(zones);
  s.events = std::move(events);
  return s;
}

// The level steps worked out the slow way, one pass over every zone for
// each level-up, for times small enough not to need saturation.
std::vector<LevelStep> steps_one_by_one(const GameSession& s, const std::string& who) {
  std::vector<LevelStep> steps;
  std::int64_t prev = s.start;
  for (const CharacterEvent& e : s.events) {
    if (e.name != who || e.kind != kLevelUpEvent) continue;
    std::int64_t step = 0;
    for (const ZoneEntry& z : s.zones) {
      std::int64_t end = z.left.value_or(e.at);
      std::int64_t active = std::max<std::int64_t>(0, end - z.entered - z.afk);
      std::int64_t overlap = std::max<std::int64_t>(0, std::min(end, e.at) - std::max(prev, z.entered));
      std::int64_t span = std::max<std::int64_t>(end - z.entered, 1);
      step += active * overlap / span;
    }
    steps.push_back({e.level, step});
    prev = e.at;
  }
  return steps;
}

TEST(Journal, InstancesMergeTownsByIdOthersByIdAndSeedLatestFirst) {
  GameSession s = session(100, {
                                   zone("G1_1", 100, 160, 5, 1, 0, "Clearfell"),
                                   zone("G1_town", 160, 200, 1, 1, 0, "Town"),
                                   zone("G1_1", 200, 250, 6, 2),      // a new instance of the same area
                                   zone("G1_Town", 250, 270, 99, 4),  // another id: its own town
                                   zone("G1_town", 270, 280, 42, 3),  // the same town, whatever the seed
                                   zone("G1_1", 280, std::nullopt, 5, 3, 0, "Clearfell again"),
                               });
  PlayedRun run = build_journal(s, 300, kNoCounts);
  std::vector<ZoneVisit> expected = {
      {"G1_1", "Clearfell again", 1, 60 + 20, 0, false, true, std::nullopt, 5},
      {"G1_town", "Town", 1, 40 + 10, 0, true, false, std::nullopt, 1},
      {"G1_Town", std::nullopt, 4, 20, 0, true, false, std::nullopt, 99},
      {"G1_1", std::nullopt, 2, 50, 0, false, false, std::nullopt, 6},
  };
  EXPECT_EQ(run.zones, expected);
  EXPECT_EQ(run.start, 100);
  EXPECT_EQ(run.seconds, 200);
  EXPECT_EQ(run.town, 70);
  // No events: no character, so no deaths and no level steps.
  EXPECT_EQ(run.deaths, 0u);
  EXPECT_TRUE(run.levels.empty());

  // `now` follows the latest visit of an instance, not its first.
  GameSession back = session(0, {zone("A", 0, std::nullopt), zone("B", 10, 20), zone("A", 20, 30)});
  PlayedRun later = build_journal(back, 40, kNoCounts);
  ASSERT_EQ(later.zones.size(), 2u);
  EXPECT_EQ(later.zones[0].id, "A");
  EXPECT_FALSE(later.zones[0].now);
  EXPECT_EQ(later.zones[0].seconds, 40 + 10);
}

TEST(Journal, ZoneSecondsAreNeverNegative) {
  struct Case {
    const char* what;
    ZoneEntry zone;
    std::int64_t view;
    std::int64_t seconds;
  } cases[] = {
      {"left, AFK taken off", zone("A", 0, 100, 1, 1, 30), 500, 70},
      {"open, up to the view time", zone("A", 0, std::nullopt, 1, 1, 30), 500, 470},
      {"open, the view time before the entry", zone("A", 100, std::nullopt), 50, 0},
      {"more AFK than the visit", zone("A", 0, 10, 1, 1, 20), 500, 0},
      {"left before it was entered", zone("A", 100, 90), 500, 0},
  };
  for (const auto& c : cases) {
    PlayedRun run = build_journal(session(0, {c.zone}), c.view, kNoCounts);
    ASSERT_EQ(run.zones.size(), 1u) << c.what;
    EXPECT_EQ(run.zones[0].seconds, c.seconds) << c.what;
    EXPECT_EQ(run.seconds, c.seconds) << c.what;
  }
}

TEST(Journal, DeathsOfTheChosenCharacterFromEntryUntilLeaving) {
  // "Me" has more events: the other character's death counts nowhere.
  GameSession s = session(
      0, {zone("A", 100, 200), zone("B", 200, std::nullopt, 2)},
      {death("Me", 50), death("Other", 150), death("Me", 100), death("Me", 199), death("Me", 200), death("Me", 500)});
  PlayedRun run = build_journal(s, 600, count_log_names({s}));
  ASSERT_EQ(run.zones.size(), 2u);
  EXPECT_EQ(run.zones[0].id, "B");
  EXPECT_EQ(run.zones[0].deaths, 2u);  // at its entry and while still in it
  EXPECT_EQ(run.zones[1].deaths, 2u);  // not the one at the moment it was left
  EXPECT_EQ(run.deaths, 5u);           // the one before any zone too

  // Merged visits add their deaths.
  GameSession again = session(0, {zone("A", 0, 10), zone("T_town", 10, 20), zone("A", 20, 30)},
                              {death("Me", 5), death("Me", 25), death("Me", 15)});
  PlayedRun merged = build_journal(again, 30, count_log_names({again}));
  ASSERT_EQ(merged.zones.size(), 2u);
  EXPECT_EQ(merged.zones[0].deaths, 2u);
  EXPECT_EQ(merged.zones[1].deaths, 1u);
}

TEST(Journal, LevelStepsShareEachZonesActiveTimeOverItsLength) {
  // The session began before its first zone; B holds 50 s of AFK over its
  // 100 s, so each second of it counts half.
  GameSession s = session(50, {zone("A", 0, 100), zone("B", 100, 200, 1, 1, 50), zone("C", 200, std::nullopt)},
                          {level_up("Me", 150, 2), level_up("Other", 160, 9), level_up("Me", 300, 3)});
  PlayedRun run = build_journal(s, 400, count_log_names({s}));
  std::vector<LevelStep> expected = {{2, 50 + 25}, {3, 25 + 100}};
  EXPECT_EQ(run.levels, expected);

  // Deaths alone give no steps.
  GameSession died = session(0, {zone("A", 0, 100)}, {death("Me", 10)});
  EXPECT_TRUE(build_journal(died, 100, count_log_names({died})).levels.empty());
}

TEST(Journal, LevelStepsMatchAPassOverEveryZone) {
  // Zones that follow one another in time, as the log reader makes them,
  // and zones in any order; each step is checked against the slow sum.
  std::mt19937_64 random(20251212);
  auto below = [&](std::int64_t n) { return static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(n)); };
  for (int round = 0; round < 400; ++round) {
    const bool in_order = round % 2 == 0;
    std::vector<ZoneEntry> zones;
    std::int64_t t = below(100) - 50;
    const int count = static_cast<int>(below(12));
    for (int i = 0; i < count; ++i) {
      std::int64_t entered = in_order ? t + below(4) : below(300) - 100;
      std::int64_t length = below(40);
      std::optional<std::int64_t> left = entered + length;
      if (!in_order && below(4) == 0) left = entered - below(10);  // left before entered
      if (below(5) == 0 && (!in_order || i + 1 == count)) left.reset();
      zones.push_back(zone("Z" + std::to_string(below(3)), entered, left, 1, 1, below(length + 5) - 2));
      t = left.value_or(entered);
    }
    // Level-ups at any time, and often just when a zone was entered or left.
    auto some_time = [&]() -> std::int64_t {
      if (zones.empty() || below(2) == 0) return below(400) - 150;
      const ZoneEntry& z = zones[static_cast<std::size_t>(below(static_cast<std::int64_t>(zones.size())))];
      return below(2) == 0 ? z.entered : z.left.value_or(z.entered);
    };
    std::vector<std::int64_t> times;
    for (int i = static_cast<int>(below(6)); i > 0; --i) times.push_back(some_time());
    if (in_order) std::sort(times.begin(), times.end());
    std::vector<CharacterEvent> events;
    for (std::int64_t at : times) events.push_back(level_up("Me", at, static_cast<std::uint32_t>(events.size() + 2)));
    GameSession s = session(some_time(), zones, events);
    PlayedRun run = build_journal(s, 1000, count_log_names({s}));
    EXPECT_EQ(run.levels, steps_one_by_one(s, "Me")) << "round " << round;
  }
}

TEST(Journal, TimesAtTheEndsOfTheRangeSaturate) {
  // Each zone alone is longer than the 64-bit range holds, and so is the sum.
  GameSession wide =
      session(kLeast, {zone("A", kLeast, kMost), zone("B", kLeast, std::nullopt, 2)}, {level_up("Me", kMost, 2)});
  PlayedRun run = build_journal(wide, kMost, count_log_names({wide}));
  ASSERT_EQ(run.zones.size(), 2u);
  EXPECT_EQ(run.zones[0].seconds, kMost);
  EXPECT_EQ(run.zones[1].seconds, kMost);
  EXPECT_EQ(run.seconds, kMost);
  ASSERT_EQ(run.levels.size(), 1u);
  EXPECT_EQ(run.levels[0].seconds, kMost);

  // A negative AFK count makes the product of active time and overlap pass
  // even 128 bits.
  GameSession strange = session(kLeast, {zone("A", kLeast, kMost, 1, 1, kLeast)}, {level_up("Me", kMost, 2)});
  PlayedRun big = build_journal(strange, 0, count_log_names({strange}));
  EXPECT_EQ(big.zones[0].seconds, kMost);
  EXPECT_EQ(big.levels.at(0).seconds, kMost);

  // Towns too, and a merged record adds up without wrapping.
  GameSession towns = session(0, {zone("A_town", kLeast, kMost), zone("A_town", kLeast, kMost, 2)});
  PlayedRun merged = build_journal(towns, 0, kNoCounts);
  ASSERT_EQ(merged.zones.size(), 1u);
  EXPECT_EQ(merged.zones[0].seconds, kMost);
  EXPECT_EQ(merged.town, kMost);

  // A view time far before everything, and negative times throughout.
  GameSession before =
      session(-1000, {zone("A", -1000, -900), zone("B", -900, std::nullopt, 2)}, {level_up("Me", -850, 2)});
  PlayedRun early = build_journal(before, kLeast, count_log_names({before}));
  EXPECT_EQ(early.seconds, 100);
  EXPECT_EQ(early.levels, (std::vector<LevelStep>{{2, 150}}));
}

TEST(SnapshotLog, ChargesTheRunningAfkToTheCopyOfTheOpenZone) {
  GameLog log;
  log.sessions = {session(0, {zone("A", 0, std::nullopt)}), session(40, {zone("B", 50, std::nullopt, 1, 1, 10)})};
  log.afk_since = 100;
  const GameLog before = log;
  struct Case {
    std::int64_t view;
    std::int64_t afk;
  } cases[] = {{160, 10 + 60}, {100, 10}, {20, 10}, {kMost, kMost - 90}, {kLeast, 10}};
  for (const auto& c : cases) {
    std::vector<GameSession> copy = snapshot_log(log, c.view);
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy[1].zones[0].afk, c.afk) << c.view;
    EXPECT_EQ(copy[0].zones[0].afk, 0) << "only the last session's zone";
  }
  EXPECT_EQ(log, before);

  // The period counts from the entry when it began earlier.
  log.afk_since = kLeast;
  EXPECT_EQ(snapshot_log(log, 60)[1].zones[0].afk, 10 + 10);

  // A period longer than the 64-bit range holds.
  GameLog endless;
  endless.sessions = {session(kLeast, {zone("A", kLeast, std::nullopt, 1, 1, 5)})};
  endless.afk_since = kLeast;
  EXPECT_EQ(snapshot_log(endless, kMost)[0].zones[0].afk, kMost);

  // Not AFK, or the zone left: copied as it is.
  log.afk_since.reset();
  EXPECT_EQ(snapshot_log(log, 160), log.sessions);
  log.afk_since = 100;
  log.sessions[1].zones[0].left = 120;
  EXPECT_EQ(snapshot_log(log, 160), log.sessions);
}

TEST(LevelProgress, PaceAndTimeToTheNextLevel) {
  const double nan = std::nan("");
  struct Case {
    const char* what;
    LevelShare from, now;
    double earned, seconds;
    double from_share;
    std::optional<double> an_hour;
    std::optional<std::int64_t> next;
  } cases[] = {
      // Level 10 runs from 61693 to 85990: 18222.75 to go at 1000 an hour.
      {"a quarter of level 10", {10, 0.5}, {10, 0.25}, 1000, 3600, 0.25, 1000, 65601},
      {"the smaller share of one level", {10, 0.2}, {10, 0.25}, 1000, 3600, 0.2, 1000, 65601},
      {"a level up", {9, 0.5}, {10, 0.25}, 1000, 3600, 0.0, 1000, 65601},
      {"under a minute", {10, 0.5}, {10, 0.25}, 1000, 59, 0.25, std::nullopt, std::nullopt},
      {"nothing earned", {10, 0.5}, {10, 0.25}, 0, 3600, 0.25, std::nullopt, std::nullopt},
      {"level 100", {100, 0}, {100, 0}, 1000, 3600, 0, 1000, std::nullopt},
      {"level 0", {0, 0}, {0, 0}, 1000, 3600, 0, 1000, std::nullopt},
      {"past the level's end", {10, 0}, {10, 1.5}, 1000, 3600, 0, 1000, -43734},
      {"a NaN share from", {10, nan}, {10, 0.25}, 1000, 3600, 0.25, 1000, 65601},
      {"a NaN share now", {10, 0.5}, {10, nan}, 1000, 3600, 0.5, 1000, 0},
      {"beyond the range", {10, 0}, {10, 0}, 1e-300, 60, 0, 6e-299, kMost},
      {"beyond the range below", {10, 0}, {10, 1e300}, 1e-300, 60, 0, 6e-299, kLeast},
  };
  for (const auto& c : cases) {
    brindlet::Run run{1, "Me", c.from, c.now, c.earned, c.seconds, {}};
    Earned e = level_progress(run);
    EXPECT_EQ(e.level, c.now.level) << c.what;
    EXPECT_EQ(e.from_level, c.from.level) << c.what;
    EXPECT_EQ(e.earned, c.earned) << c.what;
    EXPECT_DOUBLE_EQ(e.from_share, c.from_share) << c.what;
    EXPECT_EQ(e.an_hour.has_value(), c.an_hour.has_value()) << c.what;
    if (e.an_hour && c.an_hour) {
      EXPECT_DOUBLE_EQ(*e.an_hour, *c.an_hour) << c.what;
    }
    EXPECT_EQ(e.next, c.next) << c.what;
  }
}

}  // namespace
}  // namespace brindlet
