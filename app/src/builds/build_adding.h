// Adding a build: the one step every way of adding goes through (a build
// found on this PC, the player's own setup, a pasted code or link).
#pragma once

#include "base/result.h"
#include "builds/builds.h"
#include "shell/commands.h"
#include "shell/shared.h"

namespace brindlet {

// Checks the name and the limit of builds, refreshes a build that is
// already followed instead of adding it twice, writes builds.json and makes
// the build active (apply_build).
Result<void> add_build(Shared& shared, ShellServices& shell, EventSender& events, Build build);

}  // namespace brindlet
