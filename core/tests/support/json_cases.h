// A table of JSON texts a reader takes or refuses, and what the writer then
// writes: each text read, what it reads as written, and that written text
// read back as the same record and written the same again.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brindlet::testing {

struct JsonCase {
  std::string input;
  std::string written;           // empty: refused
  const char* reason = nullptr;  // part of the refusal's text, when it matters
};

// `read` answers a Result of the record for a text, `write` the record's text.
template <class Read, class Write>
void check_json_cases(const std::vector<JsonCase>& cases, Read read, Write write) {
  for (const JsonCase& c : cases) {
    SCOPED_TRACE(c.input);
    auto r = read(c.input);
    if (c.written.empty()) {
      ASSERT_FALSE(r.ok());
      if (c.reason != nullptr) {
        EXPECT_NE(r.error().find(c.reason), std::string::npos) << r.error();
      }
      continue;
    }
    ASSERT_TRUE(r.ok()) << r.error();
    const std::string out = write(*r);
    EXPECT_EQ(out, c.written);
    auto again = read(out);
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(*again, *r);
    EXPECT_EQ(write(*again), out);
  }
}

}  // namespace brindlet::testing
