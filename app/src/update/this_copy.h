// Which kind of copy of the program is running, told at start: whether it
// can replace itself with a downloaded release, and how.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "update/update_part.h"

namespace brindlet {

// What the answer rests on, so that a test can stand in for each part.
struct CopyProbe {
  // The running program file (current_exe_path); nothing when unknown.
  std::optional<std::filesystem::path> program;
  // Where the system's package puts the program.
  std::filesystem::path package_program;
  // The package database's status line for the program's package
  // ("install ok installed" when installed); nothing when it can't be asked.
  std::function<std::optional<std::string>()> package_status;
  // The user this program runs as.
  unsigned long uid = 0;

  // The running program's own answers.
  static CopyProbe system();
};

struct ThisCopy {
  update::CopyKind kind = update::CopyKind::other;
  std::filesystem::path program;           // the file a release replaces; empty for `other`
  std::vector<std::string> platform_keys;  // the manifest's keys for this kind, in lookup order
};

// The installed package when the program runs from the package's place and
// the package database says it is installed; else the user's own copy when
// the program file is a regular file the user owns, in a folder the user may
// write; else a copy that cannot update itself.
ThisCopy find_this_copy(const CopyProbe& probe);

}  // namespace brindlet
