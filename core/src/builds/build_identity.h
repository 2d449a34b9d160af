// Finding a followed build again when it is added once more: the same
// game build or Path of Building file refreshes the build the player
// follows (its new stages, the marks of slots whose wanted gear did not
// change, the current stage by name) instead of being followed twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "builds/builds.h"

namespace brindlet {

// The most builds followed at once.
inline constexpr std::size_t kMostBuilds = 30;
static_assert(kMostStoredBuilds == kMostBuilds + 1);

inline constexpr std::string_view kBuildNameMissingText = "Give the build a name first.";
inline constexpr std::string_view kTooManyBuildsText = "You have 30 builds. Remove one first.";
// A build that would write more than kBuildBytes in builds.json.
inline constexpr std::string_view kBuildTooLargeText = "This build is too large to keep.";

// The followed build that `incoming` is, by index in `all`. Only builds of
// the game and of Path of Building have an identity, the same source on
// both sides. With a guide link: the first build with the same link. Without
// one, among the builds of that source without a link: the first whose name
// is the same, or, for a build that adding gave a counter, whose name came
// with it.
std::optional<std::size_t> find_same_build(const Builds& builds, const Build& incoming);

// Puts `incoming` into `all` and answers its id there: a new build gets the
// next id and goes last; a build already followed is refreshed in place,
// keeping its id, name, source, guide, worn items and setup.
std::uint64_t add_or_replace_build(Builds& builds, Build incoming);

// The checks and naming of an added build, then add_or_replace_build: a
// build not followed yet is refused past kMostBuilds, and when its name is
// taken (by any build) it becomes "name 2", "name 3", ..., remembering the
// name it came with (`added_as`). An empty name
// fails with kBuildNameMissingText, too many builds with kTooManyBuildsText,
// and a build (as refreshed, when it is followed already) that would write
// more than kBuildBytes with kBuildTooLargeText. `builds` is changed only
// on success.
Result<std::uint64_t> place_build(Builds& builds, Build incoming);

}  // namespace brindlet
