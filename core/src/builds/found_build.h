// The rows of the builds found on this PC, as the add popover lists them:
// the game's planner builds and the Path of Building files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "builds/builds.h"

namespace brindlet {

struct FoundBuild {
  // What adding is given to find the build again: a game build's guide
  // link, else its name; a Path of Building file's path in its folder.
  std::string key;
  std::string name;
  std::optional<std::string> class_name;  // "class"
  std::optional<std::uint32_t> level;
  std::uint64_t stages = 0;
  bool known = false;  // the same build is followed already
  // Why a Path of Building file can't be read as a build; none otherwise.
  std::optional<std::string> trouble;
};

// The row of a build that was made.
FoundBuild found_build(std::string key, const Build& build, bool known);

// {"game":[...],"planner":[...]}, each row's keys in the order key, name,
// class, level, stages, known, trouble.
std::string found_builds_json(const std::vector<FoundBuild>& game, const std::vector<FoundBuild>& planner);

}  // namespace brindlet
