/*
 * Checks how text from a game client's log becomes a GameLog of sessions, zones and character
 * events. Single lines go through apply_log_line, raw bytes through apply_log_bytes, which joins
 * lines split over several calls, and files through read_log_pass, which carries on from the
 * position kept in the log. Sessions, AFK time and zone closing depend on the lines that came
 * before, so the order of calls in a test is part of what it checks. Two tests read recorded logs,
 * one of them against regular expressions. The last tests cover town ids and the choice of a
 * character name from a session's events.
 */
#include "recap/log_lines.h"
#include "support/test_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace brindlet {
namespace {

namespace fs = std::filesystem;

const fs::path kLogs = fs::path(BRINDLET_TEST_DATA) / "logs";

// A log line at the clock text `when` with the message after "] ".
std::string line(const std::string& when, const std::string& message) {
  // The clock fills bytes 0 to 18 and the message starts after the bracket. No line feed is added,
  // because apply_log_line takes a bare line; tests that go through bytes or files append their
  // own.
  return when + " 1004484500 2caa22da [DEBUG Client 1157464] " + message;
}

// Expected times come from log_time itself, so they rest on the LogTime test, which compares it
// with literal seconds.
std::int64_t at(const std::string& when) { return log_time(when); }

// 2000/01/01 is day 10957 and 2000/03/01 comes 31 + 29 days later, so 11017 * 86400 = 951868800,
// which holds only if 2000 is a leap year. A time before 1970 gives a negative count, not an
// error.
TEST(LogTime, CountsDaysFromTheEpochWithoutTimeZone) {
  struct Case {
    const char* text;
    std::int64_t seconds;
  } cases[] = {
      {"1970/01/01 00:00:00", 0},          {"1970/01/02 00:00:01", 86401},      {"2000/03/01 00:00:00", 951868800},
      {"2024/02/29 23:59:59", 1709251199}, {"2025/12/12 13:01:30", 1765544490}, {"1969/12/31 23:59:59", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(log_time(c.text), c.seconds) << c.text;
}

// The prefix is 19 bytes, digits with separators at fixed places, and nothing has to follow it. A9
// can only continue a UTF-8 character, so ending the prefix before it would cut a character in
// two; C3 begins a character, so that text passes.
TEST(LogLine, ClockPrefixForms) {
  struct Case {
    std::string text;
    bool ok;
  } cases[] = {
      {"2025/12/12 13:01:30", true},         {"2025/12/12 13:01:30 x", true},  {"2025/12/12 13:01:3", false},
      {"2025-12-12 13:01:30 x", false},      {"2025/12/12T13:01:30 x", false}, {"2025/12/12 13.01:30 x", false},
      {"2025/1a/12 13:01:30 x", false},      {"9999/99/99 99:99:99 x", true},  // no range test
      {"2025/12/12 13:01:30\xA9", false},                                      // byte 19 inside a character
      {"2025/12/12 13:01:30\xC3\xA9", true},
  };
  for (const Case& c : cases) EXPECT_EQ(has_clock_prefix(c.text), c.ok) << c.text;
}

// The words and the quoted id decide whether a line counts; the numbers do not. A level or seed
// that is no number or too large for its type becomes 0: 99999999999 exceeds 32 bits and
// 99999999999999999999 exceeds 64. The words "with seed" may be missing, so "77" right after the
// id is still taken as the seed.
TEST(LogLine, GeneratingLevelLineForms) {
  struct Case {
    std::string message;
    bool recognised;
    std::string id;
    std::uint32_t level;
    std::uint64_t seed;
  } cases[] = {
      {"Generating level 1 area \"G1_1\" with seed 3424458294", true, "G1_1", 1, 3424458294u},
      {"Generating level +15 area \"G1_town\" with seed 1", true, "G1_town", 15, 1},
      {"Generating level x area \"G1_2\" with seed 12", true, "G1_2", 0, 12},
      {"Generating level 99999999999 area \"G\" with seed 5", true, "G", 0, 5},
      {"Generating level 3 area \"G\" with seed abc", true, "G", 3, 0},
      {"Generating level 3 area \"G\" with seed 99999999999999999999", true, "G", 3, 0},
      {"Generating level 3 area \"G\"77", true, "G", 3, 77},
      {"Generating level 3 area \"G\"", true, "G", 3, 0},
      {"Generating level 3 area \"G with seed 5", false, "", 0, 0},
      {"Generating level 3 zone \"G\" with seed 5", false, "", 0, 0},
      {"Generating  level 3 area \"G\" with seed 5", false, "", 0, 0},
  };
  for (const Case& c : cases) {
    // A fresh log for each case, so that zone 0 of session 0 can only come from this line.
    GameLog log;
    EXPECT_EQ(apply_log_line(log, line("2025/12/12 13:01:30", c.message)), c.recognised) << c.message;
    if (!c.recognised) {
      EXPECT_TRUE(log.sessions.empty()) << c.message;
      continue;
    }
    // ASSERT leaves the test on failure, which keeps the indexing below from reaching into an
    // empty vector.
    ASSERT_EQ(log.sessions.size(), 1u);
    ASSERT_EQ(log.sessions[0].zones.size(), 1u);
    const ZoneEntry& zone = log.sessions[0].zones[0];
    EXPECT_EQ(zone.id, c.id) << c.message;
    EXPECT_EQ(zone.level, c.level) << c.message;
    EXPECT_EQ(zone.seed, c.seed) << c.message;
    EXPECT_EQ(zone.entered, at("2025/12/12 13:01:30"));
    EXPECT_FALSE(zone.left);
    EXPECT_FALSE(zone.name);
  }
}

// Starts from a log with an open zone, so that a line wrongly accepted has something to change.
// Each case works on its own copy, and comparing whole logs also catches changes outside the
// zones.
TEST(LogLine, LinesWithoutTheFormAreIgnored) {
  GameLog log;
  ASSERT_TRUE(apply_log_line(log, line("2025/12/12 13:00:00", "Generating level 1 area \"A\" with seed 1")));
  const GameLog before = log;
  const std::string ignored[] = {
      "2025/12/12 13:01:30",  // exactly the clock: no "] "
      "2025/12/12 13:01:30 no bracket Generating level 1 area \"B\" with seed 1",
      "garbage 2025/12/12 13:01:30 ] Generating level 1 area \"B\" with seed 1",
      line("2025/12/12 13:01:30", "[SCENE] Set Source [(null)]"),
      line("2025/12/12 13:01:30", "[SCENE] Set Source [Half"),
      line("2025/12/12 13:01:30", "Connect time to instance server was 32ms"),
      line("2025/12/12 13:01:30", ": Hero is now level twelve"),
      line("2025/12/12 13:01:30", ": Hero is now level"),
      line("2025/12/12 13:01:30", "Hero has been slain."),  // not a player message
  };
  for (const std::string& text : ignored) {
    GameLog copy = before;
    EXPECT_FALSE(apply_log_line(copy, text)) << text;
    // A timestamped line still moves the open session's `last`.
    copy.sessions[0].last = before.sessions[0].last;
    EXPECT_EQ(copy, before) << text;
  }
}

// A scene line only names or closes a zone that is already open. The first name stays: "Clearfell"
// is refused because the zone is already "The Riverbank", while "(null)" is refused without using
// up the one chance to name it.
TEST(LogLine, ScenesNameTheOpenZoneOnce) {
  GameLog log;
  EXPECT_FALSE(apply_log_line(log, line("2025/12/12 13:00:00", "[SCENE] Set Source [The Riverbank]")));
  apply_log_line(log, line("2025/12/12 13:00:00", "Generating level 1 area \"G1_1\" with seed 1"));
  EXPECT_FALSE(apply_log_line(log, line("2025/12/12 13:00:01", "[SCENE] Set Source [(null)]")));
  EXPECT_TRUE(apply_log_line(log, line("2025/12/12 13:00:01", "[SCENE] Set Source [The Riverbank]  ")));
  EXPECT_FALSE(apply_log_line(log, line("2025/12/12 13:00:02", "[SCENE] Set Source [Clearfell]")));
  EXPECT_EQ(log.sessions[0].zones[0].name, "The Riverbank");

  // "(unknown)": the player left the world; the zone closes at the line's time.
  EXPECT_TRUE(apply_log_line(log, line("2025/12/12 13:05:00", "[SCENE] Set Source [(unknown)]")));
  EXPECT_EQ(log.sessions[0].zones[0].left, at("2025/12/12 13:05:00"));
  EXPECT_EQ(log.sessions[0].last, at("2025/12/12 13:05:00"));
  // The zone closed above, so this scene has nothing to name and returns false.
  EXPECT_FALSE(apply_log_line(log, line("2025/12/12 13:06:00", "[SCENE] Set Source [Clearfell]")));
}

// The bytes C2 A0 and E3 80 80 are U+00A0 and U+3000, so the cut has to know white space beyond
// ASCII. If they stayed, the closing bracket would not be the last character of the message.
TEST(LogLine, TrailingUnicodeWhiteSpaceIsCut) {
  GameLog log;
  apply_log_line(log, line("2025/12/12 13:00:00", "Generating level 1 area \"G1_1\" with seed 1"));
  EXPECT_TRUE(
      apply_log_line(log, line("2025/12/12 13:00:01", "[SCENE] Set Source [Clearfell]\xC2\xA0\xE3\x80\x80 \t")));
  EXPECT_EQ(log.sessions[0].zones[0].name, "Clearfell");
}

// The first two lines are refused because no zone line has opened a session yet, and they are not
// kept for later: the expected events start at 13:00:02. The class in parentheses is left out of
// the name, a name may hold spaces, and "+3..." reads as 3. Deaths carry level 0.
TEST(LogLine, DeathsAndLevelUpsNeedASession) {
  GameLog log;
  EXPECT_FALSE(apply_log_line(log, line("2025/12/12 13:00:00", ": Hero has been slain.")));
  EXPECT_FALSE(apply_log_line(log, line("2025/12/12 13:00:00", ": Hero (Witch) is now level 12.")));
  apply_log_line(log, line("2025/12/12 13:00:01", "Generating level 1 area \"G1_1\" with seed 1"));
  EXPECT_TRUE(apply_log_line(log, line("2025/12/12 13:00:02", ": Hero (Witch) is now level 12.")));
  EXPECT_TRUE(apply_log_line(log, line("2025/12/12 13:00:03", ": Hero has been slain.")));
  EXPECT_TRUE(apply_log_line(log, line("2025/12/12 13:00:04", ": Other Name is now level +3...")));
  // An open zone is not needed, only a session.
  apply_log_line(log, line("2025/12/12 13:00:05", "[SCENE] Set Source [(unknown)]"));
  EXPECT_TRUE(apply_log_line(log, line("2025/12/12 13:00:06", ": Hero has been slain.")));
  std::vector<CharacterEvent> expected = {
      {"Hero", at("2025/12/12 13:00:02"), kLevelUpEvent, 12},
      {"Hero", at("2025/12/12 13:00:03"), kDeathEvent, 0},
      {"Other Name", at("2025/12/12 13:00:04"), kLevelUpEvent, 3},
      {"Hero", at("2025/12/12 13:00:06"), kDeathEvent, 0},
  };
  EXPECT_EQ(log.sessions[0].events, expected);
}

// A death passed as the second argument comes back as it is, whatever the message says. Otherwise
// the name ends at the first " (", so "Hero (Witch) (x)" gives "Hero". Unlike the level of a zone
// line, a level that cannot be read refuses the line: 4294967296 is one more than 32 bits hold.
TEST(ParseLevelLine, Forms) {
  std::optional<LevelLine> death = LevelLine{"Hero", kDeathEvent, 0};
  EXPECT_EQ(parse_level_line("anything", death), death);
  struct Case {
    const char* message;
    std::optional<LevelLine> result;
  } cases[] = {
      {"Hero (Witch) is now level 12.", LevelLine{"Hero", kLevelUpEvent, 12}},
      {"Hero is now level 2", LevelLine{"Hero", kLevelUpEvent, 2}},
      {"Hero (Witch) (x) is now level 5", LevelLine{"Hero", kLevelUpEvent, 5}},
      {"Hero is now level twelve", std::nullopt},
      {"Hero is now level 4294967296", std::nullopt},
      {"Hero was level 3", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_level_line(c.message, std::nullopt), c.result) << c.message;
}

// afk_since marks the start of the time not yet charged. Entering B at 10:05 charges A with 300
// seconds from 10:00 and moves the mark to 10:05, so that OFF at 10:07 charges B with 120 and no
// second is counted twice.
TEST(LogAfk, PeriodsAreChargedToTheirZones) {
  GameLog log;
  apply_log_line(log, line("2025/12/12 09:50:00", "Generating level 1 area \"A\" with seed 1"));
  EXPECT_TRUE(apply_log_line(log, line("2025/12/12 10:00:00", ": AFK mode is now ON. Autoreply \"away\"")));
  EXPECT_EQ(log.afk_since, at("2025/12/12 10:00:00"));
  // A second ON keeps the first start.
  EXPECT_TRUE(apply_log_line(log, line("2025/12/12 10:01:00", ": AFK mode is now ON.")));
  EXPECT_EQ(log.afk_since, at("2025/12/12 10:00:00"));
  apply_log_line(log, line("2025/12/12 10:05:00", "Generating level 2 area \"B\" with seed 2"));
  EXPECT_EQ(log.afk_since, at("2025/12/12 10:05:00"));
  EXPECT_TRUE(apply_log_line(log, line("2025/12/12 10:07:00", ": AFK mode is now OFF.")));
  EXPECT_FALSE(log.afk_since);
  ASSERT_EQ(log.sessions[0].zones.size(), 2u);
  EXPECT_EQ(log.sessions[0].zones[0].afk, 300);
  EXPECT_EQ(log.sessions[0].zones[1].afk, 120);
  EXPECT_EQ(log.sessions[0].zones[0].left, at("2025/12/12 10:05:00"));

  // AFK started before a zone was entered counts from the zone's entry.
  GameLog early;
  apply_log_line(early, line("2025/12/12 09:00:00", "Generating level 1 area \"A\" with seed 1"));
  // Set by hand, because a period older than the session cannot come from the lines fed here. From
  // 08:00:00 to 09:00:30 is 3630 seconds, but only the 30 since the zone's entry at 09:00:00
  // count.
  early.afk_since = at("2025/12/12 08:00:00");
  end_afk(early, at("2025/12/12 09:00:30"));
  EXPECT_EQ(early.sessions[0].zones[0].afk, 30);
  // A clock going back never takes AFK time away.
  early.afk_since = at("2025/12/12 09:10:00");
  // The end is 300 seconds before the start. Adding that difference would turn the 30 seconds into
  // -270, so the total has to stay at 30.
  end_afk(early, at("2025/12/12 09:05:00"));
  EXPECT_EQ(early.sessions[0].zones[0].afk, 30);

  // Without an open zone the period simply ends; entering a zone after a
  // closed one turns AFK off.
  GameLog closed;
  apply_log_line(closed, line("2025/12/12 09:00:00", "Generating level 1 area \"A\" with seed 1"));
  apply_log_line(closed, line("2025/12/12 09:01:00", "[SCENE] Set Source [(unknown)]"));
  apply_log_line(closed, line("2025/12/12 09:02:00", ": AFK mode is now ON."));
  apply_log_line(closed, line("2025/12/12 09:03:00", "Generating level 1 area \"B\" with seed 1"));
  // Differs from the first part, where the zone being left was still open and the period ran on
  // into the next one.
  EXPECT_FALSE(closed.afk_since);
  EXPECT_EQ(closed.sessions[0].zones[0].afk, 0);
}

// The quiet time between lines splits a session only when no zone is open. Two hours pass here
// between A and B, yet they share a session, because A was open until B closed it.
TEST(LogSessions, OpenZonesKeepTheSessionAliveAndOpeningsCloseThem) {
  GameLog open;
  apply_log_line(open, line("2025/12/12 10:00:00", "Generating level 1 area \"A\" with seed 1"));
  apply_log_line(open, line("2025/12/12 12:00:00", "Generating level 1 area \"B\" with seed 1"));
  ASSERT_EQ(open.sessions.size(), 1u);
  EXPECT_EQ(open.sessions[0].zones[0].left, at("2025/12/12 12:00:00"));

  GameLog reopened;
  apply_log_line(reopened, line("2025/12/12 10:00:00", "Generating level 1 area \"A\" with seed 1"));
  // Not a recognised line, but its clock still moves the session's `last` to 10:10, which is the
  // time the opening line below closes the zone with.
  apply_log_line(reopened, line("2025/12/12 10:10:00", "Connect time to instance server was 32ms"));
  reopened.afk_since = at("2025/12/12 10:05:00");
  EXPECT_TRUE(apply_log_line(reopened, "2025/12/12 11:00:00 ***** LOG FILE OPENING *****"));
  // Closed at the session's last time, not at the opening line's.
  EXPECT_EQ(reopened.sessions[0].zones[0].left, at("2025/12/12 10:10:00"));
  // From 10:05 to the close at 10:10 is 300 seconds; the 50 minutes up to the opening line are not
  // charged.
  EXPECT_EQ(reopened.sessions[0].zones[0].afk, 300);
  EXPECT_FALSE(reopened.afk_since);
  // The opening closed zone A, so the gap counts now: 10:10 to 12:00 is 110 minutes, more than an
  // hour, and B starts a second session.
  apply_log_line(reopened, line("2025/12/12 12:00:00", "Generating level 1 area \"B\" with seed 1"));
  ASSERT_EQ(reopened.sessions.size(), 2u);
  EXPECT_EQ(reopened.sessions[1].start, at("2025/12/12 12:00:00"));

  // A clock going back by an hour or more opens a session too; less joins.
  GameLog back;
  apply_log_line(back, line("2025/12/12 10:00:00", "Generating level 1 area \"A\" with seed 1"));
  apply_log_line(back, line("2025/12/12 10:00:00", "[SCENE] Set Source [(unknown)]"));
  // 3599 seconds back from 10:00:00, so B joins. The zone is closed first in each step, since an
  // open one would hide the effect of the gap.
  apply_log_line(back, line("2025/12/12 09:00:01", "Generating level 1 area \"B\" with seed 1"));
  EXPECT_EQ(back.sessions.size(), 1u);
  apply_log_line(back, line("2025/12/12 09:00:01", "[SCENE] Set Source [(unknown)]"));
  // 3601 seconds back from 09:00:01, just over the hour, so C starts a new session.
  apply_log_line(back, line("2025/12/12 08:00:00", "Generating level 1 area \"C\" with seed 1"));
  EXPECT_EQ(back.sessions.size(), 2u);
  // Exactly an hour later splits; an hour back joins.
  GameLog edge;
  apply_log_line(edge, line("2025/12/12 10:00:00", "Generating level 1 area \"A\" with seed 1"));
  apply_log_line(edge, line("2025/12/12 10:00:00", "[SCENE] Set Source [(unknown)]"));
  apply_log_line(edge, line("2025/12/12 09:00:00", "Generating level 1 area \"B\" with seed 1"));
  apply_log_line(edge, line("2025/12/12 09:00:00", "[SCENE] Set Source [(unknown)]"));
  EXPECT_EQ(edge.sessions.size(), 1u);
  // Also shows that `last` follows the clock backwards. It stood at 09:00:00 after B, so C is 3600
  // seconds later and splits; had it stayed at 10:00:00, the gap would be 0 and C would join.
  apply_log_line(edge, line("2025/12/12 10:00:00", "Generating level 1 area \"C\" with seed 1"));
  EXPECT_EQ(edge.sessions.size(), 2u);

  // Without a session an opening only ends AFK.
  GameLog empty;
  empty.afk_since = 5;
  EXPECT_TRUE(apply_log_line(empty, "2025/12/12 11:00:00 ***** LOG FILE OPENING *****"));
  EXPECT_FALSE(empty.afk_since);
  EXPECT_TRUE(empty.sessions.empty());
}

// Twenty-one zones a day apart give one session more than the limit. The oldest, "Z0", is dropped,
// so the front is "Z1".
TEST(LogSessions, AtMostTwentyAreKept) {
  GameLog log;
  for (int i = 0; i < 21; ++i) {
    // Days below 10 need the leading zero, since the clock prefix has fixed places: i = 8 gives
    // "09" and i = 9 gives "10".
    std::string when = "2025/12/" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) + " 10:00:00";
    apply_log_line(log, line(when, "Generating level 1 area \"Z" + std::to_string(i) + "\" with seed 1"));
    // Closes the zone. Left open, it would keep the session alive and all the zones would land in
    // a single one.
    apply_log_line(log, line(when, "[SCENE] Set Source [(unknown)]"));
  }
  ASSERT_EQ(log.sessions.size(), kMaxSessions);
  EXPECT_EQ(log.sessions.front().zones[0].id, "Z1");
  EXPECT_EQ(log.sessions.back().zones[0].id, "Z20");
}

// The result tells whether a line completed by this call was recognised. The first two calls
// return false although the second completes the text, because the line feed is still to come;
// that feed arrives in the third call, together with half of the next line.
TEST(LogBytes, LinesWaitForTheirLineFeedAndCrlfIsCut) {
  GameLog log;
  std::string zone = line("2025/12/12 10:00:00", "Generating level 1 area \"A\" with seed 1");
  EXPECT_FALSE(apply_log_bytes(log, zone.substr(0, 30)));
  EXPECT_TRUE(log.sessions.empty());
  EXPECT_FALSE(apply_log_bytes(log, zone.substr(30)));
  EXPECT_TRUE(log.sessions.empty());
  EXPECT_TRUE(apply_log_bytes(log, "\r\n" + line("2025/12/12 10:00:01", "[SCENE] Set Source [Cle")));
  ASSERT_EQ(log.sessions.size(), 1u);
  EXPECT_EQ(log.sessions[0].zones.size(), 1u);
  EXPECT_TRUE(apply_log_bytes(log, "arfell]\r\n"));
  EXPECT_EQ(log.sessions[0].zones[0].name, "Clearfell");
  EXPECT_TRUE(log.pending.empty());

  // Invalid UTF-8 becomes U+FFFD before matching.
  EXPECT_TRUE(apply_log_bytes(log, line("2025/12/12 10:00:02", ": H\xFFro has been slain.\n")));
  EXPECT_EQ(log.sessions[0].events.at(0).name, "H\xEF\xBF\xBDro");
}

// Every zone, level-up and death line of a real client log, read with a
// pattern independent of the matcher.
struct Expected {
  std::vector<std::tuple<std::int64_t, std::string, std::uint32_t, std::uint64_t>> zones;
  std::vector<std::pair<std::int64_t, std::uint32_t>> level_ups;
  std::vector<std::int64_t> deaths;
};

// The patterns are stricter than the matcher, asking for plain digits and, for events, one fixed
// character. The branches exclude each other, so a line is counted once.
Expected expected_from(const std::string& text) {
  Expected e;
  // The `\s*` before the end also takes the carriage return that getline leaves on a CRLF line;
  // without it no such line would match.
  std::regex zone(R"re(^(\S+ \S+) .*\] Generating level (\d+) area "([^"]+)" with seed (\d+)\s*$)re");
  std::regex level(R"(^(\S+ \S+) .*\] : HolyMolyThisIsCharName \(Mercenary\) is now level (\d+)\s*$)");
  std::regex death(R"(^(\S+ \S+) .*\] : HolyMolyThisIsCharName has been slain\.\s*$)");
  std::istringstream in(text);
  std::string l;
  std::smatch m;
  while (std::getline(in, l)) {
    if (std::regex_match(l, m, zone)) {
      e.zones.emplace_back(log_time(m[1].str()), m[3].str(), std::stoul(m[2].str()), std::stoull(m[4].str()));
    } else if (std::regex_match(l, m, level)) {
      e.level_ups.emplace_back(log_time(m[1].str()), std::stoul(m[2].str()));
    } else if (std::regex_match(l, m, death)) {
      e.deaths.push_back(log_time(m[1].str()));
    }
  }
  return e;
}

TEST(LogFixture, FullCampaignLog) {
  const std::string text = testing::read_file(kLogs / "FullCampaign-Client.txt");
  ASSERT_GT(text.size(), 1000000u);
  Expected e = expected_from(text);
  // Fixed counts guard the patterns themselves: if they matched nothing, empty lists would be
  // compared with each other further down.
  ASSERT_EQ(e.zones.size(), 319u);
  ASSERT_EQ(e.level_ups.size(), 60u);

  GameLog log;
  // The whole text goes in at once and not through read_log_pass, so the limit on how much of a
  // file is read plays no part here.
  EXPECT_TRUE(apply_log_bytes(log, text));
  // The game restarted at 18:43:44 (the open zone closes at the session's
  // last time, 18:43:06) and the next zone came more than an hour later,
  // in between only log openings: two sessions.
  ASSERT_EQ(log.sessions.size(), 2u);
  EXPECT_EQ(log.sessions[0].start, at("2025/12/12 13:01:30"));
  EXPECT_EQ(log.sessions[0].last, at("2025/12/12 18:43:06"));
  // 18:43:06 to 19:48:26 is 3920 seconds, over the hour. The openings in between did not move
  // `last`, or it would not still be 18:43:06.
  EXPECT_EQ(log.sessions[1].start, at("2025/12/12 19:48:26"));

  std::vector<ZoneEntry> zones;
  std::vector<CharacterEvent> events;
  // Joins the sessions in order, since the expected lists know nothing of the split.
  for (const GameSession& s : log.sessions) {
    zones.insert(zones.end(), s.zones.begin(), s.zones.end());
    events.insert(events.end(), s.events.begin(), s.events.end());
  }
  ASSERT_EQ(zones.size(), e.zones.size());
  for (std::size_t i = 0; i < zones.size(); ++i) {
    auto [entered, id, level, seed] = e.zones[i];
    EXPECT_EQ(zones[i].entered, entered) << i;
    EXPECT_EQ(zones[i].id, id) << i;
    EXPECT_EQ(zones[i].level, level) << i;
    EXPECT_EQ(zones[i].seed, seed) << i;
    // Entering a zone or reopening the log closes the one before, so each zone but the last must
    // have an end.
    if (i + 1 < zones.size()) {
      EXPECT_TRUE(zones[i].left) << i;
    }
  }
  EXPECT_FALSE(zones.back().left);  // still in the last hideout

  std::vector<std::pair<std::int64_t, std::uint32_t>> level_ups;
  std::vector<std::int64_t> deaths;
  for (const CharacterEvent& ev : events) {
    EXPECT_EQ(ev.name, "HolyMolyThisIsCharName");
    if (ev.kind == kLevelUpEvent) {
      level_ups.emplace_back(ev.at, ev.level);
    } else {
      deaths.push_back(ev.at);
    }
  }
  EXPECT_EQ(level_ups, e.level_ups);
  EXPECT_EQ(deaths, e.deaths);
  // Sixty level-ups ending at 61 fit a character that began at level 1 with no level missed.
  EXPECT_EQ(level_ups.back().second, 61u);

  // The two AFK periods, both inside one zone.
  std::int64_t total_afk = 0;
  for (const ZoneEntry& z : zones) {
    total_afk += z.afk;
    if (z.entered == at("2025/12/12 13:31:36")) {
      EXPECT_EQ(z.id, "HideoutSummit");
      EXPECT_EQ(z.afk, 37);
    }
    if (z.entered == at("2025/12/13 00:15:32")) {
      EXPECT_EQ(z.id, "P3_Town");
      EXPECT_EQ(z.afk, 1218);
    }
  }
  // The sum checks that no AFK time was charged to any further zone.
  EXPECT_EQ(total_afk, 37 + 1218);
  EXPECT_FALSE(log.afk_since);
}

TEST(LogFixture, ExcerptNamesTheFirstZones) {
  GameLog log;
  apply_log_bytes(log, testing::read_file(kLogs / "FullCampaign-Client.excerpt-lines207-686.txt"));
  ASSERT_EQ(log.sessions.size(), 1u);
  const GameSession& s = log.sessions[0];
  ASSERT_GE(s.zones.size(), 4u);
  // The fields are given by position: end, id, name, seed, entry, AFK seconds, level. The end
  // comes first and the entry fifth, so the two times are easily swapped.
  EXPECT_EQ(s.zones[0], (ZoneEntry{at("2025/12/12 13:03:46"), "G1_1", "The Riverbank", 3424458294u,
                                   at("2025/12/12 13:01:30"), 0, 1}));
  EXPECT_EQ(s.zones[1].id, "G1_town");
  EXPECT_EQ(s.zones[1].name, "Clearfell Encampment");
  EXPECT_EQ(s.zones[1].level, 15u);
  EXPECT_EQ(s.zones[1].seed, 1u);
  EXPECT_EQ(s.zones[2].name, "Clearfell");
  ASSERT_GE(s.events.size(), 2u);
  EXPECT_EQ(s.events[0], (CharacterEvent{"HolyMolyThisIsCharName", at("2025/12/12 13:03:36"), kLevelUpEvent, 2}));
  EXPECT_EQ(s.events[1], (CharacterEvent{"HolyMolyThisIsCharName", at("2025/12/12 13:06:09"), kDeathEvent, 0}));
}

// Gives each test an empty folder named after the process id, so that test processes running at
// the same time do not share files. file_ is only a path at first; a test creates the file with
// its first append.
class LogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("journal-test-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    file_ = dir_ / "Client.txt";
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Opens and closes the stream in each call, so the bytes have reached the file before the next
  // read pass. Binary mode keeps sizes and positions exact.
  void append(const std::string& bytes) {
    std::ofstream out(file_, std::ios::binary | std::ios::app);
    out << bytes;
  }
  fs::path dir_;
  fs::path file_;
};

// Follows one log through a series of passes, each building on the state the last one left, so the
// steps cannot be reordered. `recognised` speaks of the current pass alone: a pass that finds
// nothing new succeeds with false.
TEST_F(LogFile, PassesReadOnlyWhatWasAdded) {
  GameLog log;
  EXPECT_EQ(read_log_pass(log, std::nullopt).outcome, LogPassOutcome::none);
  EXPECT_EQ(read_log_pass(log, file_).outcome, LogPassOutcome::failed);  // not there yet
  EXPECT_FALSE(log.path);

  append(line("2025/12/12 10:00:00", "Generating level 1 area \"A\" with seed 1") + "\n");
  LogPass pass = read_log_pass(log, file_);
  EXPECT_EQ(pass.outcome, LogPassOutcome::read);
  EXPECT_TRUE(pass.recognised);
  EXPECT_EQ(log.path, file_);
  EXPECT_EQ(log.position, fs::file_size(file_));

  pass = read_log_pass(log, file_);
  EXPECT_EQ(pass.outcome, LogPassOutcome::read);
  EXPECT_FALSE(pass.recognised);

  append(line("2025/12/12 10:00:01", "[SCENE] Set Source [Clearfell]"));
  // The line has no line feed yet, so it waits; the next pass reads just "\n" and completes it.
  EXPECT_FALSE(read_log_pass(log, file_).recognised);
  EXPECT_FALSE(log.sessions[0].zones[0].name);
  append("\n");
  EXPECT_TRUE(read_log_pass(log, file_).recognised);
  EXPECT_EQ(log.sessions[0].zones[0].name, "Clearfell");

  // Emptied: everything learnt is dropped and reading starts again at 0.
  log.looked = true;
  fs::resize_file(file_, 0);
  pass = read_log_pass(log, file_);
  EXPECT_EQ(pass.outcome, LogPassOutcome::read);
  EXPECT_TRUE(log.sessions.empty());
  EXPECT_EQ(log.position, 0u);
  EXPECT_TRUE(log.looked);

  // Another file replaces the state.
  fs::path other = dir_ / "LatestClient.txt";
  {
    std::ofstream out(other, std::ios::binary);
    out << line("2025/12/12 11:00:00", "Generating level 7 area \"B\" with seed 1") << "\n";
  }
  // Fills the emptied file again, so that the log holds zone "A" before the switch and the check
  // for "B" alone means something.
  append(line("2025/12/12 10:00:00", "Generating level 1 area \"A\" with seed 1") + "\n");
  read_log_pass(log, file_);
  read_log_pass(log, other);
  ASSERT_EQ(log.sessions.size(), 1u);
  EXPECT_EQ(log.sessions[0].zones[0].id, "B");
  EXPECT_EQ(log.path, other);

  // A folder in place of the file fails and keeps what was read.
  fs::remove(other);
  fs::create_directory(other);
  GameLog kept = log;
  EXPECT_EQ(read_log_pass(log, other).outcome, LogPassOutcome::failed);
  EXPECT_EQ(log, kept);
}

// Reading starts at size - kLogTailBytes. The filler is 20 bytes shorter than that and a line feed
// follows, so the "A" line begins 19 bytes before the start: exactly its clock is cut off, and the
// part that is read still holds the complete message.
TEST_F(LogFile, ALargeFileIsReadFromItsLastSixteenMebibytes) {
  const std::uint64_t size = 20u * 1024 * 1024;
  std::string zone_b = line("2025/12/12 11:00:00", "Generating level 2 area \"B\" with seed 2") + "\n";
  {
    std::ofstream out(file_, std::ios::binary);
    // A zone line that straddles the 4 MiB start: its tail is a partial line.
    std::string filler(size - kLogTailBytes - 20, 'x');
    out << filler << "\n";
    out << line("2025/12/12 10:00:00", "Generating level 1 area \"A\" with seed 1") << "\n";
    // Pads with what is left after the bytes written so far and zone_b, so that the file has
    // exactly `size` bytes.
    std::string rest(size - static_cast<std::uint64_t>(out.tellp()) - zone_b.size(), 'y');
    for (std::size_t i = 100; i < rest.size(); i += 100) rest[i] = '\n';
    // Ends the padding with a line feed; otherwise zone_b would continue a line of 'y' and lose
    // its clock at the start.
    rest.back() = '\n';
    out << rest << zone_b;
  }
  ASSERT_EQ(fs::file_size(file_), size);
  GameLog log;
  LogPass pass = read_log_pass(log, file_);
  EXPECT_TRUE(pass.recognised);
  EXPECT_EQ(log.position, size);
  ASSERT_EQ(log.sessions.size(), 1u);
  ASSERT_EQ(log.sessions[0].zones.size(), 1u);  // the cut "A" line is ignored
  EXPECT_EQ(log.sessions[0].zones[0].id, "B");
}

// The ids of the zones the log holds, oldest first.
std::vector<std::string> zone_ids(const GameLog& log) {
  std::vector<std::string> ids;
  for (const GameSession& session : log.sessions) {
    for (const ZoneEntry& zone : session.zones) ids.push_back(zone.id);
  }
  return ids;
}

std::string zone_line(const std::string& when, const std::string& id) {
  return line(when, "Generating level 1 area \"" + id + "\" with seed 1") + "\n";
}

// Lines of no known form, `bytes` of them in all.
std::string filler_lines(std::uint64_t bytes) {
  std::string text(bytes, 'x');
  for (std::size_t i = 99; i < text.size(); i += 100) text[i] = '\n';
  text.back() = '\n';
  return text;
}

// The new text is kLogTailBytes plus two zone lines, more than one pass takes. The pass then
// starts over from the tail: "A" is forgotten although it had been read, "B" is skipped, and "C"
// remains.
TEST_F(LogFile, AFileGrownByMoreThanOnePassReadsIsReadFromItsTailAsANewFile) {
  append(zone_line("2025/12/12 10:00:00", "A"));
  GameLog log;
  read_log_pass(log, file_);
  ASSERT_EQ(zone_ids(log), std::vector<std::string>{"A"});

  // "B" lies before the last kLogTailBytes of what came since.
  append(zone_line("2025/12/12 10:01:00", "B") + filler_lines(kLogTailBytes) + zone_line("2025/12/12 10:02:00", "C"));
  LogPass pass = read_log_pass(log, file_);
  EXPECT_EQ(pass.outcome, LogPassOutcome::read);
  EXPECT_TRUE(pass.recognised);
  EXPECT_EQ(log.position, fs::file_size(file_));
  EXPECT_EQ(zone_ids(log), std::vector<std::string>{"C"});

  // Growing by exactly what one pass reads is read on as before.
  const std::string d = zone_line("2025/12/12 10:03:00", "D");
  // The filler is shortened by the length of `d`, so the growth is exactly kLogTailBytes. That is
  // still within the limit, so "C" is kept and "D" is added.
  append(filler_lines(kLogTailBytes - d.size()) + d);
  read_log_pass(log, file_);
  EXPECT_EQ(log.position, fs::file_size(file_));
  EXPECT_EQ(zone_ids(log), (std::vector<std::string>{"C", "D"}));
}

// The new file is larger than the old one, so by size alone it would look like growth. Reading on
// from the old position would start inside the filler, miss "B" and keep "A".
TEST_F(LogFile, AnotherFileGivenTheNameIsReadFromItsStartWhateverItsSize) {
  append(zone_line("2025/12/12 10:00:00", "A") + filler_lines(300));
  GameLog log;
  read_log_pass(log, file_);
  ASSERT_EQ(zone_ids(log), std::vector<std::string>{"A"});

  // The game's new log takes the name at once: made beside it, then moved
  // over it, so that the old file still exists while the new one is made.
  const fs::path next = dir_ / "Client.txt.next";
  {
    std::ofstream out(next, std::ios::binary);
    out << zone_line("2025/12/12 11:00:00", "B") << filler_lines(600) << zone_line("2025/12/12 11:01:00", "C");
  }
  fs::rename(next, file_);
  LogPass pass = read_log_pass(log, file_);
  EXPECT_TRUE(pass.recognised);
  EXPECT_EQ(log.position, fs::file_size(file_));
  EXPECT_EQ(zone_ids(log), (std::vector<std::string>{"B", "C"}));
}

// Each append adds little more than half of kLogTailBytes, so no pass meets the rule for files
// that grew too much, and the line can only build up in `pending`. The second append takes it past
// the limit. What follows must be dropped too, up to the line feed, after which "Y" is read
// normally.
TEST_F(LogFile, ALineLongerThanOnePassReadsIsDroppedWhole) {
  GameLog log;
  // A zone line that never ends in time: its text would still read as a
  // zone entered when it was kept whole.
  append(line("2025/12/12 10:00:00", "Generating level 1 area \"X\" with seed ") + std::string(kLogTailBytes / 2, '1'));
  read_log_pass(log, file_);
  EXPECT_LE(log.pending.size(), kLogTailBytes);
  append(std::string(kLogTailBytes / 2 + 10, '1'));
  read_log_pass(log, file_);
  EXPECT_LE(log.pending.size(), kLogTailBytes);
  append(std::string(kLogTailBytes / 2, '1'));
  read_log_pass(log, file_);
  EXPECT_LE(log.pending.size(), kLogTailBytes);
  append("1\n" + zone_line("2025/12/12 10:05:00", "Y"));
  EXPECT_TRUE(read_log_pass(log, file_).recognised);
  EXPECT_EQ(zone_ids(log), std::vector<std::string>{"Y"});
  EXPECT_TRUE(log.pending.empty());
}

// The comparison ignores case. "town" must end the id, so "town_G1" and "G1_townhall" fail, while
// "hideout" may stand anywhere, as in "MyHideOut_2".
TEST(Towns, LowerCaseIdsEndingInTownOrHoldingHideout) {
  struct Case {
    const char* id;
    bool town;
  } cases[] = {
      {"G1_town", true},  {"G2_Town", true},      {"HideoutFelled", true}, {"MyHideOut_2", true},
      {"town_G1", false}, {"G1_townhall", false}, {"G1_1", false},         {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_town(c.id), c.town) << c.id;
}

// Time, kind and level are fixed, because the tests below look at names alone.
CharacterEvent named(std::string name) { return CharacterEvent{std::move(name), 0, kLevelUpEvent, 2}; }

GameSession with_events(std::vector<std::string> names) {
  GameSession session;
  for (auto& name : names) session.events.push_back(named(std::move(name)));
  return session;
}

// "A" appears in three events but in two sessions, so it counts 2. The size is checked before the
// lookups, because operator[] would add a missing name.
TEST(LogNames, CountSessionsNotEvents) {
  std::vector<GameSession> sessions{with_events({"A", "A", "B"}), with_events({"A"}), with_events({})};
  LogNameCounts counts = count_log_names(sessions);
  EXPECT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts["A"], 2u);
  EXPECT_EQ(counts["B"], 1u);
}

// A name scores its events in the session plus its session count. In the fourth case "B" has 2 + 1
// and "A" has 1 + 2, both 3, and "A" wins with more sessions. A name without a count adds 0, so in
// the last case "B" has 1 against 2 for "A".
TEST(LogNames, PickTheMostSeenNameThenTheMostSessionsThenTheFirst) {
  struct Case {
    const char* what;
    std::vector<std::string> events;
    std::vector<std::pair<std::string, std::uint64_t>> counts;
    std::optional<std::string> picked;
  } cases[] = {
      {"no events", {}, {}, std::nullopt},
      {"tie goes to the first seen", {"B", "A"}, {{"A", 1}, {"B", 1}}, "B"},
      {"more events plus sessions", {"B", "A", "A"}, {{"A", 1}, {"B", 1}}, "A"},
      {"sessions break a tie of the sum", {"B", "B", "A"}, {{"A", 2}, {"B", 1}}, "A"},
      {"a name missing from the counts", {"B", "A"}, {{"A", 1}}, "A"},
  };
  for (const auto& c : cases) {
    GameSession session = with_events(c.events);
    LogNameCounts counts;
    for (const auto& [name, count] : c.counts) counts[name] = count;
    EXPECT_EQ(pick_log_name(session, counts), c.picked) << c.what;
  }
}

}  // namespace
}  // namespace brindlet
