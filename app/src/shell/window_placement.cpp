/*
 * Keeps the main window's placement as a JSON file next to the settings file.
 */
#include "shell/window_placement.h"

#include "base/store_file.h"

namespace brindlet {

std::filesystem::path placement_path(const std::filesystem::path& settings_path) {
  return settings_path.parent_path() / "window.json";
}

std::optional<Placement> read_placement(const std::filesystem::path& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes) return std::nullopt;
  auto placement = from_json_text<Placement>(bytes.value(), JsonReadOptions{Duplicates::last_wins, {}, false});
  // Only the count is checked: an area of [5, 5, 5, 5] is still returned, and has_area() then says
  // false.
  if (!placement || placement->area.size() != 4) return std::nullopt;
  return *placement;
}

bool write_placement(const std::filesystem::path& path, const Placement& placement) {
  return !write_store_bytes(path, to_json_text(placement), "json.tmp", true);
}

}  // namespace brindlet
