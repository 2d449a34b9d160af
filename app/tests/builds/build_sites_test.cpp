#include "builds/build_sites.h"

#include <gtest/gtest.h>

#include <map>

namespace brindlet {
namespace {

// The lambda owns the map, so the lookup can outlive this call. A missing name gives no value,
// which differs from a variable set to empty text.
EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    const auto found = vars.find(name);
    if (found == vars.end()) return std::nullopt;
    return found->second;
  };
}

TEST(BuildSites, TheRealSitesGiveTheirDownloadAddresses) {
  const struct {
    const char* link;
    const char* address;
  } cases[] = {
      {"https://pobb.in/AbC-12_x", "https://pobb.in/pob/AbC-12_x"},
      {"https://pob.cool/h/XyZ", "https://api.pob.cool/XyZ/raw"},
      {"https://api.pob.cool/XyZ/raw", "https://api.pob.cool/XyZ/raw"},
      {"https://poe.ninja/poe2/pob/19b2a", "https://poe.ninja/poe2/pob/raw/19b2a"},
      {"https://poe2db.tw/us/pob/q1w2", "https://poe2db.tw/pob/q1w2/raw"},
      {"https://rentry.co/p0q9", "https://rentry.co/paste/p0q9/raw"},
      {"https://pastebin.com/Zx81", "https://pastebin.com/raw/Zx81"},
      {"https://maxroll.gg/poe2/pob/g7h8", "https://maxroll.gg/poe2/api/pob/g7h8"},
  };
  const BuildSiteTable table = real_build_sites();
  // The code keeps its case and signs. The third link is already a download address and must come
  // back unchanged.
  for (const auto& c : cases) EXPECT_EQ(normalise_build_link(c.link, table.codes), c.address) << c.link;
  // Two guide sites: one whose codes are read, one whose pages are refused.
  EXPECT_EQ(normalise_build_link("https://mobalytics.gg/poe2/pob/g7h8", table.codes), std::nullopt);
  EXPECT_EQ(table.refused_host, "mobalytics.gg");
  EXPECT_EQ(table.guide_host, "mobalytics.gg");
  EXPECT_NE(table.refused_host, table.codes.guide.host);
}

TEST(BuildSites, TheVariableSwapsEverySiteForTheStandIn) {
  const struct {
    const char* what;
    EnvLookup env;
    bool stand_in;
    std::string origin;
  } cases[] = {
      {"unset", env_of({}), false, ""},
      {"empty", env_of({{kBuildSitesVariable, ""}}), false, ""},
      {"an address", env_of({{kBuildSitesVariable, "http://127.0.0.1:4321"}}), true, "http://127.0.0.1:4321"},
      {"with slashes at the end", env_of({{kBuildSitesVariable, "http://127.0.0.1:4321//"}}), true,
       "http://127.0.0.1:4321"},
      // Never the real sites once a stand-in is asked for.
      {"no address", env_of({{kBuildSitesVariable, "nothing"}}), true, "nothing"},
  };
  for (const auto& c : cases) {
    const BuildSiteTable table = build_site_table(c.env);
    if (!c.stand_in) {
      EXPECT_EQ(normalise_build_link("https://pobb.in/abc", table.codes), "https://pobb.in/pob/abc") << c.what;
      EXPECT_EQ(table.refused_host, "mobalytics.gg") << c.what;
      continue;
    }
    EXPECT_EQ(normalise_build_link("https://pobb.in/abc", table.codes), std::nullopt) << c.what;
    EXPECT_EQ(table.refused_host, "refused.test") << c.what;
    EXPECT_EQ(table.guide_host, "guides.test") << c.what;
    const struct {
      const char* link;
      const char* path;
    } roles[] = {
        {"https://share.test/abc", "/pob/abc"},         {"https://codes.test/abc", "/abc/raw"},
        {"https://api.codes.test/abc/raw", "/abc/raw"}, {"https://ninja.test/poe2/pob/abc", "/poe2/pob/raw/abc"},
        {"https://db.test/us/pob/abc", "/pob/abc/raw"}, {"https://paste1.test/abc", "/paste/abc/raw"},
        {"https://paste2.test/abc", "/raw/abc"},        {"https://guide.test/poe2/pob/abc", "/poe2/api/pob/abc"},
    };
    for (const auto& role : roles) {
      // Slashes at the end of the value are dropped first, since the path brings its own;
      // otherwise the address would have several in a row.
      EXPECT_EQ(normalise_build_link(role.link, table.codes), c.origin + role.path) << c.what << ": " << role.link;
    }
  }
}

}  // namespace
}  // namespace brindlet
