#include "update/update_check.h"

#include <gtest/gtest.h>

#include "fake_update_server.h"
#include "support/minisign_keys.h"
#include "support/temp_folder.h"

namespace brindlet {
namespace {

using fake_update::FakeUpdateServer;
using fake_update::Served;
using testing::manifest_text;
using testing::ReleaseKey;
using testing::TempFolder;

// A share comes back only when the running sum reaches a higher whole percent than the last one
// given. With a total of 1000 and pieces 5, 250, 1 and 744, the sums are 5, 255, 256 and 1000:
// below one percent, then 0.25, then still 25 percent and so nothing, then 1.0. In the last case
// 2^60 times 100 no longer fits in 64 bits, yet the share must be 0.25.
TEST(DownloadProgress, WholePercentsStrictlyRisingCappedAtOne) {
  const struct {
    const char* name;
    std::optional<std::uint64_t> total;
    std::vector<std::uint64_t> pieces;
    std::vector<std::optional<double>> shares;  // one per piece
  } cases[] = {
      {"no length, no share", std::nullopt, {500, 500}, {std::nullopt, std::nullopt}},
      {"a length of 0, no share", 0, {10}, {std::nullopt}},
      {"below a whole percent", 1000, {5, 5, 5}, {std::nullopt, 0.01, std::nullopt}},
      {"a jump sends only the newest", 1000, {5, 250, 1, 744}, {std::nullopt, 0.25, std::nullopt, 1.0}},
      {"thirds round down", 3, {1, 1, 1}, {0.33, 0.66, 1.0}},
      {"past the length stays at one", 1000, {600, 600, 600}, {0.6, 1.0, std::nullopt}},
      {"a length past what 64 bits hold times 100",
       std::uint64_t{1} << 62,
       {std::uint64_t{1} << 60, std::uint64_t{1} << 62},
       {0.25, 1.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The object adds up the pieces it is given, so each case needs a fresh one.
    DownloadProgress progress;
    // Guards the loop below, which reads both lists with the same index.
    ASSERT_EQ(c.pieces.size(), c.shares.size());
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      SCOPED_TRACE(i);
      // Exact comparison of doubles works here: a whole number divided by 100.0 rounds to the same
      // double as the written literal.
      EXPECT_EQ(progress.take(c.pieces[i], c.total), c.shares[i]);
    }
  }
}

TEST(DownloadProgress, AThousandBytesInFiveByteChunksGiveAHundredSteps) {
  DownloadProgress progress;
  std::vector<double> shares;
  for (int i = 0; i < 200; ++i) {
    // Five bytes of 1000 are half a percent, so the pieces with odd index, counted from 0, bring
    // the sum to 10, 20 and so on up to 1000.
    auto share = progress.take(5, 1000);
    // Every second piece completes the next hundredth.
    EXPECT_EQ(share.has_value(), i % 2 == 1) << i;
    if (share) shares.push_back(*share);
  }
  ASSERT_EQ(shares.size(), 100u);
  for (size_t i = 0; i < shares.size(); ++i) EXPECT_EQ(shares[i], static_cast<double>(i + 1) / 100.0);
}

// Starts each test with one endpoint at the first host and the platform keys of an own copy. The
// second host runs too but is asked only where a test configures it.
class LookForUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a key.
    ASSERT_TRUE(key_.made());
    part_.configure(update::UpdaterEntry{{server_.url("/latest.json")}, key_.pubkey(), true});
    part_.platform_keys = {"linux-x86_64-binary", "linux-x86_64"};
  }

