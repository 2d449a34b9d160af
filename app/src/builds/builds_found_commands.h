// Adding builds: those found on this PC (the game's build-planner files and
// the Path of Building exports, listed afresh by every call), a build made
// of the player's own setup, and a pasted build code or a link to one.
// Every build added goes through add_build and becomes the active one.
#pragma once

#include <span>
#include <vector>

#include "builds/builds.h"
#include "shell/commands.h"

namespace brindlet {

// The builds of the game's planner folder ("BuildPlanner" of the game's
// documents folder): its ".build" files made into builds by stage_label;
// none without the folder.
std::vector<Build> find_game_builds();

// `builds_found`: {"game", "planner"}, the rows of both folders with
// whether each build is followed already; never fails.
CommandAnswer builds_found_command(CommandHost& host, const CommandCall& call);
// `builds_add` {from, key}: adds the game build or Path of Building file of
// that key, or a build named `key` of the current setup ("setup").
CommandAnswer builds_add_command(CommandHost& host, const CommandCall& call);
// `builds_add_code` {text}: the pasted code, or the code behind a pasted
// link, decoded and added.
CommandAnswer builds_add_code_command(CommandHost& host, const CommandCall& call);
// `builds_site`: opens the builds page of a build-guide site in the browser.
CommandAnswer builds_site_command(CommandHost& host, const CommandCall& call);

// This subsystem's span of the command table for adding builds.
std::span<const CommandEntry> builds_found_commands();

}  // namespace brindlet
