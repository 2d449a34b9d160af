// What the store writer and the log reader count on from the system's file
// calls, beyond what their own tests reach: each system's body must pass.
#include "base/file_calls.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/store_file.h"
#include "support/temp_folder.h"

#if defined(__linux__)
#include <fcntl.h>
#endif

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

std::string read_at(SystemFile& file, std::uint64_t position, std::size_t size, std::error_code& err) {
  std::string bytes(size, '\0');
  std::size_t got = 99;
  err = file.read_at(position, bytes.data(), bytes.size(), got);
  bytes.resize(got);
  return bytes;
}

// The log reader asks for what it saw in the file's size; the file may have
// been cut since. The end is an answer, not a failure.
TEST(FileCalls, ReadingAtOrPastTheEndIsAnEndNotAFailure) {
  TempFolder dir;
  const fs::path path = dir.path() / "Client.txt";
  ASSERT_FALSE(write_file_direct(path, "0123456789"));
  SystemFile file;
  ASSERT_FALSE(open_file(path, OpenMode::read, file));

  std::error_code err;
  EXPECT_EQ(read_at(file, 7, 10, err), "789");
  EXPECT_FALSE(err) << err.message();
  EXPECT_EQ(read_at(file, 10, 10, err), "");
  EXPECT_FALSE(err) << err.message();
  EXPECT_EQ(read_at(file, 1u << 30, 10, err), "");
  EXPECT_FALSE(err) << err.message();
  EXPECT_EQ(read_at(file, 2, 3, err), "234");
  EXPECT_FALSE(err) << err.message();
}

// The cache writer's temporary file must be its own: a taken name, even by a
// link that leads nowhere, is refused with EEXIST and left as it was.
TEST(FileCalls, ANewFileIsNeverOneThatExists) {
  TempFolder dir;
  const fs::path taken = dir.path() / "names.1-0.tmp";
  ASSERT_FALSE(write_file_direct(taken, "someone else's"));
  const fs::path link = dir.path() / "names.1-1.tmp";
  fs::create_symlink(dir.path() / "elsewhere", link);

  SystemFile file;
  EXPECT_EQ(open_file(taken, OpenMode::create_new, file), std::errc::file_exists);
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(read_file_bytes(taken).value(), "someone else's");
  EXPECT_EQ(open_file(link, OpenMode::create_new, file), std::errc::file_exists);
  EXPECT_FALSE(fs::exists(dir.path() / "elsewhere"));

  ASSERT_FALSE(open_file(dir.path() / "names.1-2.tmp", OpenMode::create_new, file));
  EXPECT_TRUE(file.is_open());
}

// A store replaced while someone reads it: the reader finishes the old
// bytes, the name gives the new ones.
TEST(FileCalls, RenameOverAFileBeingReadKeepsTheReadersBytes) {
  TempFolder dir;
  const fs::path store = dir.path() / "config.json";
  const fs::path temp = dir.path() / "config.json.tmp";
  ASSERT_FALSE(write_file_direct(store, "old bytes"));
  ASSERT_FALSE(write_file_direct(temp, "new"));

  SystemFile reader;
  ASSERT_FALSE(open_file(store, OpenMode::read, reader));
  char buffer[4];
  std::size_t got = 0;
  ASSERT_FALSE(reader.read_some(buffer, sizeof buffer, got));
  std::string seen(buffer, got);

  ASSERT_FALSE(rename_file(temp, store));
  for (;;) {
    ASSERT_FALSE(reader.read_some(buffer, sizeof buffer, got));
    if (got == 0) break;
    seen.append(buffer, got);
  }
  EXPECT_EQ(seen, "old bytes");
  EXPECT_EQ(read_file_bytes(store).value(), "new");
  EXPECT_FALSE(fs::exists(temp));
}

#if defined(__linux__)
// The descriptor's open flags as Linux shows them in /proc/self/fdinfo, found
// by the path it names; -1 when no descriptor names `path`.
long open_flags_of(const fs::path& path) {
  const fs::path named = fs::canonical(path);
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (fs::read_symlink(entry.path(), ec) != named) continue;
    std::ifstream info(fs::path("/proc/self/fdinfo") / entry.path().filename());
    std::string key;
    while (info >> key) {
      if (key == "flags:") {
        std::string octal;
        info >> octal;
        return std::stol(octal, nullptr, 8);
      }
    }
  }
  return -1;
}

// A program started by this one (the browser, the waiter's Brindlet) must
// not inherit an open store, a temporary file or a folder.
TEST(FileCalls, NoOpenedFileIsInheritedByStartedPrograms) {
  TempFolder dir;
  const fs::path existing = dir.path() / "store.json";
  ASSERT_FALSE(write_file_direct(existing, "{}"));
  struct Opening {
    const char* what;
    fs::path path;
    bool folder;
    OpenMode mode;
  };
  const Opening openings[] = {
      {"read", existing, false, OpenMode::read},
      {"replace", dir.path() / "store.json.tmp", false, OpenMode::replace},
      {"create_new", dir.path() / "cache.1-0.tmp", false, OpenMode::create_new},
      {"folder", dir.path(), true, OpenMode::read},
  };
  for (const Opening& o : openings) {
    SystemFile file;
    ASSERT_FALSE(o.folder ? open_folder(o.path, file) : open_file(o.path, o.mode, file)) << o.what;
    const long flags = open_flags_of(o.path);
    ASSERT_GE(flags, 0) << o.what << ": no descriptor names " << o.path;
    EXPECT_TRUE(flags & O_CLOEXEC) << o.what << std::oct << ": flags " << flags;
  }
}
#endif

}  // namespace
}  // namespace brindlet
