#include "builds/build_download.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "builds/build_code.h"
#include "net/http_client.h"
#include "support/fake_build_site.h"
#include "support/test_data.h"

namespace brindlet {
namespace {

using testing::BuildSiteReply;
using testing::FakeBuildSite;

const std::string kNotOpened = "This link can't be opened. Check it and your internet, then try again.";
const std::string kUnreadSite = "This site can't be read from here. Copy the build's code there and paste it instead.";
const std::string kRefused =
    "Mobalytics doesn't let apps read its pages. Download the build file there, then add it under Game's builds.";

std::string shared_file(const std::string& name) {
  std::ifstream in(std::string(BRINDLET_TEST_DATA) + "/" + name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The peak resident memory of this process in KiB since the last reset.
std::uint64_t peak_resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The label is six characters long, so the rest starts at the padding; stoull skips that and
    // stops before the unit.
    if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6));
  }
  return 0;
}

// Starts counting the peak resident memory afresh; false when the system
// does not let it.
bool reset_peak_resident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  // The stream buffers the write, so a refusal by the system shows only once close has flushed it;
  // good must be read after that.
  clear.close();
  return clear.good();
}

class BuildDownloadTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
  // listening site.
  void SetUp() override { ASSERT_GT(site_.port(), 0); }

  FakeBuildSite site_;
  // Built from the origin of site_, so it has to stay declared after it: members are initialised
  // in declaration order.
  BuildSiteTable sites_ = stand_in_build_sites(site_.origin());
};

TEST_F(BuildDownloadTest, EachRoleFetchesItsCodeWithOneGet) {
  BRINDLET_NEEDS_SHARED_DATA();
  const std::string code = shared_file("pob/codes/witch-90-minimal.code.txt");
  ASSERT_FALSE(code.empty());
  const struct {
    const char* link;
    const char* path;
  } cases[] = {
      {"https://share.test/Ab1", "/pob/Ab1"},
      {"https://www.share.test/Ab2/?x=1#top", "/pob/Ab2"},
      {"https://codes.test/h/Cd3", "/Cd3/raw"},
      {"api.codes.test/Cd4/raw", "/Cd4/raw"},
      {"https://ninja.test/poe2/pob/Ef5", "/poe2/pob/raw/Ef5"},
      {"https://db.test/us/pob/Gh6", "/pob/Gh6/raw"},
      {"https://paste1.test/Ij7", "/paste/Ij7/raw"},
      {"http://paste2.test/raw/Kl8", "/raw/Kl8"},
      {"https://guide.test/poe2/pob/Mn9", "/poe2/api/pob/Mn9"},
  };
  for (const auto& c : cases) {
    // Each body ends with its own path, so an answer taken from another path would not compare
    // equal.
    site_.serve(c.path, {200, code + c.path, "text/plain", false});
  }
  for (const auto& c : cases) {
    const std::size_t before = site_.requests().size();
    Result<std::string> text = download_build_code(c.link, sites_);
    ASSERT_TRUE(text.ok()) << c.link << ": " << text.error();
    EXPECT_EQ(*text, code + c.path) << c.link;
    const auto requests = site_.requests();
    // Counting from before the call shows that one link costs exactly one request, with no probe
    // or retry.
    ASSERT_EQ(requests.size(), before + 1) << c.link;
    EXPECT_EQ(requests.back().method, "GET") << c.link;
    EXPECT_EQ(requests.back().path, c.path) << c.link;
    const auto agent = requests.back().headers.find("User-Agent");
    ASSERT_NE(agent, requests.back().headers.end());
    EXPECT_EQ(agent->second, user_agent());
  }
  // What was fetched is a code that decodes.
  Result<std::string> text = download_build_code("https://share.test/Whole", sites_);
  ASSERT_FALSE(text.ok());  // not served: a 404
  site_.serve("/pob/Whole", {200, code, "text/plain", false});
  text = download_build_code("https://share.test/Whole", sites_);
  ASSERT_TRUE(text.ok()) << text.error();
  Result<Build> build = decode_build_code(*text);
  ASSERT_TRUE(build.ok()) << build.error();
  EXPECT_EQ(build->class_name, "Witch");
}

TEST_F(BuildDownloadTest, LinksThatAreNotReadMakeNoRequest) {
  const struct {
    const char* link;
    const std::string& error;
  } cases[] = {
      {"https://refused.test/poe-2/builds/storm-bow", kRefused},
      {"look at refused.test/x", kRefused},
      {"https://share.test/abc?from=refused.test/x", kRefused},
      {"https://other.test/abc", kUnreadSite},
      {"https://refused.test", kUnreadSite},
      {"https://share.test/a.b", kUnreadSite},
      {"https://ninja.test/poe2/builds/abc", kUnreadSite},
      // The real sites are not among the stand-ins.
      {"https://pobb.in/abc", kUnreadSite},
  };
  for (const auto& c : cases) {
    Result<std::string> text = download_build_code(c.link, sites_);
    ASSERT_FALSE(text.ok()) << c.link;
    EXPECT_EQ(text.error(), c.error) << c.link;
    EXPECT_EQ(text.kind(), ErrorKind::player) << c.link;
  }
  // The site lives through the whole loop, so one check at the end covers every link above.
  EXPECT_TRUE(site_.requests().empty());
}

