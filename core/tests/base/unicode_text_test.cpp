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
      {"a four-byte character is never split",
       "a\xf0\x9f\x94\xa5"
       "b",
       2, "a\xf0\x9f\x94\xa5"},
      {"a stray byte counts as one",
       "\xff"
       "abc",
       2,
       "\xff"
       "a"},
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

TEST(ValidUtf8, RefusesEveryMalformedSequence) {
  const struct {
    std::string text;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain", true},
      {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", true},
      {std::string("a\0b", 3), true},
      {"\xff", false},
      {"\xc3", false},              // cut short
      {"\xc0\xaf", false},          // overlong "/"
      {"\xed\xa0\x80", false},      // a surrogate
      {"\xf4\x90\x80\x80", false},  // past U+10FFFF
      {"ok\x80", false},            // a stray continuation byte
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.text;
}

}  // namespace
}  // namespace brindlet
