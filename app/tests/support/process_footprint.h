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
  std::string program;               // the file it runs, without its folder
  unsigned long long started = 0;    // clock ticks after boot
  double cpu_seconds = 0;            // user and system time so far
};

// The process and everything it started, children and their children, at
// this moment; empty when `root` is gone. Processes that end while the list
// is read are left out.
std::vector<ProcessSample> process_tree(pid_t root);

// The process's proportional set size in MB (2^20 bytes): pages shared with
// others count in part. None when it is gone or cannot be read.
std::optional<double> pss_megabytes(pid_t pid);

}  // namespace brindlet::testing
