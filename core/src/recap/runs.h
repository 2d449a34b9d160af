// The run recap: runs of play with the experience earned, the active time
// and the zones, their store progress.json, and the update from one reading
// of the experience bar.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/json_record.h"
#include "recap/log_lines.h"
#include "screen/tick_inputs.h"

namespace brindlet {

// A level and the share of the way to the next one; JSON [level, share].
struct LevelShare {
  std::uint32_t level = 0;
  double share = 0.0;
  bool operator==(const LevelShare&) const = default;
};

// Experience earned in one zone instance (every visit of a town counts as
// the same one); JSON [id, area level, experience, seed]. The seed tells two
// instances of one area apart, so that each journal row shows only its own.
// Rows written before instances were told apart have no seed, JSON [id,
// area level, experience]: such a row holds all the instances of the area at
// that level, and it still does.
struct RunZone {
  std::string id;
  std::optional<std::uint64_t> seed;  // none in a row of the earlier form
  double exp = 0.0;
  std::uint64_t level = 0;  // the area level
  bool operator==(const RunZone&) const = default;
};

// Doubles compare as doubles: a run holding a NaN never equals another.
struct Run {
  std::int64_t start = 0;  // the game session's start on the log's clock
  std::string who;
  LevelShare from;
  LevelShare now;
  double earned = 0.0;
  double seconds = 0.0;  // active play time
  std::vector<RunZone> zones;
  bool operator==(const Run&) const = default;
};

inline constexpr std::size_t kMaxRuns = 20;

// The runs block of the shared state.
struct RunStore {
  std::vector<Run> runs;
  std::vector<Run> stored;  // as last written or read
  // progress.json; none when the file could not be read at start, so that
  // it is never overwritten.
  std::optional<std::filesystem::path> path;
  std::optional<Instant> last_update;  // the previous accepted bar reading
  std::optional<Instant> jump_since;   // a large change waiting to be confirmed
};

// Reads progress.json: the runs with the path; no runs with the path when
// the file is missing; no runs and no path when it cannot be read or is not
// a run list.
RunStore load_run_store(const std::filesystem::path& path);

// The compact text of progress.json.
std::string progress_text(const std::vector<Run>& runs);

// Writes the runs to progress.json (through "progress.json.new") when they
// differ from `stored` and the store has a path; a success makes them the
// stored list. Failures are silent: the next call tries again.
void save_progress(RunStore& store);

// What the game log gives one bar reading: the character, its level and
// where it is.
struct RunPlace {
  std::string who;
  std::uint32_t level = 0;
  std::int64_t session_start = 0;
  std::string area_id;
  std::uint64_t area_seed = 0;  // the instance's seed
  std::uint64_t area_level = 0;
  bool operator==(const RunPlace&) const = default;
};

// The place from the log, or none when there is no session, the latest
// session's last zone is left (or there is none), no name can be picked or
// the character has no level-up.
std::optional<RunPlace> run_place(const std::vector<GameSession>& sessions);

// The latest session's last zone is still open.
bool in_open_zone(const std::vector<GameSession>& sessions);

// A change of level, or of more than this share, waits to be confirmed.
inline constexpr double kJumpShare = 0.1;
inline constexpr std::chrono::seconds kJumpConfirm{3};
// Time between readings counts only up to this gap and below this idle time.
inline constexpr std::chrono::seconds kMaxReadingGap{10};
inline constexpr std::uint64_t kMaxCountedIdleSeconds = 29;

// Adds one accepted bar reading `share` at `now` to the runs.
void update_runs(RunStore& store, const RunPlace& place, double share, Instant now, std::uint64_t idle_seconds);

template <>
struct JsonCodec<LevelShare> {
  static Result<LevelShare> read(const Json& v);
  static void write(JsonWriter& w, const LevelShare& v);
};

template <>
struct JsonCodec<RunZone> {
  static Result<RunZone> read(const Json& v);
  static void write(JsonWriter& w, const RunZone& v);
};

template <>
struct JsonFields<Run> {
  static constexpr std::string_view name = "Run";
  static constexpr bool exact_array = true;
  static constexpr auto fields = std::make_tuple(
      json_required("start", &Run::start), json_required("who", &Run::who), json_required("from", &Run::from),
      json_required("now", &Run::now), json_required("earned", &Run::earned), json_required("seconds", &Run::seconds),
      json_required("zones", &Run::zones));
};

}  // namespace brindlet
