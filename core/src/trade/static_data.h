// Readers of the trade site's static data answers, and the freshness test of
// their cache files.
//
// The site publishes its leagues, item bases, stats and currencies; the base
// names are read by `read_base_names` and the stats by `build_stat_index`
// (item/stats.h), the other two here. Every reader is strict: one JSON
// value of valid UTF-8, a record as an object (unknown keys skipped) or as an
// array of its values in declared order, a key given twice, a missing
// required key or a value of the wrong type rejecting the whole answer. The
// leagues and currencies answers are first tried as the site's error answer,
// which is a failure even when it also holds "result".
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "trade/trade_state.h"

namespace brindlet {

// Where the currency pictures live: the game's image host. Only paths under
// its "/gen/" folder become pictures, so a picture never comes from
// anywhere the answer names.
inline constexpr std::string_view kImageOrigin = "https://web.poecdn.com";

// The names of the leagues of the realm "poe2", in the answer's order; a
// league without a realm is dropped. The list may be empty.
Result<std::vector<std::string>> read_leagues(std::string_view text);

// Currency id -> its name and picture. A picture is kImageOrigin followed by
// the entry's "image" path when that path starts with "/gen/"; none for any
// other path, an absolute address, null or no "image". Of two entries of one
// id the later one stands.
Result<CurrencyMap> read_currencies(std::string_view text);

// Whether the file was last written less than 24 hours ago. A missing file,
// one whose time cannot be read and one written in the future are not fresh.
bool file_is_fresh(const std::filesystem::path& path);

}  // namespace brindlet
