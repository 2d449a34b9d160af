// Release version texts and the order that decides whether a release is
// offered.
#include "update/version.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brindlet::update {
namespace {

Version must_parse(const std::string& text) {
  auto version = parse_version(text);
  if (!version) ADD_FAILURE() << "not read: \"" << text << '"';
  return version.value_or(Version{});
}

TEST(Version, ReadsTheFieldsOfValidTexts) {
  struct Case {
    std::string text;
    Version version;
  };
  const Case cases[] = {
      {"0.1.29", {0, 1, 29, {}, {}}},
      {"0.0.0", {0, 0, 0, {}, {}}},
      {"10.20.30", {10, 20, 30, {}, {}}},
      {"0.1.30-beta.1", {0, 1, 30, {"beta", "1"}, {}}},
      {"1.0.0-0", {1, 0, 0, {"0"}, {}}},
      {"1.0.0-alpha-a.b-c", {1, 0, 0, {"alpha-a", "b-c"}, {}}},
      {"1.0.0-0a", {1, 0, 0, {"0a"}, {}}},  // alphanumeric, so a leading zero is fine
      {"1.0.0+build.5", {1, 0, 0, {}, {"build", "5"}}},
      {"1.0.0+001", {1, 0, 0, {}, {"001"}}},  // build metadata may have leading zeros
      {"1.0.0-rc.1+exp.sha.5114f85", {1, 0, 0, {"rc", "1"}, {"exp", "sha", "5114f85"}}},
      {"18446744073709551615.0.0", {18446744073709551615ull, 0, 0, {}, {}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_version(c.text), std::optional<Version>(c.version)) << c.text;
  }
}

TEST(Version, RefusesTextsThatAreNotReleaseVersions) {
  const char* const texts[] = {
      "",
      "01.2.3",
      "1.02.3",
      "1.2.03",
      "1.2",
      "1",
      "1.2.3.4",
      "1.2.3-",
      "1.2.3+",
      "1.2.3-+b",
      "1.2.3-01",
      "1.2.3-a.01",
      "1.2.3-a..b",
      "1.2.3-a.",
      "1.2.3+a..b",
      "1.2.3+a+b",
      "1.2.3-a_b",
      "1.2.3-é",
      "v1.2.3",
      "V1.2.3",
      " 1.2.3",
      "1.2.3 ",
      "1.2.3\n",
      "-1.2.3",
      "+1.2.3",
      "1.-2.3",
      "1..3",
      "1.2.",
      ".1.2",
      "a.b.c",
      "18446744073709551616.0.0",  // one past 64 bits
      "1.99999999999999999999.0",
  };
  for (const char* text : texts) {
    EXPECT_EQ(parse_version(text), std::nullopt) << '"' << text << '"';
  }
}

TEST(Version, TextReadsBackToTheSameVersion) {
  const char* const texts[] = {
      "0.1.29",    "0.1.30-beta.1",           "1.0.0-x.7.z.92", "1.0.0+20130313144700", "1.0.0-beta+exp.sha.5114f85",
      "1.0.0+001", "18446744073709551615.1.2"};
  for (const char* text : texts) {
    const Version version = must_parse(text);
    EXPECT_EQ(version_text(version), text);
    EXPECT_EQ(parse_version(version_text(version)), std::optional<Version>(version)) << text;
  }
}

// Each text ranks strictly below the next; every pair is checked both ways,
// so the order is also seen to be transitive along the chain.
TEST(Version, ReleaseOrderFollowsPrecedence) {
  const std::vector<std::vector<std::string>> chains = {
      {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",
       "1.0.0"},
      {"0.1.29", "0.1.30-beta.1", "0.1.30", "0.1.31", "0.2.0", "1.0.0", "2.0.0", "2.10.0", "2.10.1"},
      // Numbers compare as numbers, not as texts; numeric below alphanumeric.
      {"1.0.0-2", "1.0.0-10", "1.0.0-99999999999999999999999", "1.0.0-a", "1.0.0-a.2", "1.0.0-a.10", "1.0.0-a.b"},
      // ASCII order for alphanumeric identifiers: upper case before lower.
      {"1.0.0-Z", "1.0.0-a", "1.0.0-a-", "1.0.0-aa"},
      // With everything else equal, build metadata decides: none ranks
      // below any, and its identifiers compare like pre-release ones.
      {"1.0.0", "1.0.0+1", "1.0.0+2", "1.0.0+10", "1.0.0+10.1", "1.0.0+a"},
      {"1.0.0-rc.1+zzz", "1.0.0"},
      {"1.0.0+zzz", "1.0.1"},
      {"1.0.0+01", "1.0.0+1"},  // the same number, told apart by text
  };
  for (const auto& chain : chains) {
    for (std::size_t i = 0; i < chain.size(); ++i) {
      for (std::size_t j = 0; j < chain.size(); ++j) {
        const auto expected = i <=> j;
        EXPECT_EQ(compare_versions(must_parse(chain[i]), must_parse(chain[j])), expected)
            << chain[i] << " vs " << chain[j];
      }
    }
  }
}

TEST(Version, OffersOnlyAGreaterRelease) {
  struct Case {
    const char* offered;
    const char* running;
    bool offered_to_it;
  };
  const Case cases[] = {
      {"0.1.30", "0.1.29", true},        {"0.1.29", "0.1.29", false},  // equal: the copy is up to date
      {"0.1.28", "0.1.29", false},                                     // no downgrades
      {"0.1.30-beta.1", "0.1.29", true}, {"0.1.30-beta.1", "0.1.30", false}, {"0.1.30", "0.1.30-beta.1", true},
      {"0.1.29+2", "0.1.29+1", true},    {"0.1.29+1", "0.1.29", true},       {"0.1.29", "0.1.29+1", false},
      {"1.0.0", "0.99.99", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_offered(must_parse(c.offered), must_parse(c.running)), c.offered_to_it)
        << c.offered << " to " << c.running;
  }
}

}  // namespace
}  // namespace brindlet::update
