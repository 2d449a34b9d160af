// The progress view: the sessions of the game's log with their journals,
// one session's journal in full, and the experience of the run that belongs
// to it. The main window's Progress pane and the overlay's run recap show it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_record.h"
#include "recap/journal.h"
#include "recap/log_lines.h"
#include "recap/runs.h"

namespace brindlet {

// One row of the session list.
struct LogSession {
  std::int64_t start = 0;    // the key the pages pass back to show the session
  std::int64_t seconds = 0;  // towns included
  std::uint64_t deaths = 0;
  std::uint64_t zones = 0;            // zone instances that are not towns
  std::optional<std::uint32_t> from;  // level at the session's start
  std::optional<std::uint32_t> to;    // the last level reached

  bool operator==(const LogSession&) const = default;
};

struct LogView {
  bool looked = false;               // the log reader has finished a pass
  bool found = false;                // the log reader has a log file
  bool playing = false;              // the game is running
  std::vector<LogSession> sessions;  // newest first
  std::optional<PlayedRun> played;   // the chosen session's journal
  std::optional<Earned> earned;      // the progress of that session's run

  bool operator==(const LogView&) const = default;
};

// The view of the log state at the page's time `now`: the session list and
// the journal of the session that began at `start`, the newest when none is
// given. While the game is not running an open zone stops counting at its
// session's last line, and no zone is the current one; while it runs the
// view never goes back before that line. No experience yet: see `join_run`.
LogView view_log(const GameLog& log, bool playing, std::int64_t now, std::optional<std::int64_t> start);

// Gives the shown journal's zones the experience of the run of the same
// session (0 for a zone the run did not earn in; towns matched by id alone,
// other zones by id and instance, or by id and area level for a run zone
// of the earlier form) and the run's progress. Without such a
// run every zone's experience and the progress stay absent.
void join_run(LogView& view, const std::vector<Run>& runs);

template <>
struct JsonFields<LogSession> {
  static constexpr std::string_view name = "LogSession";
  static constexpr auto fields =
      std::make_tuple(json_field("start", &LogSession::start), json_field("seconds", &LogSession::seconds),
                      json_field("deaths", &LogSession::deaths), json_field("zones", &LogSession::zones),
                      json_field("from", &LogSession::from), json_field("to", &LogSession::to));
};

template <>
struct JsonFields<LogView> {
  static constexpr std::string_view name = "LogView";
  static constexpr auto fields =
      std::make_tuple(json_field("looked", &LogView::looked), json_field("found", &LogView::found),
                      json_field("playing", &LogView::playing), json_field("sessions", &LogView::sessions),
                      json_field("played", &LogView::played), json_field("earned", &LogView::earned));
};

}  // namespace brindlet
