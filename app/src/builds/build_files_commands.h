// The game's build-planner folder as the Builds tab manages it: listing the
// builds there and the build files in Downloads, taking files in from
// Downloads or from a file the player picked, renaming a build inside its
// files, sending its files to the trash and opening the folder.
//
// Nothing is held between commands: each lists the folders afresh. Only
// readable build files are ever listed, taken in, rewritten or removed. After
// every change "build-files" goes to the main window, and the page asks for
// the list again.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/commands.h"

namespace brindlet {

// `build_files`: {here, downloads}, the builds of the planner folder and the
// build files of Downloads that the folder does not hold already.
CommandAnswer build_files_command(CommandHost& host, const CommandCall& call);
// `build_files_take` {files}: copies those files of Downloads into the
// planner folder.
CommandAnswer build_files_take_command(CommandHost& host, const CommandCall& call);
// `build_files_add` {name, text}: stores a picked file in the planner folder.
CommandAnswer build_files_add_command(CommandHost& host, const CommandCall& call);
// `build_files_rename` {files, name}: writes the new build name into each of
// the files.
CommandAnswer build_files_rename_command(CommandHost& host, const CommandCall& call);
// `build_files_remove` {files}: moves the files to the trash.
CommandAnswer build_files_remove_command(CommandHost& host, const CommandCall& call);
// `build_files_folder`: opens the planner folder in the file manager.
CommandAnswer build_files_folder_command(CommandHost& host, const CommandCall& call);

// The game's build-planner folder: "BuildPlanner" of the game's documents
// folder; none when that can't be found.
std::optional<std::filesystem::path> game_builds_folder();

// The file name a build file is stored under, without its ".build": no
// characters that Windows refuses in names (the game reads the folder
// under Wine) and none of its reserved device names ("con" becomes "Build").
std::string safe_file_name(std::string_view name);

// This subsystem's span of the command table for the game's build files.
std::span<const CommandEntry> build_files_commands();

}  // namespace brindlet
