// The process list read from /proc, with what an earlier scan learnt kept
// so that a process seen before costs little.
//
// A process's name is the last path component of argv[0] in its cmdline,
// else the kernel's short name (comm) when that gives nothing: kernel
// threads and zombies have no command line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/mutex.h"
#include "platform/processes.h"

namespace brindlet {

// Lists processes as list_processes does, remembering each one's name with
// the inode number of its folder and its short name: the command line is
// read again only when the pid now belongs to another process, the short
// name changed (after an exec or a rename), or the process had none (all but
// kernel threads). A process seen before costs one read of its comm file for
// its first kYoungScans scans, when programs rename themselves (Wine names
// its processes after the Windows program once it has started); after that
// only every kOldEvery-th scan, the processes taking turns, so that a scan
// finding nothing new reads little more than the folder list.
// Safe to use from several threads.
class ProcessScanner {
 public:
  // `proc_root` is where the process folders are (/proc but in tests).
  explicit ProcessScanner(std::filesystem::path proc_root = "/proc");

  std::vector<ProcessEntry> scan();

  static constexpr std::uint64_t kYoungScans = 20;
  static constexpr std::uint64_t kOldEvery = 10;

 private:
  struct Known {
    std::uint64_t inode = 0;  // of the process's folder
    std::string short_name;
    std::string name;
    bool settled = false;     // the name cannot change without a new short name
    std::uint64_t seen = 0;   // number of the scan that last met it
    std::uint64_t first = 0;  // number of the scan that read its name
  };

  std::filesystem::path proc_root_;
  Mutex lock_;
  std::unordered_map<std::uint32_t, Known> known_ GUARDED_BY(lock_);
  std::uint64_t scans_ GUARDED_BY(lock_) = 0;
};

// The executable name held in the contents of /proc/<pid>/cmdline: argv[0]
// up to its first NUL, without the folders in front (split at '/' and at
// '\\', since Wine shows Windows paths there). Empty when there is none.
std::string program_name_from_cmdline(std::string_view cmdline);

}  // namespace brindlet
