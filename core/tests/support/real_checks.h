// A price check as the price window makes it: a real item copy and its
// default search against the trade site's English data.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/english_stats.h"
#include "support/test_files.h"
#include "trade/default_search.h"
#include "trade/price_past.h"

namespace brindlet::testing {

inline CheckFields real_check(const char* copy) {
  static const BaseNames bases = [] {
    auto read = read_base_names(read_data_file(std::string(BRINDLET_TEST_DATA) + "/trade2/en/items.json"));
    EXPECT_TRUE(read);
    return read ? std::move(*read) : BaseNames{};
  }();
  auto item = parse_item_text(copy);
  EXPECT_TRUE(item);
  if (!item) return {};
  auto search = build_default_search(*item, english_stat_index(), bases);
  EXPECT_TRUE(search);
  return CheckFields{*item, search ? *search : Search{}};
}

}  // namespace brindlet::testing
