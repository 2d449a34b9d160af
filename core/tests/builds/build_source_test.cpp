/*
 * Checks read_build_source and build_source_name as a pair: each listed text reads to its value,
 * and that value is written as the same text again. Other texts are refused with an error that
 * quotes them.
 */
#include "builds/build_source.h"

#include <gtest/gtest.h>

namespace brindlet {
namespace {

TEST(BuildSource, ReadsEachNameAndWritesItBack) {
  const struct {
    const char* text;
    BuildSource value;
  } cases[] = {
      {"game", BuildSource::game},
      {"path_of_building", BuildSource::path_of_building},
      {"code", BuildSource::code},
      {"setup", BuildSource::setup},
  };
  for (const auto& c : cases) {
    Result<BuildSource> read = read_build_source(c.text);
    ASSERT_TRUE(read.ok()) << c.text << ": " << read.error();
    EXPECT_EQ(*read, c.value) << c.text;
    EXPECT_EQ(build_source_name(c.value), c.text);
  }
}

TEST(BuildSource, RefusesAnyOtherTextNamingTheFourValues) {
  const char* refused[] = {"Path_of_building", "GAME", "pob", "path-of-building", "game ", " game", "",
                           "setupx",           "cod"};
  // The whole text must match exactly: "cod" is too short for `code`, and a space at either end is
  // not trimmed away.
  for (const char* text : refused) {
    Result<BuildSource> read = read_build_source(text);
    ASSERT_FALSE(read.ok()) << text;
    EXPECT_EQ(read.error(), std::string("unknown variant `") + text +
                                "`, expected one of `game`, `path_of_building`, `code`, `setup`");
  }
}

TEST(BuildSource, TextWithAnEmbeddedNulIsRefused) {
  // The length of 5 keeps the nul in the view; made from the bare literal, the view would end at
  // "game" and be accepted.
  EXPECT_FALSE(read_build_source(std::string_view("game\0", 5)).ok());
}

}  // namespace
}  // namespace brindlet
