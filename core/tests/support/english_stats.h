// The trade site's English stats of the shared data folder as a stat index,
// built once for a test program.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "item/stats.h"
#include "support/test_files.h"

namespace brindlet::testing {

inline const StatIndex& english_stat_index() {
  static const StatIndex index = [] {
    auto built = build_stat_index(read_data_file(std::string(BRINDLET_TEST_DATA) + "/trade2/en/stats.json"));
    EXPECT_TRUE(built) << (built ? "" : built.error());
    return built ? std::move(*built) : StatIndex{};
  }();
  return index;
}

}  // namespace brindlet::testing
