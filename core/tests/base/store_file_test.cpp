/*
 * Checks naming, replacing, copying and reading of small files against a real file system, with a
 * temporary folder made per test. The writers return a value that tests true on failure, so
 * ASSERT_FALSE around a write asks for success; the readers return a Result holding bytes or a
 * failure. A typical test sets up a starting state, calls the function, then checks the error's
 * kind and code, the bytes now at the path and the names left in the folder, which would betray a
 * stray temporary file. Steps that change limits or privileges, or that might hang, run in a child
 * process whose exit code tells the parent which check failed.
 */
#include "base/store_file.h"
#include "support/child_run.h"
#include "support/killed_writer.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace brindlet {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the system temporary folder, removed afterwards.
using TempFolder = testing::TempFolder;
using testing::run_unprivileged;

std::string read_all(const fs::path& path) {
  // A failed read is a non-fatal failure and yields an empty string. A comparison with "" would
  // then match, but the test still fails through the expectation below.
  Result<std::string> read = read_file_bytes(path);
  EXPECT_TRUE(read.ok()) << path << ": " << read.error();
  return read ? read.value() : std::string();
}

// Directory iteration has no fixed order, so the names are sorted and callers must list the
// expected ones alphabetically. Subfolders are named but not entered.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// ---------------------------------------------------------------------------
// temporary_path

struct TempPathCase {
  const char* store;
  // Written without a leading dot. It takes the place of the old extension, so a caller that wants
  // to keep "json" in the name has to repeat it.
  const char* extension;
  const char* expected;
};

// For "config.json" with "json.tmp", ".json" goes and ".json.tmp" comes, giving "config.json.tmp";
// "searches.json" with "broken.json" gives "searches.broken.json". A dot in a folder name does not
// count, the leading dot of ".hidden" starts no extension, and the lone final dot of "trailing."
// is replaced rather than doubled.
TEST(TemporaryPath, ReplacesOnlyTheLastExtensionOfTheFileName) {
  const TempPathCase cases[] = {
      {"config.json", "json.tmp", "config.json.tmp"},
      {"/data/app.brindlet/config.json", "json.tmp", "/data/app.brindlet/config.json.tmp"},
      {"My.Build.build", "build.new", "My.Build.build.new"},
      {"builds/a.b.c.build", "build.new", "builds/a.b.c.build.new"},
      {"noext", "json.new", "noext.json.new"},
      {"/home/u/dot.folder/noext", "json.new", "/home/u/dot.folder/noext.json.new"},
      {"/home/u/dot.folder/notes.json", "json.new", "/home/u/dot.folder/notes.json.new"},
      {"searches.json", "broken.json", "searches.broken.json"},
      {".hidden", "json.tmp", ".hidden.json.tmp"},
      {"trailing.", "json.tmp", "trailing.json.tmp"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(temporary_path(c.store, c.extension), fs::path(c.expected)) << c.store << " + " << c.extension;
  }
}

// ---------------------------------------------------------------------------
// write_store_bytes: single writes

TEST(WriteStoreBytes, CreatesAMissingStoreAndReplacesAnExistingOne) {
  TempFolder dir;
  const fs::path store = dir.path() / "config.json";

  ASSERT_FALSE(write_store_bytes(store, "{\"a\":1}", "json.tmp", false));
  EXPECT_EQ(read_all(store), "{\"a\":1}");

  ASSERT_FALSE(write_store_bytes(store, "{}", "json.tmp", false));
  EXPECT_EQ(read_all(store), "{}");
  // The temporary file took the store's place: only the store is left.
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"config.json"});
}

TEST(WriteStoreBytes, WritesEmptyAndBinaryBytesUnchanged) {
  TempFolder dir;
  const fs::path store = dir.path() / "blob.build";
  // The explicit length of 6 keeps the zero byte and what follows it; built from the literal
  // alone, the string would end after "a".
  const std::string binary("a\0b\r\n\xff", 6);
  ASSERT_FALSE(write_store_bytes(store, binary, "build.new", false));
  EXPECT_EQ(read_all(store), binary);
  // Empty content is a valid store: it must replace the six bytes already there, not be skipped as
  // nothing to write.
  ASSERT_FALSE(write_store_bytes(store, "", "build.new", false));
  EXPECT_EQ(read_all(store), "");
}

