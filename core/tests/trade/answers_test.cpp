/*
 * Runs read_search_answer over literal answer texts and checks which of three outcomes each one
 * gives: a SearchResult, an error that carries the site's own code and message, or an unreadable
 * answer. For the two failures it also checks what site_error_body and answer_player_text make of
 * the returned Error.
 */
#include "trade/answers.h"

#include <gtest/gtest.h>

namespace brindlet {
namespace {

TEST(TradeAnswers, SearchAnswersAndErrors) {
  struct Case {
    const char* text;
    std::optional<SearchResult> search;
    std::optional<ApiErrorBody> site;  // neither: unreadable
  };
  // A site error needs a text message: with one it wins over a complete result beside it, without
  // one the result is read as usual. A missing code reads as 0, but a null or fractional code
  // makes the answer unreadable. The total must be a whole number of at most 4294967295, and even
  // 2.0 is refused. A missing result list reads as empty, while a null one is refused.
  const Case cases[] = {
      {R"({"id":"q1","result":["a","b"],"total":2})", SearchResult{"q1", {"a", "b"}, 2}, {}},
      {R"({"id":"q1","total":0})", SearchResult{"q1", {}, 0}, {}},
      {R"({"id":"q1","result":[]})", {}, {}},
      {R"({"result":[],"total":0})", {}, {}},
      {R"({"error":{"code":2,"message":"m"}})", {}, ApiErrorBody{2, "m"}},
      {R"({"error":{"message":"m"}})", {}, ApiErrorBody{0, "m"}},
      {R"({"error":{"message":"m"},"id":"q1","result":[],"total":0})", {}, ApiErrorBody{0, "m"}},
      {R"({"error":null,"id":"q1","total":5})", SearchResult{"q1", {}, 5}, {}},
      {R"({"error":{"code":1},"id":"q1","total":5})", SearchResult{"q1", {}, 5}, {}},
      {R"({"error":{"code":1.5,"message":"m"}})", {}, {}},
      {R"({"error":{"code":null,"message":"m"}})", {}, {}},
      {R"({"id":"q1","total":-1})", {}, {}},
      {R"({"id":"q1","total":2.5})", {}, {}},
      {R"({"id":"q1","total":2.0})", {}, {}},
      {R"({"id":"q1","total":4294967296})", {}, {}},
      {R"({"id":"q1","total":4294967295})", SearchResult{"q1", {}, 4294967295u}, {}},
      {R"({"id":"q1","total":1,"inexact":{"a":[null]},"x":null})", SearchResult{"q1", {}, 1}, {}},
      {R"({"id":"q1","result":null,"total":1})", {}, {}},
      {R"({"id":"q1","result":[1],"total":1})", {}, {}},
      {R"({"id":7,"total":1})", {}, {}},
      {R"({"id":"q1","total":"1"})", {}, {}},
      {R"({"id":"q1","id":"q2","total":1})", {}, {}},
      {"{\"id\":\"q1\",\"total\":1} \t\r\n", SearchResult{"q1", {}, 1}, {}},
      {R"({"id":"q1","total":1} x)", {}, {}},
      {"", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = read_search_answer(c.text);
    if (c.search) {
      // A failed ASSERT leaves the whole test, so the rows after it do not run.
      ASSERT_TRUE(r.ok());
      EXPECT_EQ(r.value(), *c.search);
      continue;
    }
    ASSERT_FALSE(r.ok());
    const Error& e = r.failure();
    if (c.site) {
      EXPECT_EQ(e.kind, ErrorKind::player);
      EXPECT_EQ(site_error_body(e), *c.site);
      EXPECT_EQ(answer_player_text(e), c.site->message);
    } else {
      EXPECT_EQ(e.kind, ErrorKind::unreadable);
      EXPECT_FALSE(site_error_body(e));
      EXPECT_FALSE(e.text.empty());
      EXPECT_EQ(answer_player_text(e), "Its answer can't be read. Try again later.");
    }
  }
}

TEST(TradeAnswers, UnreadableDescriptionsNameTheFault) {
  auto missing = read_search_answer(R"({"id":"q1"})").failure();
  EXPECT_EQ(missing.text, "missing field `total`");
  auto syntax = read_search_answer("{\"id\":\n}").failure();
  EXPECT_NE(syntax.text.find("line 2"), std::string::npos) << syntax.text;
}

}  // namespace
}  // namespace brindlet
