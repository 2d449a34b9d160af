// The game's own build planner keeps each plan as a ".build" file of JSON in
// its BuildPlanner folder; one build may come as several files, one per
// stage, sharing a guide link or a title. These readers turn such files
// into builds and into the short summaries the build-files commands list.
//
// A file is read strictly: a wrong value type, a missing slot name, a key
// given twice or any text after the value makes it unreadable, and an
// unreadable file is left out without a message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "builds/builds.h"

namespace brindlet {

// One gear entry of a plan, as the game writes it.
struct GameSlot {
  std::string inventory_id;  // the game's slot name: "Helm1", "Flask1", ...
  std::uint64_t slot_x = 0;  // tells the two flasks and the three charms apart
  std::optional<std::vector<std::uint32_t>> level_interval;
  std::optional<std::string> unique_name;
  std::optional<std::string> additional_text;  // the base type, then numbered mods
};

// One plan file.
struct GameFile {
  std::string name;  // "<stage> - <title>", or the title alone
  std::optional<std::string> author;
  std::optional<std::string> link;
  std::optional<std::string> ascendancy;
  std::vector<GameSlot> inventory_slots;
};

// What the build-files commands show of one file.
struct GameFileSummary {
  std::string title;
  std::string stage_name;
  std::optional<std::string> author;  // none when only white space
  std::optional<std::string> link;    // none unless `is_http_link`
};

// The file record of a text (leading byte-order marks skipped), as an
// object or as the array of its values; any fault is a failure.
Result<GameFile> read_game_record(std::string_view text);

// The summary of one file, or none when the text, after its byte-order
// marks and white space, does not begin with "{" or does not read.
std::optional<GameFileSummary> read_game_file(std::string_view text);

// The builds made of the texts of any number of plan files, in the order of
// their first files; files of one build become its stages, in playing
// order. Unreadable files are skipped.
std::vector<Build> stage_label(const std::vector<std::string_view>& texts);

// A plan's name split at its first " - " into (stage name, title), the
// title without one leading bracketed tag such as a patch number; both
// tidied by `collapse_whitespace`.
std::pair<std::string, std::string> split_planner_name(std::string_view name);

// The mod text of a numbered line ("2. +40 to maximum Life"): everything
// after the first ". " when only ASCII digits stand before it.
std::optional<std::string> numbered_line_text(std::string_view line);

}  // namespace brindlet
