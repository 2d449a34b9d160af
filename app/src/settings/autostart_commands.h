// The Settings tab's "Start with the game" commands.
#pragma once

#include <span>

#include "shell/commands.h"

namespace brindlet {

// {on: bool}: writes or removes the autostart entry of this program;
// null, or the failure text.
CommandAnswer start_with_game_command(CommandHost& host, const CommandCall& call);

// Whether the autostart entry is in force: true or false.
CommandAnswer starts_with_game_command(CommandHost& host, const CommandCall& call);

// The start-with-game commands: this subsystem's span of the command table.
std::span<const CommandEntry> autostart_commands();

}  // namespace brindlet
