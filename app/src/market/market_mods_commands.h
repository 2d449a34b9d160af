// The Market tab's mod picker: the trade site's whole stat list.
#pragma once

#include <span>

#include "shell/commands.h"

namespace brindlet {

// `market_mods`: null while the static data is not there (the worker is
// then asked for it, at most once in 30 s), else every entry of the list as
// {"id", "also", "text", "kind"} in the list's order.
CommandAnswer market_mods_command(CommandHost& host, const CommandCall& call);

// This subsystem's span of the command table for the mod picker.
std::span<const CommandEntry> market_mods_commands();

}  // namespace brindlet
