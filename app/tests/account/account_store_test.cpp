// account.json on disk: what reading makes of each file it can find, the
// saves that replace it whole or leave it as it was, and the start-up pass
// that rewrites a good file and leaves a bad one alone.
#include "account/account_store.h"
#include "shell/version.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include "base/store_file.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

namespace brindlet {
namespace account {
// Failures show the record as the file would hold it.
void PrintTo(const Saved& record, std::ostream* out) { *out << write_account_text(record); }
}  // namespace account

namespace {

namespace fs = std::filesystem;
using account::Saved;
using account::SyncKind;
using testing::file_bytes;
using testing::TempFolder;
using testing::write_file;

Saved record_of(std::string user) {
  Saved record;
  record.user = std::move(user);
  record.app = "0.1.29";
  record.off = {SyncKind::searches};
  return record;
}

TEST(AccountStore, LiesBesideTheSettingsFile) {
  EXPECT_EQ(account_file_path("/home/p/.config/brindlet/config.json"),
            fs::path("/home/p/.config/brindlet/account.json"));
  EXPECT_EQ(account_file_path("config.json"), fs::path("account.json"));
}

TEST(AccountStore, ReadsARecordOrNothing) {
  const struct {
    const char* what;
    std::optional<std::string> file;  // none: no account.json
    bool folder = false;              // a folder named account.json
    std::optional<std::string> user;  // none: no record
  } cases[] = {
      {"no file", std::nullopt, false, std::nullopt},
      {"a folder of that name", std::nullopt, true, std::nullopt},
      {"an empty file", "", false, std::nullopt},
      {"a record", R"({"user":"u1"})", false, "u1"},
      {"a record cut short", R"({"user":"u1")", false, std::nullopt},
      {"a record naming no account", R"({"user":""})", false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    const fs::path file = dir.path() / "account.json";
    if (c.file) write_file(file, *c.file);
    if (c.folder) fs::create_directory(file);
    auto read = read_account_file(file);
    EXPECT_EQ(read ? std::optional<std::string>(read->user) : std::nullopt, c.user);
    if (c.file) {
      EXPECT_EQ(file_bytes(file), *c.file);  // reading never touches the file
    }
  }
}

TEST(AccountStore, SavesTheWholeRecordThroughATemporaryFile) {
  const Saved record = record_of("u2");
  const std::string written = account::write_account_text(record);
  const struct {
    const char* what;
    std::optional<std::string> earlier;   // account.json before the save
    std::optional<std::string> left_tmp;  // account.json.tmp before the save
  } cases[] = {
      {"no earlier file", std::nullopt, std::nullopt},
      {"an earlier file is replaced", R"({"user":"old"})", std::nullopt},
      {"an unreadable earlier file is replaced", "{{{", std::nullopt},
      {"a temporary file left by a failed rename", R"({"user":"old"})", "half a rec"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    const fs::path file = dir.path() / "account.json";
    const fs::path tmp = dir.path() / "account.json.tmp";
    if (c.earlier) write_file(file, *c.earlier);
    if (c.left_tmp) write_file(tmp, *c.left_tmp);
    save_account_file(record, file);
    EXPECT_EQ(file_bytes(file), written);
    EXPECT_FALSE(fs::exists(tmp));
    EXPECT_EQ(read_account_file(file), record);
  }
}

TEST(AccountStore, AFailedSaveIsDroppedAndLeavesTheFileAsItWas) {
  const Saved record = record_of("u3");
  const std::string earlier = R"({"user":"old"})";
  TempFolder dir;

  // No folder: none is made.
  const fs::path gone = dir.path() / "missing" / "account.json";
  save_account_file(record, gone);
  EXPECT_FALSE(fs::exists(gone.parent_path()));

  // The temporary name held by a folder: nothing can be written.
  const fs::path blocked = dir.path() / "blocked";
  fs::create_directories(blocked / "account.json.tmp");
  write_file(blocked / "account.json", earlier);
  save_account_file(record, blocked / "account.json");
  EXPECT_EQ(file_bytes(blocked / "account.json"), earlier);

  // account.json itself a folder with something in it: the rename fails and
  // the temporary file goes with it; the next save after the folder is gone
  // completes.
  const fs::path held = dir.path() / "held";
  fs::create_directories(held / "account.json" / "inside");
  save_account_file(record, held / "account.json");
  EXPECT_TRUE(fs::is_directory(held / "account.json"));
  EXPECT_FALSE(fs::exists(held / "account.json.tmp"));
  fs::remove_all(held / "account.json");
  save_account_file(record, held / "account.json");
  EXPECT_EQ(read_account_file(held / "account.json"), record);
}

TEST(AccountStore, StartUpRewritesAGoodFileAndLeavesABadOneAlone) {
  const std::string older = R"({"user":"u4","app":"0.1.3","known":{"settings":[2,"a"]},"here":{"settings":["a",10]}})";
  const struct {
    const char* what;
    std::optional<std::string> file;
    bool record;
  } cases[] = {
      {"no file: nothing is written", std::nullopt, false},
      {"a file that does not read stays as it is", R"({"user":"u4","user":"u5"})", false},
      {"a file naming no account stays as it is", R"({"user":"","app":"0.1.3"})", false},
      {"a good file is brought up to date and saved", older, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    const fs::path file = dir.path() / "account.json";
    if (c.file) write_file(file, *c.file);
    auto record = start_account_record(file, false, {{SyncKind::settings, "b"}}, 50);
    ASSERT_EQ(record.has_value(), c.record);
    if (!c.record) {
      EXPECT_EQ(fs::exists(file), c.file.has_value());
      if (c.file) {
        EXPECT_EQ(file_bytes(file), *c.file);
      }
      continue;
    }
    EXPECT_EQ(record->app, kAppVersion);
    EXPECT_EQ(record->known.at(SyncKind::settings), (account::Known{2, "b"}));
    EXPECT_EQ(record->here.at(SyncKind::settings), (account::Local{"b", 50}));
    EXPECT_EQ(file_bytes(file), account::write_account_text(*record));
  }
}

}  // namespace
}  // namespace brindlet
