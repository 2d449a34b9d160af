#include "support/builds_home.h"

#include <stdlib.h>

#include "support/test_files.h"

namespace brindlet::testing {

namespace fs = std::filesystem;

namespace {

// Where Steam keeps the game's prefix under the home.
constexpr const char* kProtonDocuments =
    ".local/share/Steam/steamapps/compatdata/2694490/pfx/drive_c/users/steamuser/Documents/My Games/Path of Exile 2";

// The build planner's files as the game writes them: one object a file,
// keys the readers skip beside the ones they read, an integer past what a
// double holds exactly, and the stages out of playing order. The "Maps"
// file comes first in the listing, so it gives the build its class.
constexpr const char* kMaps = R"({
  "ascendancy": "Deadeye1",
  "author": "Ferra",
  "created": 9007199254740993,
  "inventory_slots": [
    {"additional_text": "Wool Cap\r\n1. +100 to maximum Life\r\n2. +40% to Fire Resistance\r\n3. +40% to Lightning Resistance", "inventory_id": "Helm1", "level_interval": [65, 90], "slot_x": 0, "slot_y": 0},
    {"additional_text": "Guardian Bow", "inventory_id": "Weapon1", "level_interval": [65, 90], "slot_x": 0, "slot_y": 0},
    {"inventory_id": "BodyArmour1", "level_interval": [65, 90], "slot_x": 0, "slot_y": 0, "unique_name": "Bramblejack"},
    {"additional_text": "Thawing Charm", "inventory_id": "Charm1", "level_interval": [65, 90], "slot_x": 1, "slot_y": 0}
  ],
  "link": "https://guides.example.test/poe2/storm-bow",
  "name": "Maps - Storm Bow",
  "version": 3
})";

constexpr const char* kAct2 = R"({
  "ascendancy": "Deadeye1",
  "author": "Ferra",
  "created": 9007199254740993,
  "inventory_slots": [
    {"additional_text": "Tribal Bow", "inventory_id": "Weapon1", "level_interval": [20, 40], "slot_x": 0, "slot_y": 0},
    {"additional_text": "Broadhead Quiver", "inventory_id": "Offhand1", "level_interval": [20, 40], "slot_x": 0, "slot_y": 0},
    {"additional_text": "Felt Cap\n1. +60 to maximum Life\n2. +25% to Fire Resistance", "inventory_id": "Helm1", "level_interval": [20, 40], "slot_x": 0, "slot_y": 0},
    {"additional_text": "Torn Gloves\n1. +15 to Dexterity", "inventory_id": "Gloves1", "level_interval": [20, 40], "slot_x": 0, "slot_y": 0},
    {"additional_text": "Iron Ring\n1. +20% to Cold Resistance", "inventory_id": "Ring1", "level_interval": [20, 40], "slot_x": 0, "slot_y": 0}
  ],
  "link": "https://guides.example.test/poe2/storm-bow",
  "name": "Act 2 - [0.3] Storm Bow",
  "version": 3
})";

// The first stage: five pieces; a note line between the helmet's mods and a
// third flask place that holds nothing the program knows.
constexpr const char* kAct1 = R"({
  "ascendancy": "Deadeye1",
  "author": "Ferra",
  "created": 9007199254740993,
  "inventory_slots": [
    {"additional_text": "Crude Bow", "inventory_id": "Weapon1", "level_interval": [1, 20], "slot_x": 0, "slot_y": 0},
    {"additional_text": "Felt Cap\r\n1. +30 to maximum Life\r\n\r\nResistances before Act 2\r\n2. +15% to Fire Resistance", "inventory_id": "Helm1", "level_interval": [1, 20], "slot_x": 0, "slot_y": 0},
    {"additional_text": "Leather Vest\n1. +40 to maximum Life", "inventory_id": "BodyArmour1", "level_interval": [1, 20], "slot_x": 0, "slot_y": 0},
    {"additional_text": "Rawhide Boots\n1. 10% increased Movement Speed", "inventory_id": "Boots1", "level_interval": [5, 20], "slot_x": 0, "slot_y": 0},
    {"additional_text": "Lesser Life Flask", "inventory_id": "Flask1", "level_interval": [1, 20], "slot_x": 0, "slot_y": 0},
    {"additional_text": "Lesser Mana Flask", "inventory_id": "Flask1", "level_interval": [1, 20], "slot_x": 2, "slot_y": 0}
  ],
  "link": "https://guides.example.test/poe2/storm-bow",
  "name": "Act 1 - Storm Bow",
  "version": 3
})";

