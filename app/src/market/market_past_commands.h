// The Market tab's saved and recent searches: listing them, keeping and
// un-keeping a search, naming a saved one.
//
// A change and the write of market-searches.json happen under the store's
// lock, changed or not; the write's outcome only shows in the store's
// `unsaved` flag. After the lock is let go, "market-past" goes to the main
// window.
#pragma once

#include <span>

#include "shell/commands.h"

namespace brindlet {

// `market_past`: both lists, with `unsaved` and `full`.
CommandAnswer market_past_command(CommandHost& host, const CommandCall& call);
// `market_save` {search, on}: keeps (on) or un-keeps the search.
CommandAnswer market_save_command(CommandHost& host, const CommandCall& call);
// `market_rename` {entry, name}: names the saved entry of that id.
CommandAnswer market_rename_command(CommandHost& host, const CommandCall& call);

// This subsystem's span of the command table for the searches lists.
std::span<const CommandEntry> market_past_commands();

}  // namespace brindlet
