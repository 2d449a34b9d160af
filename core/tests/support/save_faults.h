// The two ways a save of a file in the data folder fails, for the tests of
// each store: a folder stands where the file's next version is written
// first, or the data folder is gone. Either way the file stays as it was
// and no folder is made.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_files.h"

namespace brindlet::testing {

enum class SaveFault { folder_in_the_way, no_folder };
inline constexpr SaveFault kSaveFaults[] = {SaveFault::folder_in_the_way, SaveFault::no_folder};

inline const char* fault_name(SaveFault fault) {
  return fault == SaveFault::folder_in_the_way ? "a folder in the way of the next version" : "no data folder";
}

// The path of the file `name` in `dir` with `fault` set up; where the
// folder is there, the file holds `before`.
inline std::filesystem::path file_with_fault(const std::filesystem::path& dir, const std::string& name,
                                             const std::string& before, SaveFault fault) {
  if (fault == SaveFault::no_folder) return dir / "gone" / name;
  const std::filesystem::path file = dir / name;
  write_file(file, before);
  std::filesystem::create_directory(dir / (name + ".new"));
  return file;
}

// After the failed save: the file still holds `before`, or no folder was made.
inline void expect_left_as_it_was(const std::filesystem::path& file, const std::string& before, SaveFault fault) {
  if (fault == SaveFault::folder_in_the_way) {
    EXPECT_EQ(file_bytes(file), before);
  } else {
    EXPECT_FALSE(std::filesystem::exists(file.parent_path()));  // the folder is not made
  }
}

}  // namespace brindlet::testing
