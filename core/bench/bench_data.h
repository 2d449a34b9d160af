// The shared game data the benchmarks run over.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace brindlet {

// A file of the tests' data folder by its path inside it, without the
// byte-order mark some of them carry; empty when it cannot be read, which
// the benchmark's own checks of what it built then report. A file that only
// the shared data beside the checkout has ends a clone's benchmark program
// with status 77, "skipped" (1 where every one must run, as in CI).
inline std::string shared_data(const std::string& name) {
  std::ifstream in(std::string(BRINDLET_TEST_DATA) + "/" + name, std::ios::binary);
  std::error_code error;
  if (!in && !std::filesystem::is_directory(BRINDLET_SHARED_DATA, error)) {
    std::fprintf(stderr, "%s: needs the shared test data\n", name.c_str());
    const char* required = std::getenv("BRINDLET_REQUIRE_SHARED_DATA");
    std::exit(required != nullptr && std::string_view(required) == "1" ? 1 : 77);
  }
  std::ostringstream out;
  out << in.rdbuf();
  std::string text = out.str();
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  return text;
}

}  // namespace brindlet
