// builds.json on disk: what start-up makes of each file it can find, and
// the writes that replace it whole or leave it as it was.
#include "builds/builds_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/json.h"
#include "base/store_file.h"
#include "support/child_run.h"
#include "support/killed_writer.h"
#include "support/save_faults.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using testing::file_bytes;
using testing::TempFolder;
using testing::write_file;

Builds one_build(std::uint64_t id, std::string name) {
  Build build;
  build.id = id;
  build.name = std::move(name);
  build.source = BuildSource::code;
  return Builds{id, id, {build}};
}

TEST(BuildsFile, StartUpLoadsOrLeavesTheStoreUnread) {
  const std::string good = write_builds(one_build(4, "Storm Bow"));
  const struct {
    const char* what;
    std::optional<std::string> file;  // none: no builds.json
    bool folder = false;              // a folder named builds.json
    bool loaded;
    std::uint64_t last;
  } cases[] = {
      {"no builds.json", std::nullopt, false, true, 0},
      {"an empty object", "{}", false, true, 0},
      {"a document", good, false, true, 4},
      {"a folder of that name", std::nullopt, true, false, 0},
      {"a document with a fault", good.substr(0, good.size() - 1), false, false, 0},
      {"an empty file", "", false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    const fs::path file = dir.path() / "builds.json";
    if (c.file) write_file(file, *c.file);
    if (c.folder) fs::create_directory(file);

    BuildsStore store = load_builds(dir.path());
    EXPECT_EQ(store.file.has_value(), c.loaded);
    if (store.file) {
      EXPECT_EQ(*store.file, file);
    }
    EXPECT_EQ(store.document.last, c.last);
    EXPECT_EQ(store.document.all.size(), c.last > 0 ? 1u : 0u);
    EXPECT_FALSE(store.rewrite_owed);
    if (c.file) {
      EXPECT_EQ(file_bytes(file), *c.file);  // loading never writes
    }
  }
}

TEST(BuildsFile, ASaveReplacesTheFileWholeAndReadsBack) {
  TempFolder dir;
  const fs::path file = dir.path() / "builds.json";
  write_file(file, "{}");
  // A temporary file left by an earlier failed rename is written afresh.
  write_file(dir.path() / "builds.json.new", std::string(5000, 'x'));

  const Builds builds = one_build(2, "Quote \" and tab \t");
  ASSERT_FALSE(save_builds(file, builds));
  EXPECT_EQ(file_bytes(file), write_builds(builds));
  EXPECT_FALSE(fs::exists(dir.path() / "builds.json.new"));

  BuildsStore store = load_builds(dir.path());
  ASSERT_TRUE(store.file);
  EXPECT_EQ(write_builds(store.document), write_builds(builds));
}

TEST(BuildsFile, AFailedSaveLeavesBuildsJsonAsItWas) {
  const std::string before = write_builds(one_build(1, "before"));
  for (const testing::SaveFault fault : testing::kSaveFaults) {
    SCOPED_TRACE(testing::fault_name(fault));
    TempFolder dir;
    const fs::path file = testing::file_with_fault(dir.path(), "builds.json", before, fault);
    std::optional<Error> failed = save_builds(file, one_build(2, "after"));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind, ErrorKind::io);
    testing::expect_left_as_it_was(file, before, fault);
  }
}

// builds.json is read and written under one bound: a document over it is
// never written, and a file over it is left unread at start.
TEST(BuildsFile, ADocumentOverTheBoundIsNeitherWrittenNorRead) {
  TempFolder dir;
  const fs::path file = dir.path() / "builds.json";
  const std::string before = write_builds(one_build(1, "before"));
  write_file(file, before);
  const Builds huge = one_build(2, std::string(kBuildsFileBytes, 'n'));
  std::optional<Error> refused = save_builds(file, huge);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->code, std::errc::file_too_large);
  EXPECT_EQ(file_bytes(file), before);

  write_file(file, write_builds(huge));
  BuildsStore store = load_builds(dir.path());
  EXPECT_FALSE(store.file);
  EXPECT_TRUE(store.document.all.empty());
}

