// The desktop's trash, where removed files go so that the player can take
// them back. A file that cannot be moved there stays where it is: nothing is
// ever deleted in its place.
#pragma once

#include <filesystem>
#include <span>

#include "base/result.h"

namespace brindlet {

class Trash {
 public:
  virtual ~Trash() = default;
  // Moves one file (or folder) to the trash; the system's description of
  // the fault when it cannot be moved there.
  virtual Result<void> move_to_trash(const std::filesystem::path& path) = 0;
};

// The trash of the desktop this program runs on; the platform body says
// which.
Trash& system_trash();

// Moves the files to the trash one after the other, stopping at the first
// that cannot be moved (the ones before it stay in the trash). Refuses an
// empty list and any path that is not absolute before moving anything.
Result<void> move_files_to_trash(Trash& trash, std::span<const std::filesystem::path> paths);

}  // namespace brindlet
