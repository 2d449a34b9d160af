// A stash search as the pages edit it: rows of mod texts or words that the
// game's stash search box is to match, each with an optional number range.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace brindlet {

struct StashRow {
  std::string text;           // a mod text or any word; a "#" stands for the bounded number
  std::optional<double> min;  // lower bound of the number, none when not set
  std::optional<double> max;  // upper bound of the number, none when not set
  bool negated = false;       // "not": the item must not match this row

  bool operator==(const StashRow&) const = default;
};

struct StashSearch {
  std::string name;  // shown in the lists; no part of the search text
  bool any = false;  // false: an item must match every row; true: any one row
  std::vector<StashRow> rows;

  bool operator==(const StashSearch&) const = default;
};

}  // namespace brindlet