// A build of one stage as a site hands it out, with no link.
constexpr const char* kDownload = R"({
  "ascendancy": "Stormweaver",
  "author": "Ilsa",
  "inventory_slots": [
    {"additional_text": "Gold Ring\n1. +30% to Cold Resistance", "inventory_id": "Ring2", "level_interval": [10, 60], "slot_x": 0, "slot_y": 0}
  ],
  "name": "Leveling - Frost Witch",
  "version": 3
})";

// The game's settings: Windows line ends, other sections around the keys,
// and a slot bound with Ctrl.
constexpr const char* kConfig =
    "[DISPLAY]\r\n"
    "fullscreen=false\r\n"
    "[ACTION_KEYS]\r\n"
    "use_bound_skill1=1\r\n"
    "use_bound_skill2=2\r\n"
    "use_bound_skill3=4\r\n"
    "use_bound_skill4=81 2\r\n"
    "use_bound_skill5=87\r\n"
    "  use_bound_skill6=69\r\n"
    "use_bound_skill7=82\r\n"
    "use_bound_skill8=84\r\n"
    "[UI]\r\n"
    "use_bound_skill1=70\r\n";

}  // namespace

const std::vector<std::string>& BuildsHome::planner_stages() {
  static const std::vector<std::string> stages{"Act 1", "Act 2", "Maps"};
  return stages;
}

const std::vector<std::string>& BuildsHome::planner_files() {
  static const std::vector<std::string> files{"storm-bow-a.build", "storm-bow-b.build", "storm-bow-c.build"};
  return files;
}

const std::vector<std::string>& BuildsHome::pob_keys() {
  static const std::vector<std::string> keys{"league/Amazon.xml", "league/Deadeye.xml"};
  return keys;
}

const std::vector<int>& BuildsHome::skill_keys() {
  static const std::vector<int> keys{1, 2, 4, 81 + 0x200, 87, 69, 82, 84};
  return keys;
}

BuildsHome::BuildsHome(fs::path root) : home_(std::move(root) / "home") {
  fs::create_directories(home_);
  auto set = [this](const char* name, const std::optional<std::string>& value) {
    const char* was = getenv(name);
    earlier_.emplace_back(name, was ? std::optional<std::string>(was) : std::nullopt);
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  };
  set("HOME", home_.string());
  set("USER", std::string("player"));
  // No user-dirs.dirs in it: Documents and Downloads are the home's.
  set("XDG_CONFIG_HOME", (home_ / ".config").string());
  set("XDG_DOCUMENTS_DIR", std::nullopt);
  set("XDG_DOWNLOAD_DIR", std::nullopt);
  set("WINEPREFIX", std::nullopt);

  const std::vector<const char*> texts{kMaps, kAct2, kAct1};
  for (std::size_t i = 0; i < texts.size(); ++i) write_file(planner() / planner_files()[i], texts[i]);
  write_file(game_documents() / "poe2_production_Config.ini", kConfig);
  write_file(downloads() / kDownloadFile, kDownload);
  const std::string exports = std::string(BRINDLET_TEST_DATA) + "/pob/xml/";
  // The exports come from the shared test data; a clone alone has none,
  // and the tests that list them need it.
  if (fs::exists(exports + "huntress-amazon-80.xml")) {
    write_file(pob_builds() / pob_keys()[0], read_file(exports + "huntress-amazon-80.xml"));
    write_file(pob_builds() / pob_keys()[1], read_file(exports + "ranger-deadeye-71.xml"));
  }
}

BuildsHome::~BuildsHome() {
  for (auto it = earlier_.rbegin(); it != earlier_.rend(); ++it) {
    if (it->second) {
      setenv(it->first.c_str(), it->second->c_str(), 1);
    } else {
      unsetenv(it->first.c_str());
    }
  }
}

fs::path BuildsHome::game_documents() const { return home_ / kProtonDocuments; }

}  // namespace brindlet::testing