TEST_F(BuildDownloadTest, FailedRequestsAndErrorStatusesAreNotOpened) {
  site_.serve("/pob/gone", {404, "no such paste", "text/plain", false});
  site_.serve("/pob/bad", {400, "bad", "text/plain", false});
  site_.serve("/pob/broken", {500, "oops", "text/plain", false});
  site_.serve("/pob/late", {599, "late", "text/plain", false});
  // Success is not tied to 200: 299 gives its body, and 204 gives an empty text that is still ok
  // rather than an error.
  site_.serve("/pob/odd", {299, "an odd status", "text/plain", false});
  site_.serve("/pob/nothing", {204, "", "text/plain", false});
  const struct {
    const char* link;
    std::optional<std::string> body;  // none: not opened
  } cases[] = {
      {"https://share.test/gone", std::nullopt}, {"https://share.test/unknown", std::nullopt},
      {"https://share.test/bad", std::nullopt},  {"https://share.test/broken", std::nullopt},
      {"https://share.test/late", std::nullopt}, {"https://share.test/odd", "an odd status"},
      {"https://share.test/nothing", ""},
  };
  for (const auto& c : cases) {
    Result<std::string> text = download_build_code(c.link, sites_);
    if (!c.body) {
      ASSERT_FALSE(text.ok()) << c.link;
      EXPECT_EQ(text.error(), kNotOpened) << c.link;
    } else {
      ASSERT_TRUE(text.ok()) << c.link << ": " << text.error();
      EXPECT_EQ(*text, *c.body) << c.link;
    }
  }

  // Nothing listening, and an address that does not parse.
  std::string closed_origin;
  {
    // The inner block ends this site's life but keeps its origin, which leaves a well-formed
    // address that nobody serves.
    FakeBuildSite gone;
    closed_origin = gone.origin();
  }
  for (const std::string& origin : {closed_origin, std::string("http://[::1")}) {
    Result<std::string> text = download_build_code("https://share.test/abc", stand_in_build_sites(origin));
    ASSERT_FALSE(text.ok()) << origin;
    EXPECT_EQ(text.error(), kNotOpened) << origin;
  }
}

TEST_F(BuildDownloadTest, AWebPageIsTextThatHoldsNoCode) {
  const std::string page = "<!DOCTYPE html><html><head><title>Storm Bow</title></head><body>A build</body></html>";
  site_.serve("/pob/page", {200, page, "text/html", false});
  // A lone E9 byte followed by a space is not valid UTF-8. That one byte empties the whole answer,
  // including the plain ASCII after it.
  site_.serve("/pob/latin1", {200, "caf\xE9 eJwrSS0uAQAEXQHB", "text/plain", false});
  Result<std::string> text = download_build_code("https://share.test/page", sites_);
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(*text, page);
  // The download does not judge the content type or the content; a web page is turned down only
  // here, by the decoder.
  EXPECT_FALSE(decode_build_code(*text).ok());
  // A body that is not UTF-8 counts as empty.
  text = download_build_code("https://share.test/latin1", sites_);
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(*text, "");
}

TEST_F(BuildDownloadTest, LongAnswersAreCutAtTheLimitInBoundedMemory) {
  // One mebibyte over the limit: 9,437,184 bytes are served and 8,388,608 must come back.
  constexpr std::size_t kNine = 9u << 20;
  constexpr std::size_t kGibibyte = std::size_t{1} << 30;
  static_assert(kBuildCodeAnswerBytes == 8'388'608);
  // Changing one of the two limits alone stops the build here.
  static_assert(kBuildCodeAnswerBytes == kBuildDocumentCap);
  const struct {
    const char* what;
    const char* path;
    BuildSiteReply reply;
    char byte;
  } cases[] = {
      {"a 9 MiB body", "/pob/nine", {200, std::string(kNine, 'n'), "application/octet-stream", false}, 'n'},
      {"a packed 9 MiB body", "/pob/nine-packed", {200, std::string(kNine, 'p'), "text/plain", false}, 'p'},
      {"a gzip body unpacking to 1 GiB",
       "/pob/bomb",
       {200, testing::gzip_of_repeated('g', kGibibyte), "application/octet-stream", true},
       'g'},
  };
  for (const auto& c : cases) site_.serve(c.path, c.reply);
  for (const auto& c : cases) {
    // The replies are built and served before the reset, so their memory is part of the starting
    // figure and only the download's growth is measured.
    ASSERT_TRUE(reset_peak_resident());
    const std::uint64_t start = peak_resident_kib();
    Result<std::string> text = download_build_code(std::string("https://share.test/") + (c.path + 5), sites_);
    const std::uint64_t grown = peak_resident_kib() - start;
    ASSERT_TRUE(text.ok()) << c.what << ": " << text.error();
    EXPECT_EQ(text->size(), kBuildCodeAnswerBytes) << c.what;
    // Every byte must be the fill byte, so the gzip case has to return unpacked content, not the
    // packed bytes.
    EXPECT_EQ(text->find_first_not_of(c.byte), std::string::npos) << c.what;
    // Far below a gibibyte: the answer is never held whole.
    EXPECT_LT(grown, 256u * 1024) << c.what << " grew the process by " << grown << " KiB";
  }
  // Cutting an answer short must not lead to a second request.
  EXPECT_EQ(site_.requests().size(), std::size(cases));
}

}  // namespace
}  // namespace brindlet
