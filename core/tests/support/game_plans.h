// Hand-made files of the game's build planner, written the way the game
// writes them: one JSON object per file.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace brindlet::testing {

// One gear entry: the game's slot name, its position and its free text.
inline nlohmann::json plan_slot(const std::string& inventory_id, const std::string& additional_text,
                                unsigned slot_x = 0) {
  return {{"inventory_id", inventory_id}, {"slot_x", slot_x}, {"additional_text", additional_text}};
}

// A plan file's text: its name and gear entries, and any further members
// (link, author, ascendancy, ...) given in `extra`.
inline std::string plan_text(const std::string& name, nlohmann::json slots = nlohmann::json::array(),
                             nlohmann::json extra = nlohmann::json::object()) {
  nlohmann::json file = std::move(extra);
  file["name"] = name;
  file["inventory_slots"] = std::move(slots);
  return file.dump(2);
}

}  // namespace brindlet::testing
