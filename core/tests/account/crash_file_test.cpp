// crash.json is a record only when it is one JSON object below the size limit.
#include "account/crash_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_folder.h"
#include "support/test_files.h"

namespace brindlet::account {
namespace {

// An object of exactly `size` bytes with the given id.
std::string record_of_size(const std::string& id, std::size_t size) {
  // The 2 taken off below is for the closing quote and brace. `size` must be at least the head's
  // length plus 2, or the unsigned subtraction wraps round: for the id e1 the head has 24 bytes,
  // so the smallest size is 26.
  std::string head = "{\"event_id\":\"" + id + "\",\"pad\":\"";
  return head + std::string(size - head.size() - 2, 'x') + "\"}";
}

TEST(CrashFile, ReadsOneObjectUnderTheLimit) {
  struct Case {
    const char* name;
    std::string bytes;
    bool record;
  };
  // The limit itself is already too much: kCrashFileBytes - 1 bytes are read and one more byte is
  // refused, although both texts are valid objects. An object needs no event_id to count as a
  // record.
  const Case cases[] = {
      {"object", R"({"event_id":"e1","running":true})", true},
      {"object without an id", R"({"other":1})", true},
      {"just under the limit", record_of_size("e1", kCrashFileBytes - 1), true},
      {"at the limit", record_of_size("e1", kCrashFileBytes), false},
      {"array", R"([{"event_id":"e1"}])", false},
      {"string", R"("e1")", false},
      {"not json", "event_id=e1", false},
      {"empty", "", false},
      {"two objects", R"({"event_id":"e1"}{"event_id":"e2"})", false},
  };
  for (const Case& c : cases) {
    // A new folder for each case, so no case can read the file an earlier one left.
    testing::TempFolder folder;
    auto path = folder.path() / "crash.json";
    testing::write_file(path, c.bytes);
    EXPECT_EQ(read_crash_file(path).has_value(), c.record) << c.name;
  }
  testing::TempFolder folder;
  EXPECT_FALSE(read_crash_file(folder.path() / "crash.json")) << "missing";
  EXPECT_FALSE(read_crash_file(folder.path())) << "a folder";
}

// The id must be a text under the key event_id: the number 1 does not match "1", and the same id
// under another key does not count. Letter case and a trailing space matter too.
TEST(CrashFile, IdMatchesByteForByte) {
  const Json record = *read_json(R"({"event_id":"abc-1"})");
  EXPECT_TRUE(crash_record_is(record, "abc-1"));
  EXPECT_FALSE(crash_record_is(record, "ABC-1"));
  EXPECT_FALSE(crash_record_is(record, "abc-1 "));
  EXPECT_FALSE(crash_record_is(record, ""));
  EXPECT_FALSE(crash_record_is(*read_json(R"({"event_id":1})"), "1"));
  EXPECT_FALSE(crash_record_is(*read_json(R"({"id":"abc-1"})"), "abc-1"));
}

}  // namespace
}  // namespace brindlet::account