// builds.json holds at most the builds the program ever stores: a file of
// more is left unread without being read whole, and a document of more is
// never written.
TEST(BuildsFile, AFileOfMoreBuildsThanEverStoredIsNeitherWrittenNorRead) {
  TempFolder dir;
  const fs::path file = dir.path() / "builds.json";
  auto many = [](std::size_t count) {
    Builds builds;
    for (std::size_t i = 1; i <= count; ++i) builds.all.push_back(one_build(i, "b" + std::to_string(i)).all[0]);
    builds.last = count;
    return builds;
  };

  write_file(file, write_builds(many(kMostStoredBuilds)));
  BuildsStore store = load_builds(dir.path());
  EXPECT_TRUE(store.file);
  EXPECT_EQ(store.document.all.size(), kMostStoredBuilds);

  const std::string before = file_bytes(file);
  std::optional<Error> refused = save_builds(file, many(kMostStoredBuilds + 1));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->code, std::errc::file_too_large);
  EXPECT_EQ(file_bytes(file), before);
  EXPECT_FALSE(save_builds(file, many(kMostStoredBuilds)));

  // Both forms of the document.
  const Builds over = many(kMostStoredBuilds + 1);
  std::string array_form = write_builds(over);
  array_form = "[" + std::to_string(over.last) + ",null," + array_form.substr(array_form.find('['));
  array_form.back() = ']';
  ASSERT_TRUE(read_json(array_form).ok()) << array_form.substr(0, 100);
  for (const std::string& text : {write_builds(over), array_form}) {
    write_file(file, text);
    BuildsStore unread = load_builds(dir.path());
    EXPECT_FALSE(unread.file);
    EXPECT_TRUE(unread.document.all.empty());
  }
}

// Once the new builds.json is renamed into place it is the truth, even when
// its folder cannot be flushed after (a folder its user may not read).
TEST(BuildsFile, ASaveWhoseFolderCannotBeFlushedIsDone) {
  TempFolder dir;
  const fs::path folder = dir.path() / "data";
  fs::create_directory(folder);
  const fs::path file = folder / "builds.json";
  write_file(file, write_builds(one_build(1, "before")));
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions(folder, fs::perms::owner_write | fs::perms::owner_exec);

  const Builds after = one_build(2, "after");
  const int code = testing::run_unprivileged(folder, [&] { return save_builds(file, after) ? 1 : 0; });
  fs::permissions(folder, fs::perms::owner_all);
  ASSERT_NE(code, testing::kNoUnprivilegedChild);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(file_bytes(file), write_builds(after));
}

TEST(BuildsFile, AKilledSaveLeavesTheOldOrTheNewDocumentWhole) {
  TempFolder dir;
  const fs::path file = dir.path() / "builds.json";
  // Documents of many sizes, so that a kill lands inside a write.
  auto version = [](unsigned long k) {
    return one_build(k + 1, std::string(1000 + (k * 7919) % 150000, static_cast<char>('a' + k % 26)));
  };
  std::uint64_t last_seen = 0;
  testing::kill_writer_repeatedly(
      {}, [&](unsigned long k) { return !save_builds(file, version(k)); },
      [&](int round, unsigned long) {
        if (!fs::exists(file)) {
          ASSERT_EQ(last_seen, 0u) << "round " << round << ": builds.json vanished";
          return;
        }
        BuildsStore store = load_builds(dir.path());
        ASSERT_TRUE(store.file) << "round " << round << ": torn builds.json";
        const std::uint64_t last = store.document.last;
        ASSERT_EQ(write_builds(store.document), write_builds(version(last - 1))) << "round " << round;
        ASSERT_GE(last, last_seen) << "round " << round << ": builds.json went back";
        last_seen = last;
      });
  EXPECT_GT(last_seen, 0u);
}

}  // namespace
}  // namespace brindlet
