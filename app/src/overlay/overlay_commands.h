// The overlay page's commands.
#pragma once

#include <span>

#include "shell/commands.h"

namespace brindlet {

// overlay_view: the current view, as the "overlay" event carries it; the
// page asks once when it loads. Nothing is stored.
CommandAnswer overlay_view_command(CommandHost& host, const CommandCall& call);

// The overlay commands: this subsystem's span of the command table.
std::span<const CommandEntry> overlay_commands();

}  // namespace brindlet
