// Processes: listing the running ones, finding and starting this program.
#pragma once

#include "platform/environment.h"
#include "base/result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindlet {

struct ProcessEntry {
  std::uint32_t pid = 0;
  std::string name;  // executable file name, e.g. "PathOfExile.exe"
};

// All running processes, in the order the system lists them. The name is
// the file name of the program the process was started as (the last part of
// its path, whichever of '/' and '\\' the path is written with), or the
// system's short name for the process when that gives nothing (the system's
// own threads, ended processes not yet collected). Never fails; processes
// that end during the scan are left out.
std::vector<ProcessEntry> list_processes();

// Path of the running program file; nullopt when it cannot be found. When the
// file was replaced while running, the path of the replacement is given if
// one exists there.
std::optional<std::filesystem::path> current_exe_path();

// A variable this program set in its own environment for itself and its
// helper processes only (the web views' processes): programs it launches
// for the player get the player's value back, or none when `players_value`
// is none.
void keep_from_launched_programs(const std::string& name, std::optional<std::string> players_value);

// Starts the program with the arguments (argv[0] is the program path), without
// a shell and without waiting for it. The new process inherits the standard
// input, output and error, runs apart from the caller (in a session of its
// own) and leaves nothing of itself for the caller to collect when it ends.
// Fails with the system's description of the error when the program could
// not be executed. The environment is this process's,
// with the variables of keep_from_launched_programs put back.
Result<void> launch_detached(const std::filesystem::path& program, const std::vector<std::string>& args);

// Whole seconds since 1970-01-01 00:00 UTC by the wall clock (negative before).
std::int64_t unix_seconds_now();

}  // namespace brindlet
