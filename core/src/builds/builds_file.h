// builds.json on disk: read once at start, rewritten whole after each
// change through a temporary file, so it is never torn.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "base/result.h"
#include "builds/builds_part.h"

namespace brindlet {

// The largest builds.json read at start, and written: the most builds
// stored, each of at most kBuildBytes, fit in it with the document's own
// fields. A larger file is left unread, and never written.
inline constexpr std::uint64_t kBuildsFileBytes = 64u << 20;
static_assert(kMostStoredBuilds * (kBuildBytes + 1) + 128 <= kBuildsFileBytes);

// The store of builds.json in the data folder: a missing file gives empty
// builds with the path; any other read fault or any fault in the document
// gives empty builds and no path (unread, never written).
BuildsStore load_builds(const std::filesystem::path& data_dir);

// Writes the document to builds.json.new beside `file`, then renames it
// over `file`; on failure the old file is as it was. A document of more than
// kMostStoredBuilds builds or kBuildsFileBytes is refused unwritten (an io
// error, EFBIG).
std::optional<Error> save_builds(const std::filesystem::path& file, const Builds& builds);

}  // namespace brindlet
