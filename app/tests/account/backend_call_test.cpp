// Signed-in calls to the maker's service against its stand-in: what each
// answer becomes, when the token is renewed, and the service's clock.
#include "account/backend_call.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "account/tokens.h"
#include "fake_account_service.h"
#include "support/account_rig.h"

namespace brindlet {
namespace {

using fake_account::ForcedReply;

// One flat result for the table rows to compare. The success return in call() fills error with
// empty braces, which gives the enum's zero value and not the default written here, so error and
// text mean something only while value is empty.
struct Outcome {
  std::optional<Json> value;  // set on success
  CallError::Kind error = CallError::Kind::failed;
  std::string text;
};

Outcome call(AccountService& service, CallKind kind = CallKind::query, std::string_view path = "sync:status",
             const Json& args = Json::object()) {
  auto result = call_backend(service, kind, path, args);
  // get_if gives null when the variant holds the error, so the std::get below is reached only on
  // the failure path.
  if (auto* value = std::get_if<Json>(&result)) return {*value, {}, {}};
  auto& error = std::get<CallError>(result);
  return {std::nullopt, error.kind, error.text};
}

// The empty last member means no extra headers. Cases that need their own Date or Content-Type
// spell out the whole ForcedReply instead.
ForcedReply answer(int status, std::string body) { return {status, std::move(body), {}}; }

// The rig starts with a refresh token but no usable ID token, so even a plain call costs one
// renewal. A refusal, either a 401 or the code signed_out, costs a second renewal and a second
// request, and there the retrying stops.
TEST(CallBackend, AnswersBecomeValuesOrErrors) {
  struct Case {
    const char* name;
    std::vector<ForcedReply> replies;  // of "/api/query", in order
    // The text "null" and nullopt differ: the first expects a success whose value is JSON null,
    // the second expects an error.
    std::optional<const char*> value;  // JSON text on success
    CallError::Kind error;
    const char* text;
    std::size_t requests;  // reaching the service
    std::size_t renewals;  // of the id token
  };
  using K = CallError::Kind;
  // Apart from 401, the body decides and not the HTTP status: a 500 with a success body still
  // yields 1. The status word must match in case, and only a known errorData code becomes a
  // message for the user; an unknown code, or one that isn't a string, ends as failed with no
  // text.
  const Case cases[] = {
      {"success",
       {answer(200, R"({"status":"success","value":{"synced":[]}})")},
       R"({"synced":[]})",
       K::failed,
       "",
       1,
       1},
      {"success without value", {answer(200, R"({"status":"success"})")}, "null", K::failed, "", 1, 1},
      {"status in another case", {answer(200, R"({"status":"SUCCESS","value":1})")}, std::nullopt, K::failed, "", 1, 1},
      {"500 with a success body", {answer(500, R"({"status":"success","value":1})")}, "1", K::failed, "", 1, 1},
      {"html error page",
       {{502, "<html><body>Bad gateway</body></html>", {{"Content-Type", "text/html"}}}},
       std::nullopt,
       K::failed,
       "",
       1,
       1},
      {"unknown code", {answer(200, R"({"status":"error","errorData":"boom"})")}, std::nullopt, K::failed, "", 1, 1},
      {"code that is no text",
       {answer(200, R"({"status":"error","errorData":["empty"]})")},
       std::nullopt,
       K::failed,
       "",
       1,
       1},
      {"not an object", {answer(200, R"(["success"])")}, std::nullopt, K::failed, "", 1, 1},
      {"401 then success",
       {answer(401, ""), answer(200, R"({"status":"success","value":2})")},
       "2",
       K::failed,
       "",
       2,
       2},
      // A 401 whose body claims success is still a refusal.
      {"401 with a success body",
       {answer(401, R"({"status":"success","value":1})"), answer(200, R"({"status":"success","value":3})")},
       "3",
       K::failed,
       "",
       2,
       2},
      {"401 twice", {answer(401, ""), answer(401, "")}, std::nullopt, K::failed, "", 2, 2},
      {"signed_out then success",
       {answer(200, R"({"status":"error","errorData":"signed_out"})"),
        answer(200, R"({"status":"success","value":4})")},
       "4",
       K::failed,
       "",
       2,
       2},
      {"signed_out twice",
       {answer(200, R"({"status":"error","errorData":"signed_out"})"),
        answer(200, R"({"status":"error","errorData":"signed_out"})")},
       std::nullopt,
       K::failed,
       "",
       2,
       2},
      {"empty",
       {answer(200, R"({"status":"error","errorData":"empty"})")},
       std::nullopt,
       K::message,
       "Write your question first.",
       1,
       1},
      {"too_big",
       {answer(200, R"({"status":"error","errorData":"too_big"})")},
       std::nullopt,
       K::message,
       "That's too much to send. Make it shorter or remove some saved searches.",
       1,
       1},
      {"too_many",
       {answer(200, R"({"status":"error","errorData":"too_many"})")},
       std::nullopt,
       K::message,
       "You already asked five questions today. Try again tomorrow.",
       1,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig for each row keeps request counts, forced replies and tokens from leaking into the
    // next one.
    testing::AccountRig rig;
    rig.site.force("/api/query", c.replies);
    Outcome got = call(rig.service);
    // This has to be an ASSERT, because the branch below dereferences got.value. A mismatch leaves
    // the whole test, so the rows after it don't run.
    ASSERT_EQ(got.value.has_value(), c.value.has_value());
    if (c.value) {
      // Both sides are parsed values, so the spacing of the JSON text in the table doesn't matter.
      EXPECT_EQ(*got.value, *read_json(*c.value));
    } else {
      EXPECT_EQ(got.error, c.error);
      EXPECT_EQ(got.text, c.text);
    }
    EXPECT_EQ(rig.site.requests("/api/query").size(), c.requests);
    EXPECT_EQ(rig.site.requests("/oauth/token").size(), c.renewals);
    // No outcome of a call signs anybody out by itself.
    EXPECT_TRUE(rig.service.current);
    EXPECT_TRUE(rig.service.refresh_token);
  }
}

TEST(CallBackend, SendsTheEnvelopeWithTheHeldToken) {
  testing::AccountRig rig;
  std::string held = rig.site.issue_id_token();
  rig.service.id_token = held;
  // 61 seconds is just over a minute. If the renewal margin grew to, say, 120 seconds, this token
  // would count as stale and the check for an empty list of token requests would fail.
  rig.service.id_token_expiry = rig.clock.system_seconds() + 61;
  // text goes in before app, yet the body expected below has app first. The comparison is on exact
  // text, so it also pins the sorted keys and the absence of spaces.
  Json args = Json::object();
  args["text"] = "Why?";
  args["app"] = "0.1.29 linux";
  Outcome got = call(rig.service, CallKind::mutation, "support:ask", args);
  ASSERT_TRUE(got.value);
  // This compares with JSON null. The question was accepted and the answer carries nothing, which
  // is not the same as an Outcome without a value.
  EXPECT_EQ(*got.value, nullptr);
  // The held token still had more than a minute: nothing renewed.
  EXPECT_TRUE(rig.site.requests("/oauth/token").empty());
  auto sent = rig.site.requests("/api/mutation");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body, R"({"args":{"app":"0.1.29 linux","text":"Why?"},"format":"json","path":"support:ask"})");
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer " + held);
  EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
  ASSERT_EQ(rig.site.questions().size(), 1u);
  EXPECT_EQ(rig.site.questions()[0].account, "user-1");
}

TEST(CallBackend, RefusedTokenIsRenewedAndTheSecondAttemptCarriesTheNewOne) {
  testing::AccountRig rig;
  rig.service.id_token = rig.site.issue_id_token();
  // By its expiry the token is good for another hour, so nothing on the client's side asks for a
  // renewal. Only the 401 can trigger it.
  rig.service.id_token_expiry = rig.clock.system_seconds() + 3600;
  rig.site.forget_id_token();  // the service no longer takes the held one
  Outcome got = call(rig.service);
  ASSERT_TRUE(got.value) << static_cast<int>(got.error);
  auto sent = rig.site.requests("/api/query");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].status, 401);
  EXPECT_NE(sent[0].header("Authorization"), sent[1].header("Authorization"));
  // The renewed token must also be stored in the service, not just used for the retry, or the next
  // call would start with the refused one again.
  EXPECT_EQ(sent[1].header("Authorization"), "Bearer " + *rig.service.id_token);
  EXPECT_EQ(rig.site.requests("/oauth/token").size(), 1u);
}

