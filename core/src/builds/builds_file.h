// builds.json on disk: read once at start, rewritten whole after each
// change through a temporary file, so it is never torn.
#pragma once

#include <filesystem>
#include <optional>

#include "base/result.h"
#include "builds/builds_part.h"

namespace brindlet {

// The store of builds.json in the data folder: a missing file gives empty
// builds with the path; any other read fault or any fault in the document
// gives empty builds and no path (unread, never written).
BuildsStore load_builds(const std::filesystem::path& data_dir);

// Writes the document to builds.json.new beside `file`, then renames it
// over `file`; on failure the old file is as it was.
std::optional<Error> save_builds(const std::filesystem::path& file, const Builds& builds);

}  // namespace brindlet
