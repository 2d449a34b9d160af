// The price window's saved and recent searches: listing them, opening one
// again as a check, naming, keeping and un-keeping.
//
// A change and the write of searches.json happen under the store's lock;
// the write's outcome only shows in the store's `unsaved` flag. After the
// lock is let go, "past" goes to the price window, then the price view.
#pragma once

#include <span>

#include "shell/commands.h"

namespace brindlet {

CommandAnswer price_past_command(CommandHost& host, const CommandCall& call);
CommandAnswer price_recall_command(CommandHost& host, const CommandCall& call);
CommandAnswer price_rename_command(CommandHost& host, const CommandCall& call);
CommandAnswer price_keep_command(CommandHost& host, const CommandCall& call);
CommandAnswer price_save_command(CommandHost& host, const CommandCall& call);

// This subsystem's span of the command table for the searches lists.
std::span<const CommandEntry> price_past_commands();

}  // namespace brindlet
