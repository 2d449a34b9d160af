// What a running process and the processes it started cost, as /proc shows
// them: processor time (user and system, all threads) and proportional set
// size, for benchmarks of the whole program.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace brindlet::testing {

struct ProcessSample {
  pid_t pid = 0;
  pid_t parent = 0;
  std::string program;             // the file it runs, without its folder
  unsigned long long started = 0;  // clock ticks after boot
  double cpu_seconds = 0;          // user and system time so far
};

// The process and everything it started, children and their children, at
// this moment; empty when `root` is gone. Processes that end while the list
// is read are left out.
std::vector<ProcessSample> process_tree(pid_t root);

// A process's memory in MB (2^20 bytes), as /proc/PID/smaps_rollup adds it
// up.
struct ProcessMemory {
  // The proportional set size: a page shared with other processes counts in
  // part, so this falls while other programs map the same libraries.
  double pss = 0;
  // The pages it shares with no other process.
  double private_only = 0;
};

// None when the process is gone or its memory cannot be read.
std::optional<ProcessMemory> process_memory(pid_t pid);

}  // namespace brindlet::testing
