// Where a followed build came from. Stored in JSON as the plain text of its
// name.
#pragma once

#include <string_view>

#include "base/result.h"

namespace brindlet {

enum class BuildSource { game, path_of_building, code, setup };

// "game", "path_of_building", "code" or "setup", exactly (case-sensitive).
// Anything else fails with
// "unknown variant `X`, expected one of `game`, `path_of_building`, `code`, `setup`".
Result<BuildSource> read_build_source(std::string_view text);

// The stored name of a value, the inverse of read_build_source.
std::string_view build_source_name(BuildSource source);

}  // namespace brindlet