TEST(WriteStoreBytes, CreatesTheFolderAndItsParentsOnlyWhenAsked) {
  TempFolder dir;
  const fs::path store = dir.path() / "one" / "two" / "config.json";

  // Two folder levels are missing and the last argument forbids making them. The answer is an io
  // error; the kind not_found is what the reader gives for an absent file.
  auto refused = write_store_bytes(store, "x", "json.tmp", false);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->kind, ErrorKind::io);
  EXPECT_EQ(refused->code, std::errc::no_such_file_or_directory);
  EXPECT_TRUE(names_in(dir.path()).empty()) << "nothing may be created";

  ASSERT_FALSE(write_store_bytes(store, "x", "json.tmp", true));
  EXPECT_EQ(read_all(store), "x");
  // An existing folder is no error.
  ASSERT_FALSE(write_store_bytes(store, "y", "json.tmp", true));
  EXPECT_EQ(read_all(store), "y");
}

TEST(WriteStoreBytes, FolderThatCannotBeCreatedIsAnIoFailure) {
  TempFolder dir;
  // A regular file stands where a parent folder is needed, which makes folder creation fail
  // whatever the user's permissions.
  const fs::path blocker = dir.path() / "file";
  ASSERT_FALSE(write_file_direct(blocker, "not a folder"));

  auto error = write_store_bytes(blocker / "sub" / "config.json", "x", "json.tmp", true);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, ErrorKind::io);
  // Any set code will do here; the test does not fix which one the system reports.
  EXPECT_TRUE(error->code);
  EXPECT_EQ(read_all(blocker), "not a folder");
}

TEST(WriteStoreBytes, LeftoverTemporaryFileIsEmptiedAndOverwritten) {
  TempFolder dir;
  const fs::path store = dir.path() / "notes.json";
  const fs::path temp = dir.path() / "notes.json.new";
  ASSERT_FALSE(write_store_bytes(store, "[\"old\"]", "json.new", false));
  // A long, half-written leftover of an earlier failed write.
  ASSERT_FALSE(write_file_direct(temp, std::string(10000, 'z')));

  // The new text has 7 bytes and the leftover 10000. Without truncation on open, 9993 stale bytes
  // would follow the new text into the store.
  ASSERT_FALSE(write_store_bytes(store, "[\"new\"]", "json.new", false));
  EXPECT_EQ(read_all(store), "[\"new\"]");
  EXPECT_FALSE(fs::exists(temp));
}

TEST(WriteStoreBytes, RefusedRenameKeepsTheStoreAndRemovesTheTemporaryFile) {
  TempFolder dir;
  // The store's name is taken by a non-empty folder: rename cannot replace it.
  const fs::path store = dir.path() / "builds.json";
  fs::create_directory(store);
  // The inner file also serves as a witness: it is read at the end to show that the folder's
  // contents survived the refused rename.
  ASSERT_FALSE(write_file_direct(store / "keep", "kept"));

  const std::string text = "[" + std::string(5000, '7') + "]";
  auto error = write_store_bytes(store, text, "json.new", false);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, ErrorKind::io);
  // Systems may report either code when a file is renamed onto a non-empty folder, so both are
  // accepted.
  EXPECT_TRUE(error->code == std::errc::is_a_directory || error->code == std::errc::directory_not_empty)
      << error->code.message();
  EXPECT_FALSE(fs::exists(dir.path() / "builds.json.new"));
  EXPECT_EQ(read_all(store / "keep"), "kept");
}

