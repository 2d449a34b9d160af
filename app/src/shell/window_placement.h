// window.json: where the main window was, and whether it was maximised.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/json_record.h"

namespace brindlet {

struct Placement {
  std::vector<std::int32_t> area;  // [left, top, right, bottom] of the normal rectangle
  bool maximized = false;

  // left < right and top < bottom.
  bool has_area() const { return area.size() == 4 && area[0] < area[2] && area[1] < area[3]; }
  bool operator==(const Placement&) const = default;
};

template <>
struct JsonFields<Placement> {
  static constexpr std::string_view name = "Placement";
  static constexpr auto fields =
      std::make_tuple(json_required("area", &Placement::area), json_required("maximized", &Placement::maximized));
};

// window.json beside the settings file.
std::filesystem::path placement_path(const std::filesystem::path& settings_path);

// The placement in the file; nothing when the file is missing, unreadable
// or not a placement (area of exactly four whole numbers, maximized a boolean).
std::optional<Placement> read_placement(const std::filesystem::path& path);

// Writes the placement compactly, atomically and durably. False on failure.
bool write_placement(const std::filesystem::path& path, const Placement& placement);

}  // namespace brindlet
