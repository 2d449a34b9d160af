// Making a build the active one: what is in place now (the triggers and
// both saved-search lists) is kept with the build that was active, and the
// new build's kept setup is put in place. builds.json is written before the
// settings are touched, and put back when the new setup cannot be.
#pragma once

#include <cstdint>
#include <span>

#include "base/result.h"
#include "shell/commands.h"
#include "shell/shared.h"

namespace brindlet {

// The whole switch, under build_switch_lock, then the builds store's lock,
// then settings_write_lock; the events go out after every lock is let go.
// Used by `builds_switch` and by every way of adding a build.
Result<void> apply_build(Shared& shared, ShellServices& shell, EventSender& events, std::uint64_t id);

// `builds_switch` {id}: apply_build, answering null or its failure text.
CommandAnswer builds_switch_command(CommandHost& host, const CommandCall& call);

// This subsystem's span of the command table for switching builds.
std::span<const CommandEntry> build_switch_commands();

}  // namespace brindlet