// A full disk, as the file-size limit of a child process makes it: each
// write fails part way through its temporary file.
TEST(WriteStoreBytes, ATemporaryFileThatCannotBeFilledIsRemoved) {
  TempFolder dir;
  const fs::path store = dir.path() / "config.json";
  ASSERT_FALSE(write_store_bytes(store, "old", "json.tmp", false));
  // Four times the 64 KiB limit set in the child, so a write has to stop part way.
  const std::string large(256 * 1024, 'x');
  const fs::path source = dir.path() / "source";
  // The source must be complete before the limit exists, which is why the parent writes it.
  ASSERT_FALSE(write_file_direct(source, large));
  const fs::path copied = dir.path() / "config.broken.json";

  // The limit belongs to a process and a lowered hard limit cannot be raised again without
  // privilege, so it is set in a child and cannot disturb later tests. The return codes are 10 for
  // failed setup, 1 for the write and 2 for the copy.
  const int code = testing::run_in_child([&] {
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 64 * 1024;
    // By default SIGXFSZ ends the process at the limit. Ignoring it makes the write call fail with
    // EFBIG instead, which is the path under test.
    if (::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    auto written = write_store_bytes(store, large, "json.tmp", false);
    if (!written || written->code != std::errc::file_too_large) return 1;
    auto copy = copy_to_store(source, copied, "json.tmp");
    if (!copy || copy->code != std::errc::file_too_large) return 2;
    return 0;
  });
  ASSERT_EQ(code, 0);
  EXPECT_EQ(read_all(store), "old");
  EXPECT_FALSE(fs::exists(copied));
  // The listing covers the temporary files of both calls at once: neither the write nor the copy
  // may leave one.
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"config.json", "source"}));
}

// A folder its user may write in but not read (mode 0300) takes the rename
// but cannot be opened to flush it: the new store is in place, and that is
// what the writer answers.
TEST(WriteStoreBytes, AFolderFlushThatFailsAfterTheRenameIsADoneWrite) {
  TempFolder dir;
  const fs::path folder = dir.path() / "data";
  fs::create_directory(folder);
  const fs::path store = folder / "builds.json";
  ASSERT_FALSE(write_store_bytes(store, "old", "json.new", false));
  // The temporary folder itself has to let other users pass, or the unprivileged child could not
  // reach the folder inside it.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0300), 0);

  // Root is not held back by mode bits, so as root the flush would succeed and the case would not
  // arise. The child therefore has to run without privileges.
  const int code = run_unprivileged(folder, [&] {
    if (auto error = write_store_bytes(store, "new", "json.new", false)) return 1;
    return 0;
  });
  ASSERT_NE(code, testing::kNoUnprivilegedChild) << "could not drop privileges";
  EXPECT_EQ(code, 0);
  ::chmod(folder.c_str(), 0700);
  EXPECT_EQ(read_all(store), "new");
  // Listing the folder needs read permission, so this works only after the mode has been set back
  // to 0700.
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"builds.json"});
}

TEST(WriteStoreBytes, TemporaryFileThatCannotBeOpenedKeepsTheOldStore) {
  TempFolder dir;
  const fs::path store = dir.path() / "account.json";
  ASSERT_FALSE(write_store_bytes(store, "old", "json.tmp", false));
  fs::create_directory(dir.path() / "account.json.tmp");  // blocks the temporary file

  auto error = write_store_bytes(store, "new", "json.tmp", false);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, ErrorKind::io);
  // The code is that of opening the temporary path for writing, where a folder gives EISDIR. The
  // store itself has not been touched at that point.
  EXPECT_EQ(error->code, std::errc::is_a_directory);
  EXPECT_EQ(read_all(store), "old");
}

