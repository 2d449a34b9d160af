// A Path of Building code of the most gear a build keeps, in little more
// than a kilobyte: every item set the reader takes, each with every slot,
// all naming one item of the most mod lines, each line of the longest. The
// lines are filled out with one character, so that a test sees what
// builds.json makes of it (a control character would be a six-byte escape,
// a backslash two bytes).
#pragma once

#include <zlib.h>

#include <cstdint>
#include <span>
#include <string>

#include "base/base64.h"
#include "builds/pob_xml.h"

namespace brindlet::testing {

inline std::string largest_pob_export(char fill) {
  std::string xml =
      "<PathOfBuilding2><Build className=\"Witch\"/><Items activeItemSet=\"1\"><Item id=\"1\">"
      "Rarity: MAGIC\nIron Hat\n";
  const std::string stat = "+5 to maximum Life ";
  for (std::size_t i = 0; i < kMostGearMods; ++i) xml += stat + std::string(kGearLineBytes - stat.size(), fill) + "\n";
  xml += "</Item>";
  for (std::size_t set = 0; set < kMostPobStages; ++set) {
    xml += "<ItemSet id=\"" + std::to_string(set + 1) + "\" title=\"" + std::string(kGearLineBytes, 't') + "\">";
    for (const char* name :
         {"Weapon 1", "Weapon 2", "Weapon 1 Swap", "Weapon 2 Swap", "Helmet", "Body Armour", "Gloves", "Boots",
          "Amulet", "Belt", "Ring 1", "Ring 2", "Flask 1", "Flask 2", "Charm 1", "Charm 2", "Charm 3"}) {
      xml += "<Slot name=\"" + std::string(name) + "\" itemId=\"1\"/>";
    }
    xml += "</ItemSet>";
  }
  return xml + "</Items></PathOfBuilding2>";
}

// The export packed as the planner packs a code: zlib, then base64url
// without padding. Empty when zlib refuses.
inline std::string largest_build_code(char fill) {
  const std::string xml = largest_pob_export(fill);
  uLongf size = compressBound(static_cast<uLong>(xml.size()));
  std::string packed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(xml.data()),
                static_cast<uLong>(xml.size()), Z_BEST_COMPRESSION) != Z_OK) {
    return {};
  }
  packed.resize(size);
  std::string code = base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(packed.data()), packed.size()));
  while (!code.empty() && code.back() == '=') code.pop_back();
  for (char& c : code) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return code;
}

}  // namespace brindlet::testing
