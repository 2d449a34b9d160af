// Adding a pasted build code or a link to one through the real command
// table, the links' sites stood in for by a server on 127.0.0.1; builds.json
// in a temporary data folder.
#include "builds/builds_found_commands.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "builds/build_code.h"
#include "builds/build_identity.h"
#include "builds/build_sites.h"
#include "builds/builds_file.h"
#include "support/command_call.h"
#include "support/fake_build_site.h"
#include "support/fake_shell.h"
#include "support/largest_build_code.h"
#include "support/temp_folder.h"
#include "support/test_data.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;

using testing::BuildSiteReply;
using testing::FakeBuildSite;

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// string rather than an error, so tests that depend on the bytes check for empty first.
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Taken from the program's own text for this error, so a rewording there carries over here. The
// texts below are spelled out and must match the command's answer byte for byte.
const std::string kIncomplete(build_import_error_text(BuildImportError::incomplete));
const std::string kNotOpened = "This link can't be opened. Check it and your internet, then try again.";
const std::string kUnreadSite = "This site can't be read from here. Copy the build's code there and paste it instead.";
const std::string kRefused =
    "Mobalytics doesn't let apps read its pages. Download the build file there, then add it under Game's builds.";
const std::string kNoCode = "There's no Path of Building code behind this link.";

class BuildsAddCode : public ::testing::Test {
 protected:
  // The members are already built when this body runs. The store gets an empty document with a
  // path in the data folder, so a change can be saved, but builds.json itself is not written here.
  BuildsAddCode() {
    fs::create_directories(data_);
    shared_->builds.builds_store.replace(BuildsStore{Builds{}, data_ / "builds.json"});
    host_.manage(shared_);
    // Copied into a string before setenv, because the pointer from getenv may not stay valid once
    // the variable is overwritten.
    if (const char* old = std::getenv(kBuildSitesVariable)) earlier_ = old;
    ::setenv(kBuildSitesVariable, site_.origin().c_str(), 1);
  }
  // The environment belongs to the whole process, so the earlier value is put back, or the
  // variable removed if there was none. Otherwise later tests would be sent to a server that is
  // gone.
  ~BuildsAddCode() override {
    if (earlier_)
      ::setenv(kBuildSitesVariable, earlier_->c_str(), 1);
    else
      ::unsetenv(kBuildSitesVariable);
  }
  // A fatal failure here skips the test body. The check can't sit in the constructor, because
  // ASSERT macros return from the function they are in.
  void SetUp() override { ASSERT_GT(site_.port(), 0); }

  // Calls the command by name with JSON arguments, so the lookup and the reading of the text key
  // are tested along with the adding itself.
  CommandAnswer add(const std::string& text) {
    return testing::call_command(host_, "builds_add_code", Json{{"text", text}}, "main");
  }
  // The lambda returns by value, so the caller holds a copy and no reference into the store
  // outlives with().
  Builds document() {
    return shared_->builds.builds_store.with([](const BuildsStore& s) { return s.document; });
  }

  const std::string code_ = read_bytes(fs::path(BRINDLET_TEST_DATA) / "pob/codes/witch-90-minimal.code.txt");
  testing::TempFolder folder_;
  // Members are built in the order they are declared: this path needs folder_, shared_ needs this
  // path, and host_ comes last because it takes the three members before it.
  fs::path data_ = folder_.path() / "data";
  std::optional<std::string> earlier_;
  FakeBuildSite site_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>(data_ / "config.json");
  RecordingEventSender events_;
  FakeShell shell_;
  TaskPool tasks_{2};
  CommandHost host_{events_, shell_, tasks_};
};

TEST_F(BuildsAddCode, ALinksCodeIsFetchedOnceAddedAndMadeActive) {
  BRINDLET_NEEDS_SHARED_DATA();
  ASSERT_FALSE(code_.empty());
  site_.serve("/pob/Witch90", {200, code_, "text/plain", false});

  // The blanks around the link must be trimmed. The site is asked for /pob/Witch90, not the link's
  // own /Witch90, so the address fetched is worked out from the link.
  CommandAnswer answer = add(" \n https://share.test/Witch90 \t\n");
  EXPECT_EQ(answer.body, "null");
  ASSERT_EQ(site_.requests().size(), 1u);
  EXPECT_EQ(site_.requests()[0].method, "GET");
  EXPECT_EQ(site_.requests()[0].path, "/pob/Witch90");

  const Builds on_disk = read_builds(read_bytes(data_ / "builds.json")).value();
  ASSERT_EQ(on_disk.all.size(), 1u);
  EXPECT_EQ(on_disk.all[0].source, BuildSource::code);
  EXPECT_EQ(on_disk.active, on_disk.all[0].id);
  EXPECT_EQ(document().all.size(), 1u);

  // The same code pasted, wrapped in blanks and line breaks, is a second
  // build: codes have no identity.
  EXPECT_EQ(add("\r\n  " + code_ + "  \n").body, "null");
  const Builds twice = read_builds(read_bytes(data_ / "builds.json")).value();
  ASSERT_EQ(twice.all.size(), 2u);
  // The name is already taken by the first build, so the second gets " 2" after it, and it becomes
  // the active one.
  EXPECT_EQ(twice.all[1].name, twice.all[0].name + " 2");
  EXPECT_EQ(twice.active, twice.all[1].id);
  EXPECT_EQ(site_.requests().size(), 1u) << "a code makes no request";
}