TEST(WriteStoreBytes, UnwritableFolderIsAnIoFailure) {
  TempFolder dir;
  const fs::path folder = dir.path() / "readonly";
  fs::create_directory(folder);
  const fs::path store = folder / "config.json";
  ASSERT_FALSE(write_store_bytes(store, "old", "json.tmp", false));
  // Mode 0500 allows listing and entering but no new names, so the temporary file cannot be
  // created. The first write has to come before this.
  ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
  if (::geteuid() == 0) {
    // The unprivileged child must be able to reach the folder.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  }

  // Here 1 is the wanted answer: 0 means the write went through, 2 a wrong kind and 3 an io error
  // with another code.
  int code = run_unprivileged(folder, [&] {
    auto error = write_store_bytes(store, "new", "json.tmp", false);
    if (!error) return 0;
    if (error->kind != ErrorKind::io) return 2;
    return error->code == std::errc::permission_denied ? 1 : 3;
  });
  ASSERT_NE(code, testing::kNoUnprivilegedChild) << "could not drop privileges";
  EXPECT_EQ(code, 1) << "expected an io failure with EACCES";
  EXPECT_EQ(read_all(store), "old");
  EXPECT_FALSE(fs::exists(folder / "config.json.tmp"));
  ::chmod(folder.c_str(), 0700);
}

// ---------------------------------------------------------------------------
// write_store_bytes through symbolic links

// Players keep a store elsewhere and link it in: a write replaces the file
// the links end at and leaves every link as it was.
TEST(WriteStoreBytes, WritesThroughLinksToTheirTarget) {
  struct Case {
    const char* name;
    // A relative target is resolved from the folder that holds the link, so "../kept/config.json"
    // in "data" leads to "kept/config.json" beside it. A link may be made before its target
    // exists, which the chain relies on.
    std::vector<std::pair<const char*, const char*>> links;  // link -> target, in the order made
    const char* target;                                      // where the bytes must end up
    bool target_exists;
  };
  const Case cases[] = {
      {"relative link to another folder", {{"config.json", "../kept/config.json"}}, "kept/config.json", true},
      {"chain of two links",
       {{"config.json", "middle.json"}, {"middle.json", "../kept/real.json"}},
       "kept/real.json",
       true},
      {"link to a missing file in an existing folder", {{"config.json", "../kept/new.json"}}, "kept/new.json", false},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    const fs::path data = dir.path() / "data";
    fs::create_directories(data);
    fs::create_directories(dir.path() / "kept");
    const fs::path target = dir.path() / c.target;
    if (c.target_exists) {
      ASSERT_FALSE(write_file_direct(target, "old"));
    }
    // The target comes first and the link's own path second.
    for (const auto& [link, to] : c.links) fs::create_symlink(to, data / link);

    ASSERT_FALSE(write_store_bytes(data / "config.json", "{\"new\":1}", "json.tmp", true)) << c.name;
    EXPECT_EQ(read_all(target), "{\"new\":1}") << c.name;
    for (const auto& [link, to] : c.links) {
      EXPECT_TRUE(fs::is_symlink(data / link)) << c.name << ": " << link;
      // Reading the link returns its stored text unresolved, so a link that was made anew with an
      // absolute path would be noticed, even if it led to the same file.
      EXPECT_EQ(fs::read_symlink(data / link), fs::path(to)) << c.name << ": " << link;
    }
    // The target's folder is checked as well as the links' folder, since a temporary file could be
    // left in either.
    EXPECT_EQ(names_in(dir.path() / "kept"), std::vector<std::string>{target.filename()}) << c.name;
    // Only the links live here, so the chain case expects two names and the others one.
    EXPECT_EQ(names_in(data).size(), c.links.size()) << c.name << ": no temporary file is left";
  }
}

// What the writer refuses to write through: each case leaves the link and
// what it names untouched, and makes no file or folder anywhere.
TEST(WriteStoreBytes, RefusesLinksThatLeadToNoFile) {
  TempFolder dir;
  const fs::path pipe = dir.path() / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  struct Case {
    const char* name;
    fs::path to;
    // The expected answer of is_not_a_file: true where the link ends at something that exists but
    // is no regular file, false where the path cannot be followed to an end.
    bool not_a_file;
    std::errc code;
  };
  const Case cases[] = {
      {"a pipe", pipe, true, std::errc::invalid_argument},
      {"a device", "/dev/null", true, std::errc::invalid_argument},
      {"a file in a missing folder", dir.path() / "missing" / "config.json", false,
       std::errc::no_such_file_or_directory},
      {"itself, through another link", dir.path() / "loop.json", false, std::errc::too_many_symbolic_link_levels},
  };
  // This link points back at the store's name. It closes a loop only in the last case, when
  // config.json in turn points at loop.json.
  fs::create_symlink(dir.path() / "config.json", dir.path() / "loop.json");
  for (const auto& c : cases) {
    const fs::path store = dir.path() / "config.json";
    // Removing a symbolic link removes the link and not what it names, so /dev/null and the pipe
    // are not affected. In the first round nothing is there, which is no error.
    fs::remove(store);
    fs::create_symlink(c.to, store);
    // Taken after the link is made, so the later comparison shows just what the writer added. In
    // the missing-folder case it proves that no folder was created, although creation was allowed.
    const auto before = names_in(dir.path());

    auto error = write_store_bytes(store, "{}", "json.tmp", /*create_folder=*/true);
    ASSERT_TRUE(error) << c.name;
    EXPECT_EQ(error->kind, ErrorKind::io) << c.name << ": " << error->text;
    EXPECT_EQ(is_not_a_file(*error), c.not_a_file) << c.name << ": " << error->text;
    EXPECT_EQ(error->code, c.code) << c.name << ": " << error->code.message();
    EXPECT_EQ(fs::read_symlink(store), c.to) << c.name;
    EXPECT_EQ(names_in(dir.path()), before) << c.name;
  }
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  // A temporary file placed next to the link's target would appear here, outside the test's own
  // folder, where the listing above cannot see it.
  EXPECT_FALSE(fs::exists("/dev/null.json.tmp"));
}

// ---------------------------------------------------------------------------
// copy_to_store

TEST(CopyToStore, ReplacesTheStoreWithAWholeCopy) {
  TempFolder dir;
  std::string big;
  // Since 13 is odd, the low byte runs through all 256 values before repeating. The largest
  // product, 3899987, fits an int.
  for (int i = 0; i < 300000; ++i) big.push_back(static_cast<char>(i * 13));  // several pieces
  const fs::path source = dir.path() / "config.json";
  const fs::path copy = dir.path() / "config.broken.json";
  ASSERT_FALSE(write_file_direct(source, big));
  ASSERT_FALSE(write_file_direct(copy, std::string(400000, 'e')));  // an earlier, longer copy

  ASSERT_FALSE(copy_to_store(source, copy, "json.tmp"));
  EXPECT_EQ(read_all(copy), big);
  EXPECT_EQ(read_all(source), big);
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"config.broken.json", "config.json"}));
}

