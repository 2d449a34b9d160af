// The Market tab's search commands: starting a search, asking for the next
// listings of the current one, and the market view as the tab reads it on
// opening.
//
// The two that start work change the market state under its lock, post the
// new view after the lock is let go, then wake the "price" worker with a
// market job for the new generation; the worker serves only the newest.
#pragma once

#include <span>

#include "shell/commands.h"

namespace brindlet {

CommandAnswer market_search_command(CommandHost& host, const CommandCall& call);
CommandAnswer market_more_command(CommandHost& host, const CommandCall& call);
// The view as a value with every object's members by name: the event's
// text read back, outside the lock.
CommandAnswer market_view_command(CommandHost& host, const CommandCall& call);

// This subsystem's span of the command table for the market search.
std::span<const CommandEntry> market_search_commands();

}  // namespace brindlet
