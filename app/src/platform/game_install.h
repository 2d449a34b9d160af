// Where the installed game is, and where a running game's program file
// lies.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/paths.h"

namespace brindlet {

// "logs/Client.txt" of the folder when it is a regular file (links
// followed), else "logs/LatestClient.txt" under the same test, else nothing.
std::optional<std::filesystem::path> client_log_path(const std::filesystem::path& folder);

// The log file of an installed game, looked for where the system's game
// stores and launchers install it: the first place with a log file.
std::optional<std::filesystem::path> installed_game_log(const Environment& env);

// The program file of a running process, as the folder to look for the
// game's log in: where the game runs through a compatibility layer, the
// file its own drive path names.
std::optional<std::filesystem::path> game_exe_path(std::uint32_t pid);

}  // namespace brindlet
