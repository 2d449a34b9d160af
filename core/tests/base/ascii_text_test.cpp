// ASCII case folding: only A-Z change, so UTF-8 names and every locale
// compare alike.
#include "base/ascii_text.h"

#include <gtest/gtest.h>

namespace brindlet {
namespace {

TEST(AsciiText, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(ascii_lowered("Content-Type: X-Rate-Limit"), "content-type: x-rate-limit");
  // "Ä" and "İ" are two bytes each in UTF-8 and stay as they are.
  EXPECT_EQ(ascii_lowered("ÄBC İ@[`{"), "Äbc İ@[`{");
  EXPECT_EQ(ascii_lowered(""), "");

  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"PathOfExile.exe", "pathofexile.EXE", true},
      {"HTTPS", "https", true},
      {"", "", true},
      {"Ä", "ä", false},  // not an ASCII letter
      {"abc", "abcd", false},
      {"a@", "a`", false},  // neighbours of the letters are not folded
      {"A[", "a{", false},
  };
  for (const Case& c : cases) EXPECT_EQ(equals_ascii_nocase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

}  // namespace
}  // namespace brindlet
