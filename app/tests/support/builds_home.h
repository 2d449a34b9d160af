// A player's home for the tests of the builds: the game under a Proton
// prefix with a build of three stages in its build planner and its settings
// file with the skill keys, two real Path of Building exports in the
// Documents folder, and a build file just downloaded. The home is named in
// this process's environment (HOME, USER, XDG_CONFIG_HOME; no
// XDG_DOCUMENTS_DIR, XDG_DOWNLOAD_DIR or WINEPREFIX) for as long as it
// lives; the earlier values come back after it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brindlet::testing {

class BuildsHome {
 public:
  // The build planner's build: three files, one per stage, sharing a link.
  static constexpr const char* kPlannerTitle = "Storm Bow";
  static constexpr const char* kPlannerLink = "https://guides.example.test/poe2/storm-bow";
  static constexpr const char* kPlannerAuthor = "Ferra";
  static constexpr const char* kPlannerClass = "Deadeye";
  // The stages in playing order; the files hold them in another.
  static const std::vector<std::string>& planner_stages();
  // The file names in the folder, in listing order.
  static const std::vector<std::string>& planner_files();
  // The one-file build in Downloads.
  static constexpr const char* kDownloadFile = "frost-witch.build";
  static constexpr const char* kDownloadTitle = "Frost Witch";
  // The keys of the two Path of Building exports (paths below its Builds
  // folder).
  static const std::vector<std::string>& pob_keys();
  // The eight skill keys the settings file binds, slot 1 first.
  static const std::vector<int>& skill_keys();

  // Writes the home into `root` (made when missing).
  explicit BuildsHome(std::filesystem::path root);
  ~BuildsHome();
  BuildsHome(const BuildsHome&) = delete;
  BuildsHome& operator=(const BuildsHome&) = delete;

  const std::filesystem::path& home() const { return home_; }
  // The game's Documents folder inside the prefix ("My Games/Path of Exile 2").
  std::filesystem::path game_documents() const;
  std::filesystem::path planner() const { return game_documents() / "BuildPlanner"; }
  std::filesystem::path pob_builds() const { return home_ / "Documents" / "Path of Building (PoE2)" / "Builds"; }
  std::filesystem::path downloads() const { return home_ / "Downloads"; }

 private:
  std::filesystem::path home_;
  std::vector<std::pair<std::string, std::optional<std::string>>> earlier_;
};

}  // namespace brindlet::testing
