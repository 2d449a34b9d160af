// The game's log file read as play sessions: the zones entered with their
// area level, the time spent AFK in each, and the deaths and level-ups of the
// player's characters.
//
// The game appends lines of the form
//   "YYYY/MM/DD HH:MM:SS <ticks> <id> [<level> Client <pid>] <message>"
// and this module knows every message form the program uses. Times are the
// seconds of the log's own clock text, read as if it were UTC; they are only
// compared with each other, never with the computer's clock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/file_calls.h"

namespace brindlet {

struct ZoneEntry {
  std::optional<std::int64_t> left;  // none while the player is still in it
  std::string id;                    // area id of the "Generating level" line
  std::optional<std::string> name;   // first real scene name seen in the zone
  std::uint64_t seed = 0;
  std::int64_t entered = 0;
  std::int64_t afk = 0;  // seconds spent AFK in the zone
  std::uint32_t level = 0;

  bool operator==(const ZoneEntry&) const = default;
};

inline constexpr std::uint32_t kDeathEvent = 0;
inline constexpr std::uint32_t kLevelUpEvent = 1;

struct CharacterEvent {
  std::string name;
  std::int64_t at = 0;
  std::uint32_t kind = kDeathEvent;  // kDeathEvent or kLevelUpEvent
  std::uint32_t level = 0;           // the level reached; 0 for deaths

  bool operator==(const CharacterEvent&) const = default;
};

struct GameSession {
  std::vector<ZoneEntry> zones;        // in order of entry
  std::vector<CharacterEvent> events;  // in log order
  std::int64_t start = 0;              // time of the line that opened it
  std::int64_t last = 0;               // latest time seen in it

  bool operator==(const GameSession&) const = default;
};

inline constexpr std::size_t kMaxSessions = 20;
// The most bytes of the log read in one pass: after a start or a reset only
// this many at the end of the file are read, and a file that grew by more
// between two passes is read again from this many before its end, as a new
// file is. It also bounds the bytes kept of a line not ended yet: a longer
// line is no line of the game's, and is dropped whole.
inline constexpr std::uint64_t kLogTailBytes = 16u * 1024 * 1024;
// A zone joins the current session when its time lies within this of `last`.
inline constexpr std::int64_t kSessionGap = 3600;

struct GameLog {
  std::optional<std::int64_t> afk_since;      // set while AFK: start of the running period
  std::vector<GameSession> sessions;          // oldest first, at most kMaxSessions
  std::string pending;                        // bytes after the last complete line
  std::optional<std::filesystem::path> path;  // the log file this describes
  FileIdentity file;                          // the file `path` named when it was read
  std::uint64_t position = 0;                 // bytes of `path` read so far
  bool looked = false;                        // the first pass has finished
  // The bytes up to the next line feed end a line over kLogTailBytes, whose
  // start was dropped: they are dropped too.
  bool skipping = false;

  // The open zone: the last zone of the current session while not left.
  ZoneEntry* open_zone();

  bool operator==(const GameLog&) const = default;
};

// True when the line begins with a clock text "YYYY/MM/DD HH:MM:SS" (digits,
// separators) and byte 19, when there is one, begins a UTF-8 character.
bool has_clock_prefix(std::string_view line);

// Seconds since 1970-01-01 of the line's clock prefix (checked by the
// caller), by the proleptic Gregorian calendar, without time zone.
std::int64_t log_time(std::string_view line);

// Ends the running AFK period, charging it to the open zone.
void end_afk(GameLog& log, std::int64_t at);
// Charges AFK time and ends it, then closes the open zone at `at`.
void close_open_zone(GameLog& log, std::int64_t at);
// Closes the open zone (AFK goes on in the new one), picks or opens the
// session and appends the zone.
void enter_zone(GameLog& log, std::int64_t t, std::string id, std::uint32_t level, std::uint64_t seed);

struct LevelLine {
  std::string name;
  std::uint32_t kind = kDeathEvent;
  std::uint32_t level = 0;

  bool operator==(const LevelLine&) const = default;
};

// `death` unchanged when there is one; else the level-up that the player
// message (after ": ") tells, or nothing.
std::optional<LevelLine> parse_level_line(std::string_view message, std::optional<LevelLine> death);

// Applies one complete line (valid UTF-8, no line feed). True when the line
// was recognised.
bool apply_log_line(GameLog& log, std::string_view line);

// Appends bytes read from the file to `pending`, then applies every complete
// line: the bytes up to the last line feed are decoded as UTF-8 (invalid
// sequences become U+FFFD) and split at line feeds, a carriage return before
// a line feed dropped. A line that grows past kLogTailBytes before its line
// feed comes is dropped, never kept whole. True when at least one line was
// recognised.
bool apply_log_bytes(GameLog& log, std::string_view bytes);

enum class LogPassOutcome { none, failed, read };

struct LogPass {
  LogPassOutcome outcome = LogPassOutcome::none;
  bool recognised = false;  // at least one line was recognised
};

// One pass over the candidate log file: resets the state when the file is
// another one (another path, or another file under the same path), shrank,
// or grew by more than kLogTailBytes since the last pass (reading then
// starts at most kLogTailBytes before its end), reads what was added since
// the last pass (never more than the size seen at the start) and applies the
// complete lines. A failure to read leaves `position` and `pending` as they
// were. `looked` is not touched.
LogPass read_log_pass(GameLog& log, const std::optional<std::filesystem::path>& candidate);

// True for towns and hideouts: the lower-cased id ends with "_town" or
// holds "hideout".
bool is_town(std::string_view id);

// Per character name, the number of sessions whose events mention it.
using LogNameCounts = std::unordered_map<std::string_view, std::uint64_t>;

// The names borrow from `sessions`, which must outlive the counts.
LogNameCounts count_log_names(const std::vector<GameSession>& sessions);

// The player's own character among the session's event names: most events
// in the session plus sessions overall, then most sessions, then the one
// seen first. None when the session has no events.
std::optional<std::string> pick_log_name(const GameSession& session, const LogNameCounts& counts);

}  // namespace brindlet
