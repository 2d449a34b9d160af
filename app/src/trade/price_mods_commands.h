// The price card's finder: the mods view of a check, the stats found by
// typed words, and the player's "Try again" of the mod pool's load.
#pragma once

#include <span>

#include "shell/commands.h"

namespace brindlet {

// `price_mods` {id}: the check's mods view; it starts no load.
CommandAnswer price_mods_command(CommandHost& host, const CommandCall& call);
// `price_stats` {text}: null before the stat list is there, else at most 30
// stats whose text holds every typed word.
CommandAnswer price_stats_command(CommandHost& host, const CommandCall& call);
// `price_mods_again`: starts a forced load of the mod pool and answers null
// at once; "mods" tells when it ends.
CommandAnswer price_mods_again_command(CommandHost& host, const CommandCall& call);

// This subsystem's span of the command table for the finder.
std::span<const CommandEntry> price_mods_commands();

}  // namespace brindlet