  TempFolder folder_;
  // Must be declared after folder_, whose path its initializer uses.
  ReleaseKey key_{folder_.path(), "maker"};
  FakeUpdateServer server_;
  FakeUpdateServer second_;
  update::UpdatePart part_;
};

// Three outcomes are told apart: an offer with its address, a good answer without an offer when
// the version is not higher, and a failure. A manifest without a key for this copy is a failure,
// not "no update". In the repeated-key case a reader that let the last key win would find a newer
// version, so the refusal has to come from the repetition itself.
TEST_F(LookForUpdateTest, TheManifestDecidesWhatIsOffered) {
  const std::string next = testing::next_version();
  const std::string file = server_.url("/files/brindlet");
  const std::string other = server_.url("/files/other");
  // The signature is one fixed text for every entry, not made with key_; the offers still succeed,
  // so the check alone does not verify it.
  const auto entry = [](const std::string& url) { return std::pair<std::string, std::string>(url, "c2ln"); };
  const struct {
    const char* name;
    std::string manifest;
    int status;
    std::optional<std::string> offered_url;  // none: nothing offered
    bool fails;
  } cases[] = {
      {"only the generic key", manifest_text(next, {{"linux-x86_64", entry(file)}}), 200, file, false},
      {"this copy's kind before the generic key",
       manifest_text(next, {{"linux-x86_64", entry(other)}, {"linux-x86_64-binary", entry(file)}}), 200, file, false},
      {"another kind's key only", manifest_text(next, {{"linux-x86_64-deb", entry(file)}}), 200, std::nullopt, true},
      {"other systems' keys only",
       manifest_text(next, {{"windows-x86_64-nsis", entry(file)}, {"windows-x86_64", entry(file)}}), 200, std::nullopt,
       true},
      {"a top-level file", R"({"version":")" + next + R"(","url":")" + file + R"(","signature":"c2ln"})", 200, file,
       false},
      {"the running version", manifest_text(std::string(kAppVersion), {{"linux-x86_64", entry(file)}}), 200,
       std::nullopt, false},
      {"a lower version", manifest_text(testing::earlier_version(), {{"linux-x86_64", entry(file)}}), 200, std::nullopt,
       false},
      {"malformed", R"({"version":")" + next + R"(","platforms":)", 200, std::nullopt, true},
      {"a repeated key",
       R"({"version":"0.0.1","version":")" + next + R"(","url":")" + file + R"(","signature":"c2ln"})", 200,
       std::nullopt, true},
      {"not a version", manifest_text("v" + next, {{"linux-x86_64", entry(file)}}), 200, std::nullopt, true},
      {"a file on plain http elsewhere", manifest_text(next, {{"linux-x86_64", entry("http://example.com/brindlet")}}),
       200, std::nullopt, true},
      {"a good manifest with a 404", manifest_text(next, {{"linux-x86_64", entry(file)}}), 404, std::nullopt, true},
      {"a good manifest with a 500", manifest_text(next, {{"linux-x86_64", entry(file)}}), 500, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.set_manifest(c.manifest, c.status);
    // The answer's own error is one fixed text for every failure; the particular reason comes out
    // through this string and must not be empty.
    std::string why;
    const auto found = look_for_update(part_, 10, &why);
    if (c.fails) {
      ASSERT_FALSE(found.ok());
      EXPECT_EQ(found.error(), kCheckFailedText);
      EXPECT_FALSE(why.empty());
      continue;
    }
    ASSERT_TRUE(found.ok()) << found.error() << " " << why;
    // Two layers: the result says whether the check worked, the optional inside it whether there
    // is something newer.
    ASSERT_EQ(found->has_value(), c.offered_url.has_value());
    if (*found) {
      EXPECT_EQ((*found)->version_text, next);
      EXPECT_EQ((*found)->url, *c.offered_url);
    }
  }
}

TEST_F(LookForUpdateTest, EachEndpointIsAskedInTurn) {
  const std::string next = testing::next_version();
  const std::string file = second_.url("/files/brindlet");
  part_.configure(
      update::UpdaterEntry{{server_.url("/latest.json"), second_.url("/latest.json")}, key_.pubkey(), true});
  second_.set_manifest(manifest_text(next, {{"linux-x86_64", {file, "c2ln"}}}));
  // The first host has no manifest: the second one's is taken.
  auto found = look_for_update(part_, 10);
  ASSERT_TRUE(found.ok()) << found.error();
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ((*found)->url, file);
  // Exactly one request shows that the first host was really tried before the second, and not
  // asked again.
  ASSERT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(server_.requests()[0].path, "/latest.json");
  EXPECT_EQ(server_.requests()[0].method, "GET");

  // With a manifest at the first, the second is not asked.
  server_.set_manifest(manifest_text(next, {{"linux-x86_64", {server_.url("/files/first"), "c2ln"}}}));
  found = look_for_update(part_, 10);
  ASSERT_TRUE(found.ok() && found->has_value());
  EXPECT_EQ((*found)->url, server_.url("/files/first"));
  // Still the one request from the first check, so the second check stopped at the first host.
  EXPECT_EQ(second_.requests().size(), 1u);
}

TEST_F(LookForUpdateTest, AHostSlowerThanTheLimitFailsTheCheck) {
  Served slow;
  slow.body = manifest_text(testing::next_version(), {{"linux-x86_64", {server_.url("/f"), "c2ln"}}});
  // Four seconds against a limit of one; the manifest is otherwise good, so the delay alone can
  // fail the check.
  slow.delay_ms = 4000;
  server_.serve("/latest.json", slow);
  const auto found = look_for_update(part_, 1);
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error(), kCheckFailedText);
}

TEST_F(LookForUpdateTest, NoEntryNoCheck) {
  const auto found = look_for_update(update::UpdatePart{}, 10);
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error(), kNoUpdaterText);
  EXPECT_TRUE(server_.requests().empty());

  // An entry with an empty list of endpoints counts as configured: it gives the failed-check text,
  // not the one for a copy without an updater.
  part_.configure(update::UpdaterEntry{{}, key_.pubkey(), true});
  const auto no_endpoint = look_for_update(part_, 10);
  ASSERT_FALSE(no_endpoint.ok());
  EXPECT_EQ(no_endpoint.error(), kCheckFailedText);
}

}  // namespace
}  // namespace brindlet
