/*
 * Checks a whole batch of paths, then feeds them in order to the given Trash.
 */
#include "platform/trash.h"

namespace brindlet {

Result<void> move_files_to_trash(Trash& trash, std::span<const std::filesystem::path> paths) {
  if (paths.empty()) return fail(ErrorKind::internal, "no files to move to the trash");
  for (const auto& path : paths) {
    if (!path.is_absolute()) return fail(ErrorKind::internal, "not an absolute path: " + path.string());
  }
  // Merged with the loop above, "/a" then "b" would move "/a" before refusing "b".
  for (const auto& path : paths) {
    auto moved = trash.move_to_trash(path);
    if (!moved) return moved;
  }
  return {};
}

}  // namespace brindlet