// For a folder the copy expects is_a_directory with is_not_a_file false, while read_file_bytes is
// expected to answer true for one; code that handles both must not assume the same flag.
TEST(CopyToStore, CopiesOnlyARegularFile) {
  TempFolder dir;
  const fs::path copy = dir.path() / "config.broken.json";
  const fs::path pipe = dir.path() / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::create_directory(dir.path() / "folder");
  struct Case {
    fs::path source;
    bool not_a_file;
    std::errc code;
  } cases[] = {
      {pipe, true, std::errc::invalid_argument},
      {"/dev/zero", true, std::errc::invalid_argument},
      {dir.path() / "folder", false, std::errc::is_a_directory},
      {dir.path() / "missing", false, std::errc::no_such_file_or_directory},
  };
  ASSERT_FALSE(write_file_direct(copy, "earlier"));
  for (const auto& c : cases) {
    // Opening a pipe without a writer can block and /dev/zero never ends, so a copy that failed to
    // refuse them would stall the whole run if it were made in this process.
    const int code = testing::run_in_child([&] {
      auto error = copy_to_store(c.source, copy, "json.tmp");
      if (!error) return 1;
      if (error->kind != ErrorKind::io || is_not_a_file(*error) != c.not_a_file) return 2;
      return error->code == c.code ? 0 : 3;
    });
    EXPECT_EQ(code, 0) << c.source;
    // The earlier copy must outlive every refused source: a failure may not empty or remove what
    // is already at the destination.
    EXPECT_EQ(read_all(copy), "earlier") << c.source;
  }
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"config.broken.json", "folder", "pipe"}));
}

// ---------------------------------------------------------------------------
// The kill test: a writer killed at random moments never leaves a torn store.

// Version k: a header with its number and fill length, k%10 repeated, trailer.
std::string version_text(unsigned long k) {
  // The length depends on k alone, so the checker can rebuild the text that a writer in another
  // process or thread produced, without sharing anything but the number.
  std::minstd_rand lengths(static_cast<unsigned>(k) + 1);
  // Between 1000 and 200999 characters. For k = 0 the seed is 1 and the generator's first value
  // 48271, giving 49271; for k = 1 it is 96542, giving 97542. Differing lengths expose a long
  // version's tail left behind a shorter one.
  const size_t fill = 1000 + lengths() % 200000;
  std::string text = "{\"version\":" + std::to_string(k) + ",\"fill\":" + std::to_string(fill) + ",\"data\":\"";
  text.append(fill, static_cast<char>('0' + k % 10));
  text += "\"}";
  return text;
}