TEST_F(BuildsAddCode, FailuresAnswerTheirTextsAndChangeNothing) {
  BRINDLET_NEEDS_SHARED_DATA();
  site_.serve("/pob/page", {200, "<!DOCTYPE html><html><body>A build guide</body></html>", "text/html", false});
  const std::string base = "https://share.test/";
  // The start is 21 bytes and each added letter is 2 bytes, so 139 of them land exactly on 299
  // bytes in only 160 characters. One more gives 301 bytes but 161 characters, which shows that
  // the limit counts bytes.
  std::string longest_link = "https://example.test/";  // 299 bytes, far fewer characters
  while (longest_link.size() < 299) longest_link += "\xC3\xA9";
  std::string too_long = longest_link + "\xC3\xA9";  // 301 bytes
  ASSERT_EQ(longest_link.size(), 299u);

  const struct {
    const char* name;
    std::string text;
    std::string error;
    // Whether the text gets as far as asking the server; the other rows must be answered without a
    // request.
    bool request;
  } cases[] = {
      {"the refused guide site", "https://www.refused.test/poe2/builds/storm-bow", kRefused, false},
      {"the refused host anywhere in the text", "see refused.test/x.y", kRefused, false},
      {"an unknown site", "https://example.test/pob/Ab1", kUnreadSite, false},
      {"an error status", base + "gone", kNotOpened, true},
      {"a web page", base + "page", kNoCode, true},
      {"299 bytes is a link", longest_link, kUnreadSite, false},
      {"301 bytes is a code", too_long, kIncomplete, false},
      {"a dot but no slash", "storm.bow", kIncomplete, false},
      {"a slash but no dot", "storm/bow", kIncomplete, false},
      {"nothing", " \n ", kIncomplete, false},
  };
  for (const auto& c : cases) {
    // Requests pile up over the rows, so each row is measured against the count just before it.
    const std::size_t before = site_.requests().size();
    CommandAnswer answer = add(c.text);
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::error) << c.name;
    EXPECT_EQ(answer.body, c.error) << c.name;
    EXPECT_EQ(site_.requests().size(), before + (c.request ? 1 : 0)) << c.name;
  }

  CommandAnswer no_text = testing::call_command(host_, "builds_add_code", Json::object(), "main");
  EXPECT_EQ(no_text.body, "command builds_add_code missing required key text");
  // The fixture never writes builds.json, so its absence here shows that no call above saved
  // anything.
  EXPECT_FALSE(fs::exists(data_ / "builds.json"));
  EXPECT_TRUE(events_.events().empty());
}

// With all but one of the builds the page allows made of the largest code,
// that code pasted once more is added and kept in builds.json; only the
// limit of builds stops the next one.
TEST_F(BuildsAddCode, TheMostBuildsOfTheLargestCodeAllAdd) {
  const std::string code = testing::largest_build_code('\x01');
  ASSERT_FALSE(code.empty());
  // Decoded once and then copied, so filling the store doesn't decode the same code again for each
  // build.
  Result<Build> largest = decode_build_code(code);
  ASSERT_TRUE(largest.ok()) << largest.error();
  Builds builds;
  // Starting at 1 makes one build fewer than kMostBuilds, which leaves room for exactly one add.
  for (std::size_t i = 1; i < kMostBuilds; ++i) {
    Build copy = *largest;
    copy.name = "Largest " + std::to_string(i);
    // Raising last along with each id keeps it equal to the highest id in use.
    copy.id = ++builds.last;
    builds.all.push_back(std::move(copy));
  }
  // Only memory is filled here. The add below writes the file for the first time, so the size
  // checked there is that of the full document.
  shared_->builds.builds_store.replace(BuildsStore{std::move(builds), data_ / "builds.json"});

  EXPECT_EQ(add(code).body, "null");
  EXPECT_LE(fs::file_size(data_ / "builds.json"), kBuildsFileBytes);
  EXPECT_EQ(read_builds(read_bytes(data_ / "builds.json")).value().all.size(), kMostBuilds);
  EXPECT_EQ(add(code).body, kTooManyBuildsText);
}

TEST_F(BuildsAddCode, AnUnreadStoreIsNeverWritten) {
  BRINDLET_NEEDS_SHARED_DATA();
  // A default store stands for one that was never read. The code itself is good, so the refusal
  // can only come from the store.
  shared_->builds.builds_store.replace(BuildsStore{});
  EXPECT_EQ(add(code_).body, "Your builds can't be read, so nothing is changed. Restart the app.");
  EXPECT_FALSE(fs::exists(data_ / "builds.json"));
}

}  // namespace
}  // namespace brindlet