// A missing or refused refresh token ends as signed_out, while a token endpoint that is merely
// down ends as failed, since an outage says nothing about the sign-in. The requests column shows
// how far the call got before the token step stopped it.
TEST(CallBackend, TokenStepFailuresEndTheCall) {
  struct Case {
    const char* name;
    bool refuse_first;   // invalid_grant on the first renewal
    bool refuse_second;  // invalid_grant on the renewal of attempt 2
    bool no_refresh_token;
    bool token_site_down;  // the token endpoint answers 503
    CallError::Kind error;
    std::size_t requests;
  };
  using K = CallError::Kind;
  const Case cases[] = {
      {"no refresh token", false, false, true, false, K::signed_out, 0},
      {"invalid_grant on attempt 1", true, false, false, false, K::signed_out, 0},
      {"invalid_grant on attempt 2", false, true, false, false, K::signed_out, 1},
      {"token endpoint down", false, false, false, true, K::failed, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::AccountRig rig;
    if (c.no_refresh_token) rig.service.refresh_token.reset();
    if (c.refuse_first) rig.site.set_refuse_refresh(true);
    // Just one 503 is forced, so a second try at the token endpoint would get a normal answer and
    // the row would fail.
    if (c.token_site_down) rig.site.force("/oauth/token", {answer(503, "down")});
    if (c.refuse_second) {
      rig.service.id_token = rig.site.issue_id_token();
      rig.service.id_token_expiry = rig.clock.system_seconds() + 3600;
      rig.site.set_refuse_refresh(true);
      rig.site.force("/api/query", {answer(401, "")});
    }
    Outcome got = call(rig.service);
    ASSERT_FALSE(got.value);
    EXPECT_EQ(got.error, c.error);
    EXPECT_EQ(rig.site.requests("/api/query").size(), c.requests);
  }
}

TEST(CallBackend, ServiceDownIsFailed) {
  testing::AccountRig rig;
  // A token good for an hour keeps renewal out of this test, so the failure comes from the
  // connection to the service.
  rig.service.id_token = rig.site.issue_id_token();
  rig.service.id_token_expiry = rig.clock.system_seconds() + 3600;
  rig.service.config.service_base = "http://127.0.0.1:9";  // nothing listens there
  Outcome got = call(rig.service);
  ASSERT_FALSE(got.value);
  EXPECT_EQ(got.error, CallError::Kind::failed);
}

TEST(CallBackend, ClockOffsetFollowsEveryAnswersDate) {
  using fake_account::DateForm;
  struct Case {
    const char* name;
    std::optional<std::string> date_text;  // exactly as sent; nullopt: the form below at `at`
    DateForm form;
    std::int64_t at;
    bool refused_first;  // a 401 answer with its own Date comes first
    // The answer's Date minus the rig's clock, in seconds: positive when the service is ahead. A
    // Date of now + 90 gives 90.
    std::int64_t offset;
  };
  // Must equal the time the rig's clock starts at, or every computed offset shifts. It is midnight
  // UTC on 1 January 2027, which is why the date text 00:00:05 of that day gives 5.
  const std::int64_t now = 1798761600;
  // The rfc850 row carries a two-digit year, 26 for the last hour of 2026, so the parser must also
  // find the century. The 1970 row shows that a time of 0 is a real date and not a sign of failed
  // parsing.
  const Case cases[] = {
      {"fixed form ahead", std::nullopt, DateForm::fixdate, now + 90, false, 90},
      {"obsolete form behind", std::nullopt, DateForm::rfc850, now - 3600, false, -3600},
      {"asctime form", std::nullopt, DateForm::asctime, now + 1, false, 1},
      {"midnight of 1970", std::nullopt, DateForm::fixdate, 0, false, -now},
      {"garbage keeps the old offset", std::string("garbage"), DateForm::none, 0, false, 77},
      {"no Date keeps the old offset", std::nullopt, DateForm::none, 0, false, 77},
      {"before 1970 keeps the old offset", std::string("Wed, 31 Dec 1969 23:59:59 GMT"), DateForm::none, 0, false, 77},
      {"spaces around", std::string("  Fri, 01 Jan 2027 00:00:05 GMT "), DateForm::none, 0, false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::AccountRig rig;
    // A start value other than 0 tells an offset that was kept from one that was reset or worked
    // out afresh.
    rig.service.clock_offset = 77;
    if (c.date_text) {
      rig.site.set_date_text(*c.date_text);
    } else {
      rig.site.set_date_at(c.form, c.at);
    }
    Outcome got = call(rig.service);
    ASSERT_TRUE(got.value);
    EXPECT_EQ(rig.service.clock_offset, c.offset);
  }
  // A refused answer's Date counts too, and the answer after it wins.
  testing::AccountRig rig;
  rig.site.set_date_at(DateForm::fixdate, now + 10);
  rig.site.force("/api/query", {{401, "", {{"Date", "Fri, 01 Jan 2027 00:00:20 GMT"}}}});
  Outcome got = call(rig.service);
  ASSERT_TRUE(got.value);
  EXPECT_EQ(rig.service.clock_offset, 10);
  testing::AccountRig refused;
  refused.site.force("/api/query", {{401, "", {{"Date", "Fri, 01 Jan 2027 00:00:20 GMT"}}}, {401, "", {}}});
  refused.site.set_date(DateForm::none);
  got = call(refused.service);
  ASSERT_FALSE(got.value);
  EXPECT_EQ(refused.service.clock_offset, 20);
}

}  // namespace
}  // namespace brindlet
