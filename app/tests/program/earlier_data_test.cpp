/*
 * Checks how copy_earlier_data brings files from an earlier identifier's folder into its sibling
 * named after the current one. Each test fills the folders under a temporary base, runs the copy
 * and looks at the disk. config.json decides: nothing is copied unless the earlier folder has it
 * and the new one lacks it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/store_file.h"
#include "program/app.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;

class EarlierData : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("earlier-" + std::to_string(getpid()));
    fs::remove_all(base_);
    // data() is not made here, so a test can tell whether the copy created it.
    fs::create_directories(earlier());
  }
  void TearDown() override { fs::remove_all(base_); }
  fs::path data() const { return base_ / "app.brindlet"; }
  fs::path earlier() const { return base_ / std::string(kEarlierIdentifier); }
  void put(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // copy runs.
    std::ofstream(file) << text;
  }
  std::string text(const fs::path& file) { return read_file_bytes(file).value(); }
  fs::path base_;
};

TEST_F(EarlierData, CopiesOnceWhileTheNewFolderHasNoSettings) {
  put(earlier() / "config.json", "{\"old\":1}");
  put(earlier() / "searches.json", "S");
  copy_earlier_data(data(), "app.brindlet");
  EXPECT_EQ(text(data() / "config.json"), "{\"old\":1}");
  EXPECT_EQ(text(data() / "searches.json"), "S");
  EXPECT_FALSE(fs::exists(data() / "market-searches.json"));
  // With config.json in place nothing is copied again.
  put(earlier() / "market-searches.json", "M");
  copy_earlier_data(data(), "app.brindlet");
  EXPECT_FALSE(fs::exists(data() / "market-searches.json"));
}

TEST_F(EarlierData, KeepsFilesAlreadyThereAndNeedsTheOldSettings) {
  put(earlier() / "searches.json", "old");
  copy_earlier_data(data(), "app.brindlet");
  EXPECT_FALSE(fs::exists(data()));  // no config.json in the earlier folder

  put(earlier() / "config.json", "C");
  // Makes the new folder without config.json, so the copy still runs but must not overwrite this
  // file.
  put(data() / "searches.json", "new");
  copy_earlier_data(data(), "app.brindlet");
  EXPECT_EQ(text(data() / "searches.json"), "new");
  EXPECT_EQ(text(data() / "config.json"), "C");
}

TEST_F(EarlierData, AFolderNotNamedAfterTheIdentifierIsLeftAlone) {
  put(earlier() / "config.json", "C");
  fs::path other = base_ / "brindlet-fallback";
  copy_earlier_data(other, "app.brindlet");
  EXPECT_FALSE(fs::exists(other));
}

}  // namespace
}  // namespace brindlet
