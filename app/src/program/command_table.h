// The program's command table: every subsystem's span of commands, joined,
// and the dispatcher that finds a call's command and runs it.
#pragma once

#include <span>

#include "shell/commands.h"

namespace brindlet {

// The registered commands, in table order.
std::span<const CommandInfo> registered_commands();

// Hands the call to its command: a synchronous one runs at once, the others
// on the task pool. False when no command has that name; the call is then
// not answered here and the bridge answers it with `command_not_found_text`.
bool dispatch_command(CommandHost& host, CommandCall call);

}  // namespace brindlet
