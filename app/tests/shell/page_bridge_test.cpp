// The bridge's texts as every shell uses them: what a page sends, what it
// gets back, the event script, and which documents may call.
#include "shell/page_bridge.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/json.h"

namespace brindlet {
namespace {

TEST(PageCall, ReadsTheCallsThePageSends) {
  struct Case {
    const char* text;
    std::uint64_t id;
    const char* name;
    const char* args;  // JSON of the arguments
    std::optional<std::string> raw_body;
  } cases[] = {
      {R"({"id":1,"name":"app_version","args":{}})", 1, "app_version", "{}", std::nullopt},
      {R"({"id":7,"name":"save_config","args":{"config":{"volume":41},"revision":3}})", 7, "save_config",
       R"({"config":{"volume":41},"revision":3})", std::nullopt},
      {R"({"id":2,"name":"test_echo"})", 2, "test_echo", "{}", std::nullopt},
      // What the page sends for `args` that are not an object: no arguments.
      {R"({"id":3,"name":"x","args":null})", 3, "x", "{}", std::nullopt},
      {R"({"id":3,"name":"x","args":[1,2]})", 3, "x", "{}", std::nullopt},
      {R"({"id":4,"name":"note_picture","bytes":"AAH+/w=="})", 4, "note_picture", "{}",
       std::string("\x00\x01\xfe\xff", 4)},
      {R"({"id":5,"name":"empty","bytes":""})", 5, "empty", "{}", std::string()},
      // Bytes win over arguments, as the page sends only one of them.
      {R"({"id":6,"name":"b","bytes":"Zm8=","args":{"a":1}})", 6, "b", "{}", std::string("fo")},
      {R"({"id":18446744073709551615,"name":"last","args":{}})", 18446744073709551615u, "last", "{}", std::nullopt},
      {R"({"id":0,"name":"","args":{}})", 0, "", "{}", std::nullopt},
  };
  for (const auto& c : cases) {
    auto read = read_page_call(c.text);
    ASSERT_TRUE(read) << c.text << ": " << read.error();
    EXPECT_EQ(read->id, c.id) << c.text;
    EXPECT_EQ(read->call.name, c.name) << c.text;
    EXPECT_EQ(write_json(read->call.args), c.args) << c.text;
    EXPECT_EQ(read->call.raw_body, c.raw_body) << c.text;
  }
}

TEST(PageCall, RefusesWhatIsNoCall) {
  for (const char* text : {
           "",
           "null",
           "\"app_version\"",
           "[1,\"app_version\"]",
           R"({"id":1,"name":"a")",
           R"({"name":"app_version","args":{}})",
           R"({"id":-1,"name":"a"})",
           R"({"id":1.5,"name":"a"})",
           R"({"id":"1","name":"a"})",
           R"({"id":1})",
           R"({"id":1,"name":7})",
           R"({"id":1,"name":null})",
           R"({"id":1,"name":"a","bytes":"Zm9"})",
           R"({"id":1,"name":"a","bytes":"Zm9v!"})",
           R"({"id":1,"name":"a","bytes":[102,111]})",
           R"({"id":1,"name":"a","bytes":null})",
       }) {
    EXPECT_FALSE(read_page_call(text)) << text;
  }
}

TEST(PageAnswer, CarriesTheIdAndOneKindOfAnswer) {
  struct Case {
    std::uint64_t id;
    CommandAnswer answer;
    const char* text;
  } cases[] = {
      {1, CommandAnswer::json("\"0.4.2\""), R"({"id":1,"json":"0.4.2"})"},
      {2, CommandAnswer::null(), R"({"id":2,"json":null})"},
      {3, CommandAnswer::json(R"({"a":[1,{"b":null}]})"), R"({"id":3,"json":{"a":[1,{"b":null}]}})"},
      {4, CommandAnswer::bytes(std::string("\x00\x01\xfe\xff", 4)), R"({"id":4,"bytes":"AAH+/w=="})"},
      {5, CommandAnswer::bytes(""), R"({"id":5,"bytes":""})"},
      {6, CommandAnswer::error("Command nope not found"), R"({"id":6,"error":"Command nope not found"})"},
      // Error texts are the player's sentences: quotes and line breaks stay text.
      {7, CommandAnswer::error("say \"hi\"\n</script>"), R"({"id":7,"error":"say \"hi\"\n</script>"})"},
      {18446744073709551615u, CommandAnswer::null(), R"({"id":18446744073709551615,"json":null})"},
  };
  for (const auto& c : cases) {
    std::string text = page_answer(c.id, c.answer);
    EXPECT_EQ(text, c.text);
    EXPECT_TRUE(read_json(text)) << text;
  }
}

// The event script is the deliver call with two JSON strings; whatever the
// name and payload hold, they come back out of those strings unchanged.
TEST(PageEventScript, KeepsNameAndPayloadInsideStrings) {
  constexpr std::string_view head = "window.__BRINDLET_DELIVER__ && window.__BRINDLET_DELIVER__(";
  struct Case {
    const char* name;
    const char* payload;
  } cases[] = {
      {"status", R"({"armed":true})"},
      {"account_asked_for", "null"},
      {"x\"), alert(1), (\"", "\"\"), alert(1), JSON.parse(\"\""},
      {"status", "\"</script>\\u2028\""},
      {"line\nbreak\\", "[1,\n2]"},
  };
  for (const auto& c : cases) {
    std::string script = page_event_script(c.name, c.payload);
    ASSERT_TRUE(script.starts_with(head)) << script;
    ASSERT_TRUE(script.ends_with("));")) << script;
    std::string_view inner(script);
    inner = inner.substr(head.size(), inner.size() - head.size() - 3);
    // `"name", JSON.parse("payload"`: both as JSON strings read back.
    auto split = inner.find(", JSON.parse(");
    ASSERT_NE(split, std::string_view::npos) << script;
    auto name = read_json(inner.substr(0, split));
    auto payload = read_json(inner.substr(split + 13));
    ASSERT_TRUE(name && payload) << script;
    EXPECT_EQ(*name, Json(c.name));
    EXPECT_EQ(*payload, Json(c.payload));
  }
}

TEST(BridgedPage, OnlyTheProgramsHtmlPages) {
  struct Case {
    const char* uri;
    bool bridged;
  } cases[] = {
      {"brindlet://localhost/index.html", true},
      {"brindlet://localhost/price.html", true},
      {"brindlet://localhost/overlay.html", true},
      {"brindlet://localhost", true},
      {"brindlet://localhost/", true},
      {"brindlet://localhost/price", true},
      {"brindlet://localhost/index.html?tab=trade#top", true},
      {"brindlet://localhost/price.html#x", true},
      // A missing file is answered by the main page, as a page.
      {"brindlet://localhost/img/none.png", true},
      {"brindlet://localhost/logo.svg", false},
      {"brindlet://localhost/logo.svg?x=.html", false},
      {"brindlet://localhost/img/orb.svg", false},
      {"brindlet://localhost/%6Cogo.svg", false},
      {"brindlet://localhost/base.css", false},
      {"brindlet://localhost/js/kit.js", false},
      {"brindlet://localhost/fonts/OFL.txt", false},
      {"brindlet://localhost/fonts/AlegreyaSansSC-Bold.ttf", false},
      // The main page's bytes, but served as a style sheet.
      {"brindlet://localhost/x.css", false},
      {"brindlet://localhost.evil/index.html", false},
      {"brindlet://localhost:8080/index.html", false},
      {"http://localhost/index.html", false},
      {"file:///index.html", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_bridged_page(c.uri), c.bridged) << c.uri;
}

}  // namespace
}  // namespace brindlet
