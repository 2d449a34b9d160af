/*
 * Checks which update addresses are accepted and where the updater's endpoint and key come from.
 * The address table judges each URL as a build with tests and as one without. The entry table
 * feeds a made-up build description and environment to updater_entry and compares the endpoint,
 * the key and whether something was reported as refused. The last test asks the same of the build
 * the tests were compiled into, so its expectation follows that build's option.
 */
#include "update/updater_config.h"

#include <gtest/gtest.h>

#include <map>

#include "support/minisign_keys.h"
#include "support/temp_folder.h"

namespace brindlet {
namespace {

using testing::ReleaseKey;
using testing::TempFolder;

TEST(UpdateAddress, HttpsOnlyAndPlainHttpOnlyOnThisPcInATestBuild) {
  const struct {
    const char* url;
    bool with_tests;
    bool without_tests;
  } cases[] = {
      {"https://download.brindlet.app/latest.json", true, true},
      {"https://download.brindlet.app:8443/files/brindlet_0.1.30_amd64.deb", true, true},
      {"http://127.0.0.1:40123/latest.json", true, false},
      {"http://127.0.0.1/latest.json", true, false},
      {"http://127.0.0.10/latest.json", false, false},
      {"http://127.0.0.1.example.com/latest.json", false, false},
      {"http://localhost/latest.json", false, false},
      {"http://download.brindlet.app/latest.json", false, false},
      {"https://someone@download.brindlet.app/latest.json", false, false},
      {"https:///latest.json", false, false},
      {"https://download.brindlet.app/a file", false, false},
      {"ftp://download.brindlet.app/latest.json", false, false},
      {"file:///etc/passwd", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(usable_update_address(c.url, true), c.with_tests);
    EXPECT_EQ(usable_update_address(c.url, false), c.without_tests);
  }
}

TEST(UpdaterEntry, ComesFromTheBuildOrInATestBuildFromTheEnvironment) {
  TempFolder folder;
  ReleaseKey built_key(folder.path(), "built");
  ReleaseKey standin_key(folder.path(), "standin");
  ASSERT_TRUE(built_key.made() && standin_key.made());
  const std::string built_url = "https://download.brindlet.app/latest.json";
  const std::string standin_url = "http://127.0.0.1:40123/latest.json";
  const std::string built = built_key.pubkey();
  const std::string standin = standin_key.pubkey();

  using Env = std::map<std::string, std::string>;
  const Env both{{kUpdateEndpointVariable, standin_url}, {kUpdateKeyVariable, standin}};
  const struct {
    const char* name;
    bool option;
    bool with_tests;
    std::string build_url;
    Env env;
    std::optional<std::pair<std::string, std::string>> entry;  // endpoint and key
    bool refused;
  } cases[] = {
      {"no option, no stand-in", false, true, built_url, {}, std::nullopt, false},
      {"no option, a stand-in", false, true, built_url, both, std::pair(standin_url, standin), false},
      {"no option, only the address",
       false,
       true,
       built_url,
       {{kUpdateEndpointVariable, standin_url}},
       std::nullopt,
       false},
      {"no option, only the key", false, true, built_url, {{kUpdateKeyVariable, standin}}, std::nullopt, false},
      {"a build without tests ignores a stand-in", false, false, built_url, both, std::nullopt, false},
      {"the option", true, false, built_url, {}, std::pair(built_url, built), false},
      {"the option, a stand-in, without tests", true, false, built_url, both, std::pair(built_url, built), false},
      {"the option, a stand-in, with tests", true, true, built_url, both, std::pair(standin_url, standin), false},
      {"a stand-in off this PC",
       true,
       true,
       built_url,
       {{kUpdateEndpointVariable, "http://example.com/latest.json"}, {kUpdateKeyVariable, standin}},
       std::pair(built_url, built),
       true},
      {"a stand-in key that is no key",
       true,
       true,
       built_url,
       {{kUpdateEndpointVariable, standin_url}, {kUpdateKeyVariable, "bm8ga2V5"}},
       std::pair(built_url, built),
       true},
      {"a stand-in off this PC without the option",
       false,
       true,
       built_url,
       {{kUpdateEndpointVariable, "http://example.com/latest.json"}, {kUpdateKeyVariable, standin}},
       std::nullopt,
       true},
      {"a built address on plain http",
       true,
       false,
       "http://download.brindlet.app/latest.json",
       {},
       std::nullopt,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The key is the built one in every row; only the option, the address and the tests flag vary.
    const UpdaterBuild build{c.option, c.build_url, built, c.with_tests};
    const EnvLookup env = [&c](const char* name) -> std::optional<std::string> {
      auto it = c.env.find(name);
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    };
    std::vector<std::string> refused;
    const auto entry = updater_entry(build, env, &refused);
    // Has to stop the test on a mismatch, since the block below reads c.entry whenever entry is
    // set.
    ASSERT_EQ(entry.has_value(), c.entry.has_value());
    if (entry) {
      EXPECT_EQ(entry->endpoints, std::vector<std::string>{c.entry->first});
      EXPECT_EQ(entry->pubkey, c.entry->second);
      EXPECT_TRUE(entry->require_signed_version);
    }
    EXPECT_EQ(!refused.empty(), c.refused);
  }
}

TEST(UpdaterEntry, ThisTestBuildHasTheUpdaterOnlyWhenTheOptionIsOn) {
  const UpdaterBuild build = updater_build();
  EXPECT_TRUE(build.with_tests);
  EXPECT_EQ(build.key.size(), 152u);
  // Passing false applies the rule of a build without tests, so the address compiled in must be
  // usable without the loopback exception.
  EXPECT_TRUE(usable_update_address(build.url, false)) << build.url;
  // The lookup finds no variable, which leaves the build's own option, address and key to decide.
  // Null for the refused list is allowed here.
  const auto entry = updater_entry([](const char*) { return std::optional<std::string>(); }, nullptr);
  EXPECT_EQ(entry.has_value(), build.updater);
}

}  // namespace
}  // namespace brindlet
