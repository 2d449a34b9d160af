/*
 * Runs tables of inputs through collapse_whitespace and is_http_link and compares each result with
 * the one listed beside it. new_build is checked field by field: its name comes out under the same
 * white space rule, and apart from its source the other fields start empty or zero.
 */
#include "builds/build_names.h"

#include <gtest/gtest.h>

#include <string>

namespace brindlet {
namespace {

TEST(BuildNames, CollapseWhitespaceJoinsWordsCutsAndDropsTrailingHyphens) {
  // The limit is sixty characters, not bytes: this text is 120 bytes long and must come back
  // whole, while the one letter added after it is cut.
  std::string sixty;
  for (int i = 0; i < 60; ++i) sixty += "\xC3\xB6";  // "ö", two bytes each
  const struct {
    std::string text;
    std::string want;
  } cases[] = {
      {"  Storm\t\tBow \n", "Storm Bow"},
      {std::string(70, 'a'), std::string(60, 'a')},
      {"Act 1 - ", "Act 1"},
      {"Act 1 -  -", "Act 1"},
      {"---", ""},
      {" \t\n", ""},
      {sixty + "x", sixty},
      {"Bow\xE2\x80\x83"
       "Build",
       "Bow Build"},                                         // an em space is white space
      {std::string(59, 'a') + " -b", std::string(59, 'a')},  // cut after the space, then trimmed
  };
  for (const auto& c : cases) EXPECT_EQ(collapse_whitespace(c.text), c.want) << c.text;
}

TEST(BuildNames, NewBuildIsAnEmptySetupBuild) {
  const Build build = new_build("  My \t build ");
  EXPECT_EQ(build.name, "My build");
  EXPECT_EQ(build.source, BuildSource::setup);
  EXPECT_EQ(build.id, 0u);
  EXPECT_TRUE(build.stages.empty());
  EXPECT_EQ(build.stage, 0u);
  EXPECT_TRUE(build.worn.empty());
  EXPECT_FALSE(build.class_name || build.level || build.author || build.guide || build.setup);
  EXPECT_EQ(new_build(" \n ").name, "");
}

TEST(BuildNames, OnlyWebLinksWithoutWhiteSpaceAreGuides) {
  const struct {
    const char* link;
    bool guide;
  } cases[] = {
      {"https://example.test/guide", true},
      {"http://example.test/guide", true},
      {"https://example.test/a b", false},
      {"https://example.test/a\xC2\xA0"
       "b",
       false},  // no-break space
      {"ftp://example.test/guide", false},
      {"HTTPS://example.test/guide", false},
      {"javascript:alert(1)", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_http_link(c.link), c.guide) << c.link;
}

}  // namespace
}  // namespace brindlet
