// Writing a record as a JSON store: the record's text in the store's layout,
// put in place by the atomic store writer.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "base/json_record.h"
#include "base/store_file.h"

namespace brindlet {

// Temporary extensions of the stores.
inline constexpr std::string_view kTempJson = "json.tmp";   // settings, searches, account
inline constexpr std::string_view kNewJson = "json.new";    // builds, notes, stash searches, progress
inline constexpr std::string_view kNewBuild = "build.new";  // the game's build files

template <class T>
std::optional<Error> write_json_file(const std::filesystem::path& store, const T& value,
                                     std::string_view temp_extension, JsonLayout layout, bool create_folder) {
  return write_store_bytes(store, to_json_text(value, layout), temp_extension, create_folder);
}

}  // namespace brindlet
