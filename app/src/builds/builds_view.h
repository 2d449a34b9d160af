// What the Builds tab draws: the list of builds, and the build in use with
// its stages and one cell per wanted piece of the current stage; and the
// market search made for one of those pieces.
#pragma once

#include <span>
#include <string>

#include "shell/commands.h"
#include "shell/shared.h"

namespace brindlet {

// The view's JSON: {"unread", "full", "all", "build"}. The store is read
// under its lock; the fits are worked out afterwards, with the mod pool
// when one is loaded.
std::string builds_view_json(Shared& shared);

// `builds_view`: the view, computed afresh; changes nothing.
CommandAnswer builds_view_command(CommandHost& host, const CommandCall& call);

// `builds_market` {id, slot}: the market search for the first piece of the
// slot in the build's current stage. Fails with "This build isn't here
// anymore." when there is no such piece, and with "The trade site's mod
// list isn't here yet. Try again in a moment." while the mod data loads or
// the trade site's stat list is missing. Starts no load; stores nothing.
CommandAnswer builds_market_command(CommandHost& host, const CommandCall& call);

// This subsystem's span of the command table for the views.
std::span<const CommandEntry> builds_view_commands();

}  // namespace brindlet
