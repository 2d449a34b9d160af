// The service's request bodies byte for byte, and how its answers read.
#include "account/backend_envelope.h"

#include <gtest/gtest.h>

#include <string>

namespace brindlet::account {
namespace {

// The result is dereferenced unchecked, so pass only text that is valid JSON. A broken literal
// would be undefined behaviour rather than a failed check.
Json parsed(const char* text) { return *read_json(text); }

TEST(BackendCall, EnvelopeIsCompactWithMembersInByteOrder) {
  struct Case {
    const char* path;
    Json args;
    const char* expected;
  };
  // Built in code so that changed and base are surely floating-point values. They have to appear
  // as 250.0 and 7.0, and integers in their place would be written without the fraction part.
  Json push = Json::object();
  push["kind"] = "market";
  push["changed"] = 250.0;
  // The body is a text that happens to hold JSON. It must arrive as one string with its quotes
  // escaped, not as a nested object.
  push["body"] = R"({"form":1,"what":[]})";
  push["base"] = 7.0;
  // The keys are given out of order on both levels and inside an array. By bytes Z is 0x5A, _ is
  // 0x5F, z is 0x7A and the accented letter starts with 0xC3, which gives the expected order.
  Json nested = parsed(R"({"b":{"z":1,"Z":2,"_":3},"a":[{"y":true,"x":null}],"é":"é","B":"upper"})");
  // The first two cases differ only in their arguments, an empty object and a null value. Both
  // must be sent as an empty object.
  const Case cases[] = {
      {"sync:status", Json::object(), R"({"args":{},"format":"json","path":"sync:status"})"},
      {"sync:status", Json(), R"({"args":{},"format":"json","path":"sync:status"})"},
      {"sync:pull", parsed(R"({"kind":"settings"})"),
       R"({"args":{"kind":"settings"},"format":"json","path":"sync:pull"})"},
      {"support:ask", parsed(R"({"text":"Why \"this\"?\n","app":"0.1.29 linux"})"),
       R"({"args":{"app":"0.1.29 linux","text":"Why \"this\"?\n"},"format":"json","path":"support:ask"})"},
      // Floats keep their fraction part: the service reads base and changed so.
      {"sync:push", push,
       R"({"args":{"base":7.0,"body":"{\"form\":1,\"what\":[]}","changed":250.0,"kind":"market"},"format":"json","path":"sync:push"})"},
      {"sync:push", parsed(R"({"base":0.0})"), R"({"args":{"base":0.0},"format":"json","path":"sync:push"})"},
      // Upper case before "_" before lower case before non-ASCII, at every depth.
      {"x:y", nested,
       "{\"args\":{\"B\":\"upper\",\"a\":[{\"x\":null,\"y\":true}],\"b\":{\"Z\":2,\"_\":3,\"z\":1},\"\xC3\xA9\":"
       "\"\xC3\xA9\"},"
       "\"format\":\"json\",\"path\":\"x:y\"}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(write_backend_call(c.path, c.args), c.expected) << c.path;
  }
}

TEST(BackendAnswer, ReadsSuccessValueAndErrorCode) {
  // Readable means the body is one JSON value of any type, even an array or a text. Success needs
  // a status of exactly "success", so "Success" fails. The value stays null without success, even
  // if the body holds one, and a code is taken only when errorData is a text, with or without a
  // status.
  struct Case {
    const char* body;
    bool readable;
    bool success;
    const char* value;       // JSON text of the value on success
    const char* error_data;  // nullptr: no code
  };
  const Case cases[] = {
      {R"({"status":"success","value":{"a":1}})", true, true, R"({"a":1})", nullptr},
      {R"({"status":"success"})", true, true, "null", nullptr},
      {R"({"status":"success","value":null,"extra":[1]})", true, true, "null", nullptr},
      {R"({"status":"Success","value":1})", true, false, "null", nullptr},
      {R"({"status":"error","errorData":"too_many"})", true, false, "null", "too_many"},
      {R"({"errorData":"signed_out"})", true, false, "null", "signed_out"},
      {R"({"status":"error","errorData":5})", true, false, "null", nullptr},
      {R"({"status":true,"value":1})", true, false, "null", nullptr},
      {R"([1,2])", true, false, "null", nullptr},
      {R"("success")", true, false, "null", nullptr},
      {"<html><body>Bad gateway</body></html>", false, false, "null", nullptr},
      {"", false, false, "null", nullptr},
      {R"({"status":"success","value":1} trailing)", false, false, "null", nullptr},
  };
  for (const Case& c : cases) {
    auto answer = read_backend_answer(c.body);
    ASSERT_EQ(answer.has_value(), c.readable) << c.body;
    // Reached with no answer only when the case expects an unreadable body, since the ASSERT above
    // ends the test otherwise. There is nothing further to compare then.
    if (!answer) continue;
    EXPECT_EQ(answer->success, c.success) << c.body;
    EXPECT_EQ(answer->value, parsed(c.value)) << c.body;
    EXPECT_EQ(answer->error_data.has_value(), c.error_data != nullptr) << c.body;
    // The presence of a code was checked on the line before. Testing both sides again keeps a
    // mismatch there from dereferencing an empty optional or comparing with a null pointer.
    if (c.error_data && answer->error_data) {
      EXPECT_EQ(*answer->error_data, c.error_data) << c.body;
    }
  }
}

}  // namespace
}  // namespace brindlet::account
