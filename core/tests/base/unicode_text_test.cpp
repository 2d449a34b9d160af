// Cutting texts to a number of characters.
#include "base/unicode_text.h"

#include <gtest/gtest.h>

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
      {"a four-byte character is never split", "a\xf0\x9f\x94\xa5" "b", 2, "a\xf0\x9f\x94\xa5"},
      {"a stray byte counts as one", "\xff" "abc", 2, "\xff" "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(take_chars(c.text, c.count), c.kept);
  }
}

}  // namespace
}  // namespace brindlet
