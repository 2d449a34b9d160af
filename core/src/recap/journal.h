// The journal of one play session of the game's log: the zone instances with
// the active time spent in each and the player's deaths there, the towns, the
// zone the player is in, the time each level took and the session's totals;
// and the experience progress of a run.
//
// Everything here is pure: it works on copies or borrowed views of the log
// state and keeps nothing between calls. Times are whole seconds on the log's
// clock (see recap/log_lines.h); the view time given by a caller is on the
// same clock and may be any value, so every sum and difference saturates at
// the ends of the signed 64-bit range instead of wrapping.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_record.h"
#include "recap/log_lines.h"
#include "recap/runs.h"

namespace brindlet {

// One zone instance of a session; repeated visits to it are one record.
struct ZoneVisit {
  std::string id;
  std::optional<std::string> name;
  std::uint32_t level = 0;   // area level of the first visit
  std::int64_t seconds = 0;  // active seconds, AFK time left out
  std::uint64_t deaths = 0;
  bool town = false;
  bool now = false;  // the player is in it at the view time
  // Experience earned in it; filled by the progress view from the run.
  std::optional<double> exp;
  std::uint64_t seed = 0;  // for telling instances apart; never written

  bool operator==(const ZoneVisit&) const = default;
};

// The active time between the previous level-up (or the session's start)
// and reaching `level`.
struct LevelStep {
  std::uint32_t level = 0;
  std::int64_t seconds = 0;

  bool operator==(const LevelStep&) const = default;
};

struct PlayedRun {
  std::int64_t start = 0;         // the session's start
  std::int64_t seconds = 0;       // over all zones, towns included
  std::int64_t town = 0;          // over the towns
  std::uint64_t deaths = 0;       // of the player's character, anywhere in the session
  std::vector<ZoneVisit> zones;   // most recently visited first
  std::vector<LevelStep> levels;  // in the order they were reached

  bool operator==(const PlayedRun&) const = default;
};

// The experience progress of a run.
struct Earned {
  std::uint32_t level = 0;
  double share = 0.0;
  std::uint32_t from_level = 0;
  double from_share = 0.0;
  double earned = 0.0;
  std::optional<double> an_hour;     // experience an hour, once there is some
  std::optional<std::int64_t> next;  // seconds to the next level at that pace

  bool operator==(const Earned&) const = default;
};

// A deep copy of the sessions, the running AFK period charged to the last
// session's open zone up to `view_time`. The live state is not changed.
std::vector<GameSession> snapshot_log(const GameLog& log, std::int64_t view_time);

// The journal of one session. `counts` (count_log_names over every session)
// picks the player's character; without one no deaths are counted and there
// are no level steps. A zone still open counts up to `view_time`.
PlayedRun build_journal(const GameSession& session, std::int64_t view_time, const LogNameCounts& counts);

// Where the run stands and how fast it goes.
Earned level_progress(const Run& run);

template <>
struct JsonFields<ZoneVisit> {
  static constexpr std::string_view name = "ZoneVisit";
  static constexpr auto fields = std::make_tuple(
      json_field("id", &ZoneVisit::id), json_field("name", &ZoneVisit::name), json_field("level", &ZoneVisit::level),
      json_field("seconds", &ZoneVisit::seconds), json_field("deaths", &ZoneVisit::deaths),
      json_field("town", &ZoneVisit::town), json_field("now", &ZoneVisit::now), json_field("exp", &ZoneVisit::exp));
};

template <>
struct JsonFields<LevelStep> {
  static constexpr std::string_view name = "LevelStep";
  static constexpr auto fields =
      std::make_tuple(json_field("level", &LevelStep::level), json_field("seconds", &LevelStep::seconds));
};

template <>
struct JsonFields<PlayedRun> {
  static constexpr std::string_view name = "PlayedRun";
  static constexpr auto fields =
      std::make_tuple(json_field("start", &PlayedRun::start), json_field("seconds", &PlayedRun::seconds),
                      json_field("town", &PlayedRun::town), json_field("deaths", &PlayedRun::deaths),
                      json_field("zones", &PlayedRun::zones), json_field("levels", &PlayedRun::levels));
};

template <>
struct JsonFields<Earned> {
  static constexpr std::string_view name = "Earned";
  static constexpr auto fields =
      std::make_tuple(json_field("level", &Earned::level), json_field("share", &Earned::share),
                      json_field("from_level", &Earned::from_level), json_field("from_share", &Earned::from_share),
                      json_field("earned", &Earned::earned), json_field("an_hour", &Earned::an_hour),
                      json_field("next", &Earned::next));
};

}  // namespace brindlet
