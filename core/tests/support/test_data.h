// The tests' data folder (BRINDLET_TEST_DATA) holds the repository's own
// test data and, when the shared test data sits beside the checkout, the
// files only it has. A test that reads one of those starts with
// BRINDLET_NEEDS_SHARED_DATA(): on a clone alone it is skipped and says
// why, and where every test must run (BRINDLET_REQUIRE_SHARED_DATA=1, as
// CI sets it) the missing data fails it instead, so that no run goes green
// by skipping.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace brindlet::testing {

inline constexpr const char* kNeedsSharedData = "needs the shared test data";

// What a test that needs the shared data folder does: runs when the folder
// is there, else fails where every test must run and is skipped elsewhere.
enum class SharedData { present, fail, skip };

inline SharedData shared_data_state(const std::filesystem::path& folder) {
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return SharedData::present;
  const char* required = std::getenv("BRINDLET_REQUIRE_SHARED_DATA");
  return required != nullptr && std::string_view(required) == "1" ? SharedData::fail : SharedData::skip;
}

}  // namespace brindlet::testing

// In a test's body or its fixture's SetUp, before anything reads the data.
#define BRINDLET_NEEDS_SHARED_DATA()                                                          \
  do {                                                                                        \
    switch (::brindlet::testing::shared_data_state(BRINDLET_SHARED_DATA)) {                   \
      case ::brindlet::testing::SharedData::present:                                          \
        break;                                                                                \
      case ::brindlet::testing::SharedData::fail:                                             \
        GTEST_FAIL() << ::brindlet::testing::kNeedsSharedData << " (" << BRINDLET_SHARED_DATA \
                     << "), which BRINDLET_REQUIRE_SHARED_DATA=1 asks for";                   \
      case ::brindlet::testing::SharedData::skip:                                             \
        GTEST_SKIP() << ::brindlet::testing::kNeedsSharedData;                                \
    }                                                                                         \
  } while (false)
