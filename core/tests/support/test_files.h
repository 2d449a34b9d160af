// Reading and writing whole files in a test; a file that cannot be opened
// fails the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/store_file.h"

namespace brindlet::testing {

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A shared data file without the byte-order mark some of them carry.
inline std::string read_data_file(const std::string& path) {
  std::string text = read_file(path);
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  return text;
}

// Writes the bytes as the whole file, making its folder when missing.
inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  EXPECT_TRUE(out.good()) << path;
}

// A file's bytes as a test compares them; a file that cannot be read gives
// its reason in angle brackets, so that it never equals any expected bytes.
inline std::string file_bytes(const std::filesystem::path& path) {
  auto read = read_file_bytes(path);
  return read ? *read : "<" + read.error() + ">";
}

}  // namespace brindlet::testing
