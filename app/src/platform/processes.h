// Processes on Linux: listing the running ones, finding and starting this
// program.
#pragma once

#include "platform/environment.h"
#include "base/mutex.h"
#include "base/result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brindlet {

struct ProcessEntry {
  std::uint32_t pid = 0;
  std::string name;  // executable file name, e.g. "PathOfExile.exe" for a Wine process
};

// All running processes, in the order /proc lists them. The name is the last
// path component of argv[0] (split at '/' and at '\\', since Wine shows
// Windows paths there), or the kernel's short name when that gives nothing
// (kernel threads, zombies). Never fails; processes that end during the scan
// are left out.
std::vector<ProcessEntry> list_processes();

// Lists processes as list_processes does, remembering each one's name with
// the inode number of its folder and its short name: a process seen before
// costs one read of its comm file, and the command line is read again only
// when the pid now belongs to another process, the short name changed (after
// an exec or a rename), or the process had none (all but kernel threads).
// Safe to use from several threads.
class ProcessScanner {
 public:
  // `proc_root` is where the process folders are (/proc but in tests).
  explicit ProcessScanner(std::filesystem::path proc_root = "/proc");

  std::vector<ProcessEntry> scan();

 private:
  struct Known {
    std::uint64_t inode = 0;  // of the process's folder
    std::string short_name;
    std::string name;
    bool settled = false;    // the name cannot change without a new short name
    std::uint64_t seen = 0;  // number of the scan that last met it
  };

  std::filesystem::path proc_root_;
  Mutex lock_;
  std::unordered_map<std::uint32_t, Known> known_ GUARDED_BY(lock_);
  std::uint64_t scans_ GUARDED_BY(lock_) = 0;
};

// The executable name held in the contents of /proc/<pid>/cmdline: argv[0]
// up to its first NUL, without the folders in front. Empty when there is none.
std::string program_name_from_cmdline(std::string_view cmdline);

// Path of the running program file; nullopt when it cannot be found. When the
// file was replaced while running (the link reads "<path> (deleted)"), the
// path of the replacement is given if one exists there.
std::optional<std::filesystem::path> current_exe_path();

// A variable this program set in its own environment for itself and its
// helper processes only (the web views' processes): programs it launches
// for the player get the player's value back, or none when `players_value`
// is none.
void keep_from_launched_programs(const std::string& name, std::optional<std::string> players_value);

// Starts the program with the arguments (argv[0] is the program path), without
// a shell and without waiting for it. The new process inherits the standard
// input, output and error, runs in a session of its own and is never left as
// a zombie of the caller. Fails with the system's description of the error
// when the program could not be executed. The environment is this process's,
// with the variables of keep_from_launched_programs put back.
Result<void> launch_detached(const std::filesystem::path& program, const std::vector<std::string>& args);

// Whole seconds since 1970-01-01 00:00 UTC by the wall clock (negative before).
std::int64_t unix_seconds_now();

}  // namespace brindlet
