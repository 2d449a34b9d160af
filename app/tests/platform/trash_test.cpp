/*
 * Moves real files into a desktop trash kept in a temporary data folder, then checks what left the
 * source folder and what arrived in the trash. Each test makes its files in a fresh folder, but
 * the trash outlives the test, so file names must differ between tests: GIO renames a second file
 * of the same name, and the lookups by name would miss it.
 */
#include "platform/trash.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "support/temp_folder.h"
#include "support/test_files.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// The desktop's trash of a temporary data folder. GIO reads XDG_DATA_HOME
// once per process, so every test of the suite shares one.
class SystemTrash : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_home_ = new TempFolder("brindlet-trash-home");
    ::setenv("XDG_DATA_HOME", data_home_->path().c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete data_home_;
    data_home_ = nullptr;
  }

  static fs::path trash_files() { return data_home_->path() / "Trash" / "files"; }
  static fs::path trash_info() { return data_home_->path() / "Trash" / "info"; }

  fs::path make_file(const std::string& name) {
    const fs::path path = folder_.path() / name;
    testing::write_file(path, "{\"name\":\"" + name + "\"}");
    return path;
  }

  static TempFolder* data_home_;
  TempFolder folder_{"brindlet-trash-files"};
};

TempFolder* SystemTrash::data_home_ = nullptr;

TEST_F(SystemTrash, FilesGoToTheTrashWithTheirEntries) {
  const std::vector<fs::path> paths = {make_file("Act 1.build"), make_file("Maps.build")};
  ASSERT_TRUE(move_files_to_trash(system_trash(), paths).ok());
  for (const fs::path& path : paths) {
    const std::string name = path.filename().string();
    EXPECT_FALSE(fs::exists(path)) << name;
    ASSERT_TRUE(fs::exists(trash_files() / name)) << name;
    EXPECT_EQ(testing::read_file(trash_files() / name), "{\"name\":\"" + name + "\"}");
    const std::string info = testing::read_file(trash_info() / (name + ".trashinfo"));
    EXPECT_NE(info.find("[Trash Info]"), std::string::npos) << info;
    // Only the key is looked for, as the entry holds the path percent-encoded: "Act 1.build" ends
    // as "Act%201.build".
    EXPECT_NE(info.find("Path="), std::string::npos) << info;
  }
}

TEST_F(SystemTrash, TheFirstFailureStopsAndLeavesTheRest) {
  const fs::path first = make_file("First.build");
  const fs::path missing = folder_.path() / "Missing.build";
  const fs::path last = make_file("Last.build");
  const std::vector<fs::path> paths = {first, missing, last};
  auto moved = move_files_to_trash(system_trash(), paths);
  ASSERT_FALSE(moved.ok());
  EXPECT_NE(moved.error().find("Missing.build"), std::string::npos) << moved.error();
  // What moved before the failure stays in the trash; nothing is rolled back.
  EXPECT_FALSE(fs::exists(first));
  EXPECT_TRUE(fs::exists(trash_files() / "First.build"));
  EXPECT_TRUE(fs::exists(last));
  EXPECT_FALSE(fs::exists(trash_files() / "Last.build"));
}

TEST_F(SystemTrash, AnEmptyListOrARelativePathMovesNothing) {
  const fs::path kept = make_file("Kept.build");
  EXPECT_FALSE(move_files_to_trash(system_trash(), std::vector<fs::path>{}).ok());
  // The good path comes first, so its file staying put shows that the whole list is checked before
  // anything moves.
  const std::vector<fs::path> paths = {kept, fs::path("relative.build")};
  EXPECT_FALSE(move_files_to_trash(system_trash(), paths).ok());
  EXPECT_TRUE(fs::exists(kept));
  EXPECT_FALSE(fs::exists(trash_files() / "Kept.build"));
}

}  // namespace
}  // namespace brindlet
