// The Builds tab's edits of one build: its current stage, the slots marked
// done, the items worn, its name, and removing it; and opening its guide.
//
// Every edit goes through change_builds: under the store's lock a copy is
// changed and builds.json written, even when the edit leaves the build as
// it was; "builds" goes to the main window and the price window redraws
// after the lock is let go. Every argument is read before anything changes.
#pragma once

#include <span>

#include "shell/commands.h"

namespace brindlet {

// `builds_stage` {id, stage}: the current stage, at most the last one.
CommandAnswer builds_stage_command(CommandHost& host, const CommandCall& call);
// `builds_mark` {id, slot, on}: marks or unmarks the slot done in the
// current stage; nothing when the current stage is no stage of the build.
CommandAnswer builds_mark_command(CommandHost& host, const CommandCall& call);
// `builds_take_off` {id, slot}: forgets the item worn in the slot.
CommandAnswer builds_take_off_command(CommandHost& host, const CommandCall& call);
// `builds_rename` {id, name}: the name trimmed and cut to 60 characters; a
// name of nothing but white space changes nothing and is not written.
CommandAnswer builds_rename_command(CommandHost& host, const CommandCall& call);
// `builds_remove` {id}: every build of the id goes, and the active id with
// it; an id that names no build is no error.
CommandAnswer builds_remove_command(CommandHost& host, const CommandCall& call);
// `builds_guide` {id}: opens the build's guide link in the browser.
CommandAnswer builds_guide_command(CommandHost& host, const CommandCall& call);

// This subsystem's span of the command table for editing builds.
std::span<const CommandEntry> build_edit_commands();

}  // namespace brindlet
