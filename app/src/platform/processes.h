// Processes: listing the running ones, finding and starting this program.
#pragma once

#include "base/result.h"
#include "platform/environment.h"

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

// How a program run to its end ended.
struct ProgramEnd {
  int status = 0;       // its exit status; meaningful only when it exited
  bool exited = false;  // false when a signal ended it
  std::string output;   // the start of its standard output, when asked for
};

// What run_and_wait does with the program's standard output.
enum class ProgramOutput { inherited, read };

// Runs the program with the arguments (argv[0] is the program path), without
// a shell, and waits for it to end: for a short question to the system (the
// package database) or an installer that may wait on the player. Its
// standard input and error are this process's; its standard output is too,
// or is read into `output` (the first 64 KiB kept, the rest read and
// dropped, so the program never stalls on a full pipe). The environment is
// the one launch_detached gives. Fails with the system's description of the
// error when the program could not be executed.
Result<ProgramEnd> run_and_wait(const std::filesystem::path& program, const std::vector<std::string>& args,
                                ProgramOutput output = ProgramOutput::inherited);

// Whole seconds since 1970-01-01 00:00 UTC by the wall clock (negative before).
std::int64_t unix_seconds_now();

}  // namespace brindlet
