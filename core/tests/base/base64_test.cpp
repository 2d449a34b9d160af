/*
 * Checks both base64 alphabets in both directions against fixed texts, then checks that the
 * decoders refuse everything but the one exact spelling of some bytes. The standard form needs its
 * padding and the URL form must not have any, so neither decoder accepts the other's spelling
 * where the two differ.
 */
#include "base/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace brindlet {
namespace {

std::string encoded(std::string_view bytes) {
  return base64_encode({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

TEST(Base64, DecodesWhatItEncodes) {
  struct Case {
    std::string bytes;
    const char* text;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foobar", "Zm9vYmFy"},
      {std::string("\x00\x01\xfe\xff", 4), "AAH+/w=="},
      {std::string("\xfb\xff", 2), "+/8="},
  };
  // For the bytes fb ff the bits split into 62, 63 and 60, which gives "+/8" and one "=" to fill
  // the group of four.
  for (const auto& c : cases) {
    EXPECT_EQ(encoded(c.bytes), c.text);
    EXPECT_EQ(base64_decode(c.text), c.bytes) << c.text;
  }
  std::string all;
  // All 256 byte values in one text; 256 is 85 groups of three and one byte over, so the padded
  // end is covered as well.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(base64_decode(encoded(all)), all);
}

TEST(Base64, UrlFormSwapsTheTwoSymbolsAndDropsPadding) {
  struct Case {
    std::string bytes;
    const char* text;
  } cases[] = {
      {"", ""},
      {"f", "Zg"},
      {"fo", "Zm8"},
      {"foo", "Zm9v"},
      {std::string("\x00\x01\xfe\xff", 4), "AAH-_w"},
      {std::string("\xfb\xff\xbf", 3), "-_-_"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base64url_encode({reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()}), c.text);
    EXPECT_EQ(base64url_decode(c.text), c.bytes) << c.text;
  }
}

TEST(Base64, UrlFormRefusesPaddingAndTheStandardSymbols) {
  // "Zh" is refused because its last symbol carries bits that no byte uses: "Zg" is the one
  // spelling of "f". A lone "Z" holds six bits, too few for a byte.
  for (const char* text : {"Zg==", "Zm8=", "Z", "Zm9v+", "AAH+/w", "Zh", "Zm9", "Zm 9v", "Zm9v.", "Zg\n"}) {
    EXPECT_EQ(base64url_decode(text), std::nullopt) << text;
  }
}

TEST(Base64, RefusesOtherText) {
  for (const char* text : {"Zg", "Zg=", "Zm9", "Z===", "====", "Zg==Zg==", "Zm=v", "Zm9v\n", " Zm9v", "Zm9-", "Zm9_",
                           "Zh==", "Zm9=", "Zm8", "Zg==="}) {
    EXPECT_EQ(base64_decode(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace brindlet
