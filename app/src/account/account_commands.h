// The account commands of the main page. None waits for the worker: each
// copies the published view, sets or takes a flag, or sends the worker one
// request and answers at once (null, whether or not the worker still runs).
#pragma once

#include <span>

#include "shell/commands.h"

namespace brindlet {

// `account_view`: the published view as JSON.
CommandAnswer account_view_command(CommandHost& host, const CommandCall& call);
// `account_asked_for`: whether the account link arrived since the last
// call; the flag is taken, so a second call answers false.
CommandAnswer account_asked_for_command(CommandHost& host, const CommandCall& call);
// `account_sign_in`: asks the worker for a sign-in.
CommandAnswer account_sign_in_command(CommandHost& host, const CommandCall& call);
// `account_stop`: stops a sign-in that waits for the browser; nothing is
// sent, since the waiting worker takes no requests.
CommandAnswer account_stop_command(CommandHost& host, const CommandCall& call);
// `account_sign_out`: asks the worker for the player's own sign-out.
CommandAnswer account_sign_out_command(CommandHost& host, const CommandCall& call);
// `account_sync`: asks the worker for a sync now.
CommandAnswer account_sync_command(CommandHost& host, const CommandCall& call);
// `account_choose` {kinds, on}: switches the listed kinds' sync on or off.
// A faulty argument fails the command and sends nothing.
CommandAnswer account_choose_command(CommandHost& host, const CommandCall& call);

// This subsystem's span of the command table.
std::span<const CommandEntry> account_commands();

}  // namespace brindlet
