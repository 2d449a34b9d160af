// The Settings tab's "Start with the game" commands.
#pragma once

#include "commands.h"

namespace brindlet {

// {on: bool}: writes or removes the autostart entry of this program;
// null, or the failure text.
CommandAnswer start_with_game_command(CommandHost& host, const CommandCall& call);

// Whether the autostart entry is in force: true or false.
CommandAnswer starts_with_game_command(CommandHost& host, const CommandCall& call);

}  // namespace brindlet
