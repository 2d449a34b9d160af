#include "builds/builds_file.h"

#include <utility>

#include "base/json_store.h"
#include "base/store_file.h"

namespace brindlet {

BuildsStore load_builds(const std::filesystem::path& data_dir) {
  const std::filesystem::path file = data_dir / "builds.json";
  BuildsStore store;
  auto bytes = read_file_bytes_at_most(file, kBuildsFileBytes);
  if (!bytes) {
    // Only a file that is not there is empty builds; anything else in the
    // way may be the player's builds, which are then never overwritten.
    if (is_missing(bytes.failure())) store.file = file;
    return store;
  }
  auto builds = read_builds(*bytes);
  if (!builds) return store;
  store.document = std::move(*builds);
  store.file = file;
  return store;
}

std::optional<Error> save_builds(const std::filesystem::path& file, const Builds& builds) {
  // The reader refuses a file of more: it would be the player's builds lost.
  if (builds.all.size() > kMostStoredBuilds) {
    return fail(ErrorKind::io, "builds.json would hold too many builds",
                std::make_error_code(std::errc::file_too_large));
  }
  const std::string bytes = write_builds(builds);
  if (bytes.size() > kBuildsFileBytes) {
    return fail(ErrorKind::io, "builds.json would be over its bound", std::make_error_code(std::errc::file_too_large));
  }
  // The data folder exists from start-up; it is never made here.
  return write_store_bytes(file, bytes, kNewJson, /*create_folder=*/false);
}

}  // namespace brindlet
