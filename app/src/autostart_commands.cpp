/*
 * Answers the two commands behind one switch: the first writes or removes the program's autostart
 * entry, the second asks the platform at each call, so no copy of the switch is kept here that
 * could disagree with it.
 */
#include "autostart_commands.h"

#include "platform/autostart.h"
#include "version.h"

namespace brindlet {

CommandAnswer start_with_game_command(CommandHost& host, const CommandCall& call) {
  auto on = command_arg<bool>(call, "on");
  if (!on) return CommandAnswer::error(on.error());
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  Result<void> done = set_autostart(kAppIdentifier, (*shared)->settings_path, *on, autostart_system());
  return done ? CommandAnswer::null() : CommandAnswer::error(done.error());
}

CommandAnswer starts_with_game_command(CommandHost&, const CommandCall&) {
  return CommandAnswer::json(autostart_enabled(kAppIdentifier, autostart_system().env) ? "true" : "false");
}

}  // namespace brindlet
