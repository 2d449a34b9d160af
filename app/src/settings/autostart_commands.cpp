/*
 * Switches starting with the game on or off and tells whether it is on. Both commands pass the
 * same identifier to the platform's autostart functions, so the query asks about the entry that
 * the switch sets.
 */
#include "settings/autostart_commands.h"

#include <array>

#include "platform/autostart.h"
#include "shell/version.h"

namespace brindlet {

CommandAnswer start_with_game_command(CommandHost& host, const CommandCall& call) {
  auto on = command_arg<bool>(call, "on");
  if (!on) return CommandAnswer::error(on.error());
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  // A failure here reaches the page as the command's error; success carries no value and answers
  // null.
  Result<void> done = set_autostart(kAppIdentifier, (*shared)->settings.settings_path, *on, autostart_system());
  return done ? CommandAnswer::null() : CommandAnswer::error(done.error());
}

CommandAnswer starts_with_game_command(CommandHost&, const CommandCall&) {
  // The bare words are valid JSON as they stand, so they need no conversion.
  return CommandAnswer::json(autostart_enabled(kAppIdentifier, autostart_system().env) ? "true" : "false");
}

std::span<const CommandEntry> autostart_commands() {
  static constexpr std::array kEntries{
      CommandEntry{{"start_with_game", CommandKind::async}, start_with_game_command},
      CommandEntry{{"starts_with_game", CommandKind::async}, starts_with_game_command},
  };
  return kEntries;
}

}  // namespace brindlet
