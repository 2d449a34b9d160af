/*
 * Builds the progress view from the shared log and run store and answers it as JSON. Arguments are
 * checked before the shared state is fetched.
 */
#include "recap/log_view_commands.h"

#include <array>

namespace brindlet {

LogView progress_view(Shared& shared, std::int64_t now, std::optional<std::int64_t> start) {
  // This lock is let go before the log's is taken.
  const bool holds_window =
      shared.helper.game_window.with([](const std::optional<GameWindow>& w) { return w.has_value(); });
  const bool playing = holds_window || shared.helper.minimized.load();
  return shared.recap.log_state.with([&](const GameLog& log) {
    LogView view = view_log(log, playing, now, start);
    // Code that needs both locks must take them in this order, since the reverse could deadlock.
    shared.recap.progress_store.with([&](const RunStore& store) { join_run(view, store.runs); });
    return view;
  });
}

CommandAnswer log_view_command(CommandHost& host, const CommandCall& call) {
  // The result holds an optional: the test below catches a bad argument, while a null start passes
  // it.
  auto start = command_arg<std::optional<std::int64_t>>(call, "start");
  if (!start) return CommandAnswer::error(start.error());
  auto now = command_arg<std::int64_t>(call, "now");
  if (!now) return CommandAnswer::error(now.error());
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  return CommandAnswer::json(to_json_text(progress_view(**shared, *now, *start)));
}

std::span<const CommandEntry> recap_commands() {
  static constexpr std::array kEntries{
      CommandEntry{{"log_view", CommandKind::async}, log_view_command},
  };
  return kEntries;
}

}  // namespace brindlet
