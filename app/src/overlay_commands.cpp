/*
 * Turns the shared state behind a command call into the overlay view as JSON, or passes on the
 * lookup's error.
 */
#include "overlay_commands.h"

#include "overlay_upkeep.h"

namespace brindlet {

CommandAnswer overlay_view_command(CommandHost& host, const CommandCall& call) {
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  return CommandAnswer::json(write_overlay_view(overlay_view_of(**shared)));
}

}  // namespace brindlet