// The version number of a whole text, or -1 when it is not a whole version.
long whole_version(const std::string& text) {
  unsigned long k = 0;
  size_t fill = 0;
  int used = 0;
  // %n does not count towards the result, so a full header gives 2 with used above zero. A text
  // cut off at {"version":3,"fill":12 also gives 2, but never reaches %n and leaves used at 0.
  if (std::sscanf(text.c_str(), "{\"version\":%lu,\"fill\":%zu,\"data\":\"%n", &k, &fill, &used) != 2 || used == 0) {
    return -1;
  }
  // The parsed number only says which version to rebuild; the verdict is a comparison of the
  // entire text. A missing end, extra bytes or a mix of two versions, or a wrong fill value, all
  // give -1.
  return text == version_text(k) ? static_cast<long>(k) : -1;
}

TEST(WriteStoreBytes, KilledWriterLeavesTheOldOrTheNewStoreWhole) {
  TempFolder dir;
  const fs::path store = dir.path() / "progress.json";
  // Until the first complete write the store may be missing. Once it has been seen, a missing
  // store is a failure, because a replacement must not pass through a moment without a file.
  bool seen_store = false;
  long last_version = -1;
  int rounds_with_progress = 0;
  // The first callback writes version k and tells whether that worked; the second inspects what
  // the killed writer left. Leftover temporary files are not checked, since a killed process
  // cannot clean up after itself.
  testing::kill_writer_repeatedly(
      {}, [&](unsigned long k) { return !write_store_bytes(store, version_text(k), "json.new", false); },
      [&](int round, unsigned long first) {
        Result<std::string> read = read_file_bytes(store);
        if (!read.ok()) {
          // An ASSERT inside a lambda returns from the lambda alone, which must return void, and
          // does not end the surrounding test.
          ASSERT_TRUE(is_missing(read.failure())) << read.error();
          ASSERT_FALSE(seen_store) << "round " << round << ": the store vanished";
          return;
        }
        seen_store = true;
        const long version = whole_version(read.value());
        ASSERT_GE(version, 0) << "round " << round << ": torn store of " << read.value().size() << " bytes";
        // An equal version is allowed, because a writer may be killed before it completes a single
        // replacement.
        ASSERT_GE(version, last_version) << "round " << round << ": the store went back";
        if (version >= static_cast<long>(first)) ++rounds_with_progress;
        last_version = version;
      });
  // Without this the test could pass with the store absent in every round, having proved nothing
  // about whole files.
  EXPECT_TRUE(seen_store);
  // How many rounds got past a first write depends on timing, so the number is recorded in the
  // test report rather than asserted.
  RecordProperty("rounds_with_progress", rounds_with_progress);
}

// ---------------------------------------------------------------------------
// write_cache_bytes

TEST(WriteCacheBytes, ConcurrentWritersNeverTearTheFileAndLeaveNoTemporaryFiles) {
  TempFolder dir;
  const fs::path cache = dir.path() / "trade" / "names-de.json";  // folder made by the writer
  constexpr int kWrites = 60;
  std::atomic<int> failures{0};
  std::atomic<int> writers_done{0};

  // Both threads write to the same path, with versions 10 to 69 and 5000 to 5059, so no text is
  // produced by both.
  auto writer = [&](unsigned long base) {
    for (int i = 0; i < kWrites; ++i) {
      if (write_cache_bytes(cache, version_text(base + i))) ++failures;
    }
    // Counted after the thread's last write, so the reading loop below runs until both writers
    // have finished.
    ++writers_done;
  };
  std::thread a(writer, 10), b(writer, 5000);

  int torn = 0, reads = 0;
  while (writers_done < 2) {
    Result<std::string> read = read_file_bytes(cache);
    if (!read.ok()) {
      // A missing file is normal before the first replacement and is simply retried; another kind
      // of read failure counts as a torn file.
      if (!is_missing(read.failure())) ++torn;
      continue;
    }
    ++reads;
    if (whole_version(read.value()) < 0) ++torn;
  }
  a.join();
  b.join();

  EXPECT_EQ(failures, 0);
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  // Which writer came last is open, so any whole version is accepted.
  EXPECT_GE(whole_version(read_all(cache)), 0);
  EXPECT_EQ(names_in(cache.parent_path()), std::vector<std::string>{"names-de.json"});
}

TEST(WriteCacheBytes, FailedRenameRemovesTheTemporaryFile) {
  TempFolder dir;
  const fs::path cache = dir.path() / "names-en.json";
  // A non-empty folder in the cache file's place makes the final rename fail after the data has
  // been written to the temporary file.
  fs::create_directory(cache);
  ASSERT_FALSE(write_file_direct(cache / "inside", "x"));

  auto error = write_cache_bytes(cache, "data");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, ErrorKind::io);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"names-en.json"});
}

