/*
 * Tests which addresses count as web addresses and what open_in_browser does with them. The
 * fixture puts a stub opener in a fresh temporary directory; accepted addresses are read back from
 * the stub's record, while refused ones must return the browser error text and leave no record.
 */
#include "platform/desktop_open.h"
#include "platform/linux/texts.h"
#include "support/stub_opener.h"
#include "support/test_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace brindlet {
namespace {

namespace fs = std::filesystem;

TEST(WebAddress, OnlyHttpAndHttpsWithAHost) {
  const char* accepted[] = {
      "https://www.pathofexile.com/trade2/search/poe2/Standard/abc",
      "http://127.0.0.1:8080/x?q=1#f",
      "HTTPS://Example.com",
      "https://example.com?x=1",
      "https://user:pw@example.com/",
      "http://[::1]:80/",
      "https://poe.ninja/builds#a%20b",
  };
  for (const char* url : accepted) EXPECT_TRUE(is_web_address(url)) << url;
  // These are string_views so that an entry can hold a NUL: the one with an explicit length goes
  // on past the \0, where a plain C string would end at the slash and look valid.
  const std::string_view refused[] = {
      "file:///etc/passwd",
      "FILE:///etc/passwd",
      "javascript:alert(1)",
      "data:text/html,<b>x</b>",
      "mailto:someone@example.com",
      "ftp://example.com/x",
      "http:/example.com",
      "http:///example.com",
      "http://",
      "https://:80/",
      "http://user@/x",
      "http://[::1",
      "http://[::1]x/",
      "http://example.com:8a/",
      "https",
      "",
      "-https://example.com",
      " https://example.com",
      "https://exa mple.com/",
      "https://example.com/\n",
      "https://example.com/\t",
      std::string_view("https://example.com/\0x", 23),
      "ht tp://example.com",
  };
  for (std::string_view url : refused) EXPECT_FALSE(is_web_address(url)) << url;
}

// A stand-in xdg-open on PATH that records how many arguments it got and each.
class Opener : public ::testing::Test {
 protected:
  // mkdtemp replaces the X's in place, so it needs the writable buffer of a std::string. The stub
  // is made last because it lives in that directory.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "open-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    opener_.emplace(dir_);
  }
  // The stub goes first, while its directory still exists.
  void TearDown() override {
    opener_.reset();
    fs::remove_all(dir_);
  }
  std::string opened() { return opener_->wait_next().value_or("(nothing opened)"); }

  fs::path dir_;
  std::optional<testing::StubOpener> opener_;
};

TEST_F(Opener, AWebAddressReachesTheOpenerAsOneArgument) {
  // The address is full of characters a shell would act on. It must arrive unchanged, with a count
  // of 1 in front, which shows that it was neither split nor expanded.
  const std::string url = "https://www.pathofexile.com/trade2/search?q=$(touch%20pwned);x=`id`&y='1'|z";
  ASSERT_TRUE(open_in_browser(url).ok());
  EXPECT_EQ(opened(), "1\n" + url + "\n");
  EXPECT_FALSE(fs::exists(dir_ / "pwned"));
  ASSERT_TRUE(open_in_browser("http://127.0.0.1:9/").ok());
  EXPECT_EQ(opened(), "1\nhttp://127.0.0.1:9/\n");
}

TEST_F(Opener, RefusedAddressesNeverReachTheOpener) {
  for (const char* url :
       {"file:///etc/passwd", "javascript:alert(1)", "data:text/html,x", "mailto:a@b.c", "http:///x", "https://"}) {
    auto done = open_in_browser(url);
    ASSERT_FALSE(done.ok()) << url;
    EXPECT_EQ(done.error(), kBrowserFailedLinuxText);
  }
  // Gives an opener started by mistake time to leave its record; without the wait, take() could
  // find nothing merely because it looked too early.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(opener_->take(), std::nullopt);
}

TEST_F(Opener, NoOpenerGivesTheBrowserText) {
  // The last argument 1 makes setenv replace the PATH already set, so the lookup finds no xdg-open
  // in a directory that was never created.
  setenv("PATH", (dir_ / "nowhere").c_str(), 1);
  auto done = open_in_browser("https://example.com/");
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error(), kBrowserFailedLinuxText);
}

}  // namespace
}  // namespace brindlet
