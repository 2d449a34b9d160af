// Cutting texts to a number of characters, and the character classes.
#include "base/unicode_text.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

namespace brindlet {
namespace {

TEST(TakeChars, CountsWholeCharacters) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t count;
    std::string kept;
  };
  const Case cases[] = {
      {"plain letters", "Boots of Haste", 5, "Boots"},
      {"shorter than the count", "Boots", 40, "Boots"},
      {"exactly the count", "Boots", 5, "Boots"},
      {"none", "Boots", 0, ""},
      {"empty", "", 3, ""},
      {"two-byte characters", "\xc3\xa9\xc3\xa8\xc3\xaa", 2, "\xc3\xa9\xc3\xa8"},
      {"a two-byte second character", "a\xc3\xa9z", 2, "a\xc3\xa9"},
      {"a four-byte character is never split", "a\xf0\x9f\x94\xa5" "b", 2, "a\xf0\x9f\x94\xa5"},
      {"a stray byte counts as one", "\xff" "abc", 2, "\xff" "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(take_chars(c.text, c.count), c.kept);
  }
}

// The classes answer ASCII without asking ICU; every code point, and the
// -1 of a byte that starts no sequence, must still get Unicode's answer.
TEST(CharClasses, AgreeWithUnicodeEverywhere) {
  EXPECT_FALSE(is_white_space(-1));
  EXPECT_FALSE(is_alphabetic(-1));
  int white_differs = 0;
  int alphabetic_differs = 0;
  for (int c = 0; c <= 0x10FFFF; ++c) {
    if (is_white_space(c) != static_cast<bool>(u_isUWhiteSpace(c))) ++white_differs;
    if (is_alphabetic(c) != static_cast<bool>(u_isUAlphabetic(c))) ++alphabetic_differs;
  }
  EXPECT_EQ(white_differs, 0);
  EXPECT_EQ(alphabetic_differs, 0);
}

}  // namespace
}  // namespace brindlet