// ---------------------------------------------------------------------------
// read_file_bytes and write_file_direct

// What the reader answers for each thing that can stand at the path. Each
// read runs in a child, so that a read that hangs fails instead of stalling;
// as root the child first becomes the user "nobody", so that permissions
// apply to it.
TEST(ReadFileBytes, TellsMissingApartFromWhatIsNoFileAndOtherFailures) {
  TempFolder dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);  // the unprivileged child must reach its files
  const fs::path pipe = dir.path() / "pipe.json";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // The mode given to mkfifo is cut down by the umask. Setting it again makes the pipe open to
  // all, so the child is refused for its type and not for lack of permission.
  ASSERT_EQ(::chmod(pipe.c_str(), 0666), 0);
  const fs::path folder = dir.path() / "folder.json";
  fs::create_directory(folder);
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  const fs::path locked = dir.path() / "locked.json";
  ASSERT_FALSE(write_file_direct(locked, "{}"));
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  struct Case {
    const char* name;
    fs::path path;
    ErrorKind kind;
    bool not_a_file;
    std::errc code;
  };
  const Case cases[] = {
      {"nothing there", dir.path() / "absent.json", ErrorKind::not_found, false, std::errc::no_such_file_or_directory},
      {"a folder", folder, ErrorKind::io, true, std::errc::is_a_directory},
      {"a pipe", pipe, ErrorKind::io, true, std::errc::invalid_argument},
      {"a file without read permission", locked, ErrorKind::io, false, std::errc::permission_denied},
  };
  for (const auto& c : cases) {
    const int code = testing::run_in_child([&] {
      const uid_t nobody = 65534;
      // The group has to change first: after setuid the process no longer has the right to change
      // it. When the tests do not run as root, no switch is needed and the locked file already
      // refuses its owner.
      if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) return 101;
      Result<std::string> read = read_file_bytes(c.path);
      if (read.ok()) return 1;
      if (read.kind() != c.kind) return 2;
      // is_missing must agree with the kind in both directions: true for the absent file and false
      // for the other three cases.
      if (is_missing(read.failure()) != (c.kind == ErrorKind::not_found)) return 3;
      if (is_not_a_file(read.failure()) != c.not_a_file) return 4;
      return read.failure().code == c.code ? 0 : 5;
    });
    ASSERT_NE(code, testing::kNoUnprivilegedChild) << "could not drop privileges";
    EXPECT_EQ(code, 0) << c.name << (code == testing::kChildHung ? ": the read hung" : "");
  }
}

// A pipe with no writer once made the open wait for ever, and a link to
// /dev/zero read until memory ran out; both are refused at once now. Each
// read runs in a child so that a hang fails the test instead of stalling it.
TEST(ReadFileBytes, RefusesWhatIsNoRegularFileWithoutWaiting) {
  TempFolder dir;
  const fs::path pipe = dir.path() / "pipe.json";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const fs::path zero = dir.path() / "zero.json";
  fs::create_symlink("/dev/zero", zero);
  const fs::path linked_pipe = dir.path() / "linked.json";
  // The link stores the bare file name, which resolves in the link's own folder. It shows that a
  // pipe is recognised behind a link too.
  fs::create_symlink(pipe.filename(), linked_pipe);
  for (const fs::path& path : {pipe, zero, linked_pipe}) {
    const int code = testing::run_in_child([&] {
      Result<std::string> read = read_file_bytes(path);
      if (read.ok()) return 1;
      if (read.kind() != ErrorKind::io || !is_not_a_file(read.failure())) return 2;
      return read.failure().code == std::errc::invalid_argument ? 0 : 3;
    });
    EXPECT_EQ(code, 0) << path << (code == testing::kChildHung ? ": the read hung" : "");
  }
  EXPECT_TRUE(fs::is_fifo(pipe));
}

TEST(ReadFileBytes, FollowsALinkToARegularFile) {
  TempFolder dir;
  fs::create_directory(dir.path() / "kept");
  ASSERT_FALSE(write_file_direct(dir.path() / "kept" / "real.json", "{\"a\":1}"));
  fs::create_symlink("kept/real.json", dir.path() / "config.json");
  EXPECT_EQ(read_all(dir.path() / "config.json"), "{\"a\":1}");
}

