// The one change step of the builds against a real builds.json in a
// temporary data folder: what is written, what memory holds, and the
// events after, for a change that lands and for each way one fails.
#include "builds/builds_change.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/store_file.h"
#include "builds/builds_file.h"
#include "support/temp_folder.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUnreadText = "Your builds can't be read, so nothing is changed. Restart the app.";
constexpr const char* kDiskText = "Your changes couldn't be saved. Check that your disk isn't full, then try again.";

// "window:name" of each event, in order.
std::vector<std::string> event_list(const RecordingEventSender& events) {
  std::vector<std::string> out;
  for (const auto& e : events.events()) out.push_back(e.window + ":" + e.name);
  return out;
}

// Compared as a whole list, so an extra event, a missing one or a swapped order fails the test.
const std::vector<std::string> kAfterChange = {"main:builds", "price:price"};

// last equals the highest id, and the fields not set here keep their defaults. Each call builds
// the same document, so tests can use it both as the start and as the base of what they expect.
Builds two_builds() {
  Builds builds;
  builds.last = 2;
  for (std::uint64_t id : {1, 2}) {
    Build build;
    build.id = id;
    build.name = "build " + std::to_string(id);
    builds.all.push_back(build);
  }
  return builds;
}

class BuildsChange : public ::testing::Test {
 protected:
  fs::path file() const { return folder_.path() / "builds.json"; }

  // A file that can't be read gives a marker, so a comparison fails with a clear difference
  // instead of reading an empty result.
  std::string on_disk() const {
    auto read = read_file_bytes(file());
    return read ? *read : "<none>";
  }

  // The store as start-up leaves it after finding `bytes` in builds.json.
  void start_with(const std::string& bytes) {
    // The unnamed stream closes at the end of this statement, so the bytes are on disk before
    // load_builds reads them. Opening it also empties the file of an earlier row's bytes.
    std::ofstream(file(), std::ios::binary) << bytes;
    shared_.builds.builds_store.replace(load_builds(folder_.path()));
  }

  // Uses the same writer as the file, so memory and disk can be compared as plain strings.
  std::string in_memory() { return write_builds(shared_.builds.builds_store.copy().document); }

  // Needs at least one build in the store, since front() on an empty list is undefined.
  Result<void> rename_first(const std::string& name) {
    return change_builds(shared_, events_, [&](Builds& builds) -> Result<void> {
      builds.all.front().name = name;
      return {};
    });
  }

  testing::TempFolder folder_;
  Shared shared_{folder_.path() / "config.json"};
  RecordingEventSender events_;
};

TEST_F(BuildsChange, AChangeIsWrittenThenPutInPlaceThenAnnounced) {
  start_with(write_builds(two_builds()));
  // Set beforehand so the test can show that a change that lands clears it.
  shared_.builds.builds_store.with([](BuildsStore& store) { store.rewrite_owed = true; });

  ASSERT_TRUE(rename_first("renamed").ok());
  Builds expected = two_builds();
  expected.all.front().name = "renamed";
  EXPECT_EQ(on_disk(), write_builds(expected));
  EXPECT_EQ(in_memory(), write_builds(expected));
  EXPECT_FALSE(shared_.builds.builds_store.copy().rewrite_owed);
  EXPECT_EQ(event_list(events_), kAfterChange);
}

TEST_F(BuildsChange, AMissingFileIsCreatedByTheFirstChange) {
  // With no file there, the loaded store must still accept changes, unlike the one loaded from
  // broken bytes in the next test.
  shared_.builds.builds_store.replace(load_builds(folder_.path()));
  ASSERT_TRUE(change_builds(shared_, events_, [](Builds& builds) -> Result<void> {
                builds.last = 1;
                return {};
              }).ok());
  EXPECT_EQ(on_disk(), R"({"last":1,"active":null,"all":[]})");
  EXPECT_EQ(event_list(events_), kAfterChange);
}

TEST_F(BuildsChange, AFailedChangeLeavesMemoryAndFileAndSendsNothing) {
  const std::string before = write_builds(two_builds());
  const struct {
    const char* what;
    // Cutting the first character drops the opening brace, so the first row's bytes are no longer
    // valid JSON.
    std::string start;       // builds.json's bytes at start
    // A folder with this name blocks the new file that the save has to create, which makes the
    // write fail without a full disk.
    bool folder_in_the_way;  // a folder named builds.json.new
    bool change_fails;       // the change itself answers an error
    const char* text;
  } cases[] = {
      {"an unread store", before.substr(1), false, false, kUnreadText},
      {"a write that fails", before, true, false, kDiskText},
      {"a change that fails", before, false, true, "This build isn't here anymore."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder left by an earlier row would make this row's write fail too.
    fs::remove_all(folder_.path() / "builds.json.new");
    start_with(c.start);
    if (c.folder_in_the_way) fs::create_directory(folder_.path() / "builds.json.new");
    shared_.builds.builds_store.with([](BuildsStore& store) { store.rewrite_owed = true; });
    // Measured rather than assumed, because the unread store doesn't hold the two builds.
    const std::string memory = in_memory();
    events_.clear();

    bool changed = false;
    Result<void> answer = change_builds(shared_, events_, [&](Builds& builds) -> Result<void> {
      changed = true;
      // Empties the list before any failure, so an edit made straight on the stored document would
      // show in the memory comparison below.
      builds.all.clear();
      if (c.change_fails) return fail("This build isn't here anymore.");
      return {};
    });
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), c.text);
    EXPECT_EQ(on_disk(), c.start);
    EXPECT_EQ(in_memory(), memory);
    EXPECT_TRUE(shared_.builds.builds_store.copy().rewrite_owed);
    EXPECT_TRUE(events_.events().empty());
    // Compares pointers, not characters. It works because the row was filled from kUnreadText
    // itself; a row spelling out the same words might not match.
    if (c.text == kUnreadText) {
      EXPECT_FALSE(changed);  // refused before any change
    }
  }
}

TEST(FindBuild, FindsTheFirstBuildWithTheId) {
  Builds builds = two_builds();
  // Gives id 1 to two builds, so the name found tells which one won: "build 1", not "a second
  // build 1".
  builds.all.push_back(builds.all.front());
  builds.all.back().name = "a second build 1";
  const struct {
    std::uint64_t id;
    const char* name;  // null: none found
  } cases[] = {{1, "build 1"}, {2, "build 2"}, {3, nullptr}, {0, nullptr}};
  for (const auto& c : cases) {
    // Looks up through a const reference and then an editable one; both must give the same
    // element, or null for ids 3 and 0.
    const Build* found = find_build(std::as_const(builds), c.id);
    Build* editable = find_build(builds, c.id);
    EXPECT_EQ(found, editable) << c.id;
    if (c.name) {
      ASSERT_TRUE(found) << c.id;
      EXPECT_EQ(found->name, c.name);
    } else {
      EXPECT_FALSE(found) << c.id;
    }
  }
}

}  // namespace
}  // namespace brindlet
