// The text a stash search types into the game's stash search box: quoted
// terms, each a regular expression over the item's lines.
//
// Every row becomes the shortest piece of its text that no other known mod
// text (nor an item property line) holds, with a regular expression for the
// row's number range in the place of its "#". The box takes 250 characters;
// when the plain text is longer, a compact form that skips the middle of
// long endings with ".*" is tried and kept when it is shorter. The text is
// never cut: the pages warn the player.
//
// Everything here is pure: the set of known texts comes from the caller
// (an empty set when the trade site's stat list is not at hand).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "overlay/stash_search.h"

namespace brindlet {

// What the stash box holds at most, in characters.
inline constexpr std::size_t kStashTextLimit = 250;

// The form rows and known texts are compared in: the first line, without
// double quotes and a " (Local)" ending, in lower case.
std::string normalise_stash_text(std::string_view text);

// The whole search text; empty when no row gives a term.
// `known` holds texts already through `normalise_stash_text`.
std::string stash_search_text(const StashSearch& search, const std::vector<std::string>& known);

// The text without control characters (U+0000 to U+001F, U+007F to U+009F)
// and without the line and paragraph separators (U+2028, U+2029).
std::string without_controls(std::string_view text);

// The search text in its plain (`compact` false) or compact form; no control
// character of a row's text is kept, and a term left empty is dropped.
std::string join_stash_terms(const StashSearch& search, const std::vector<std::string>& known, bool compact);

// The unquoted terms of the rows whose "not" is `negated`, in row order,
// each once.
std::vector<std::string> stash_terms(const StashSearch& search, const std::vector<std::string>& known, bool compact,
                                     bool negated);

// The text with the box's regular-expression characters escaped and double
// quotes left out.
std::string escape_stash_regex(std::string_view text);

// The escaped text with each "#" turned into a run of digits and points.
std::string stash_pattern(std::string_view text);

// A regular expression for the numbers of a range, widened to whole tenths.
// `left`: a number that small might be the tail of a larger one, so a term
// without text before it needs a bound; `upper`: the range has an upper end,
// so a term without text after it needs a bound.
struct StashNumber {
  std::string regex;
  bool left = false;
  bool upper = false;

  bool operator==(const StashNumber&) const = default;
};

// None when neither bound counts (a bound counts when it is a finite number
// from 0 to below 1000000, and a lower one only from 0.1 on).
std::optional<StashNumber> number_range_term(std::optional<double> min, std::optional<double> max);

// Alternatives that match exactly the whole numbers from `a` to `b`
// (a <= b), written without leading zeros.
std::vector<std::string> integer_range_terms(std::uint64_t a, std::uint64_t b);

}  // namespace brindlet