TEST(ReadFileBytesAtMost, RefusesAFileOverTheBound) {
  TempFolder dir;
  const fs::path file = dir.path() / "config.json";
  struct Case {
    std::size_t size;
    // The bound is inclusive: 100 bytes pass a bound of 100 and 101 do not, and a bound of 0 still
    // accepts an empty file.
    std::uint64_t bound;
    bool read;
  } cases[] = {
      {0, 0, true},
      {1, 0, false},
      {100, 100, true},
      {101, 100, false},
      {200000, 200000, true},  // several read buffers
      {200001, 200000, false},
  };
  for (const auto& c : cases) {
    const std::string bytes(c.size, 'x');
    ASSERT_FALSE(write_file_direct(file, bytes));
    Result<std::string> read = read_file_bytes_at_most(file, c.bound);
    ASSERT_EQ(read.ok(), c.read) << c.size << " bytes, bound " << c.bound;
    if (c.read) {
      EXPECT_EQ(read.value(), bytes);
    } else {
      EXPECT_EQ(read.kind(), ErrorKind::io);
      EXPECT_EQ(read.failure().code, std::errc::file_too_large);
      // An oversized file is still a regular file, so callers can tell this refusal from that of a
      // pipe or device.
      EXPECT_FALSE(is_not_a_file(read.failure()));
    }
  }
}

// /proc files say they are empty: the bound holds while reading as well.
TEST(ReadFileBytesAtMost, HoldsTheBoundForAFileThatSaysItIsEmpty) {
  Result<std::string> whole = read_file_bytes("/proc/self/maps");
  ASSERT_TRUE(whole.ok()) << whole.error();
  // Makes sure that there is more to read than the bound of 10 used next; otherwise the refusal
  // could not be expected.
  ASSERT_GT(whole.value().size(), 10u);
  // A check of the reported size alone would compare 0 with 10 and let the file through, so the
  // bytes must be counted as they arrive.
  Result<std::string> bounded = read_file_bytes_at_most("/proc/self/maps", 10);
  ASSERT_FALSE(bounded.ok());
  EXPECT_EQ(bounded.failure().code, std::errc::file_too_large);
}

TEST(ReadFileBytes, ReadsEmptyAndLargeFilesWhole) {
  TempFolder dir;
  ASSERT_FALSE(write_file_direct(dir.path() / "empty", ""));
  Result<std::string> empty = read_file_bytes(dir.path() / "empty");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty.value(), "");

  // Larger than one read buffer, with bytes of every value.
  std::string big;
  for (int i = 0; i < 300000; ++i) big.push_back(static_cast<char>(i * 7));
  ASSERT_FALSE(write_file_direct(dir.path() / "big", big));
  EXPECT_EQ(read_all(dir.path() / "big"), big);
}

TEST(WriteFileDirect, ReplacesALongerFileAndFailsInAMissingFolder) {
  TempFolder dir;
  const fs::path file = dir.path() / "searches.broken.json";
  ASSERT_FALSE(write_file_direct(file, std::string(4096, 'a')));
  // 5 bytes over 4096: the old content has to be cut off, not just overwritten from the start.
  ASSERT_FALSE(write_file_direct(file, "short"));
  EXPECT_EQ(read_all(file), "short");

  auto error = write_file_direct(dir.path() / "no" / "file", "x");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, ErrorKind::io);
  EXPECT_EQ(error->code, std::errc::no_such_file_or_directory);
}

TEST(WriteStoreBytes, NewFilesHonourTheUmask) {
  TempFolder dir;
  // The umask applies to the whole process, so the old one is put back before any assertion can
  // leave the test.
  const mode_t old = ::umask(0027);
  auto error = write_store_bytes(dir.path() / "config.json", "{}", "json.tmp", false);
  ::umask(old);
  ASSERT_FALSE(error);
  struct stat info {};
  ASSERT_EQ(::stat((dir.path() / "config.json").c_str(), &info), 0);
  // A file created with 0666 under the umask 0027 ends up as 0640. The rename keeps the temporary
  // file's mode, so that file must be created with the ordinary mode, not a private 0600. The mask
  // 0777 drops the file type bits.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

}  // namespace
}  // namespace brindlet
