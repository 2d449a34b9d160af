// The stand-in maker's service behaves as the account code expects of the
// real one, so that a test failing against it points at the program.
#include "fake_account_service.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <string>

#include "account/body_print.h"
#include "base/base64.h"

namespace brindlet::fake_account {
namespace {

using nlohmann::json;

constexpr const char* kVerifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
// Comes back unchanged in the redirect, on success and on error alike, while the nonce below comes
// back inside the ID token.
constexpr const char* kState = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
constexpr const char* kNonce = "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB";

struct Client {
  // Sends targets as written: the library's own encoding would turn the
  // scope's "+" into "%2B".
  explicit Client(const FakeAccountService& service) : http(service.base()) { http.set_url_encode(false); }
  httplib::Client http;

  // The body goes out as given, so the caller must percent-encode values such as the redirect
  // address.
  httplib::Result form(const std::string& path, const std::string& body) {
    return http.Post(path, body, "application/x-www-form-urlencoded");
  }
  // Returns JSON null when no answer came and a discarded value when the body isn't JSON; neither
  // throws here. The HTTP status and headers are dropped, so a test that needs them has to post
  // for itself.
  json call(const std::string& entry, const std::string& body, const std::string& bearer = "") {
    httplib::Headers headers;
    // Without a bearer the header is left out altogether, not sent empty. The issues:report call
    // below relies on this.
    if (!bearer.empty()) headers.emplace("Authorization", "Bearer " + bearer);
    auto res = http.Post("/api/" + entry, headers, body, "application/json");
    return res ? json::parse(res->body, nullptr, false) : json();
  }
};

// Only the redirect address needs encoding, for its colons and slashes. The other values hold just
// letters, digits, hyphens and underscores, apart from the scope, whose plus signs already stand
// for spaces.
std::string authorize_target(const std::string& redirect, const std::string& challenge) {
  return "/oauth/authorize?response_type=code&client_id=" + std::string(kClientId) +
         "&redirect_uri=" + httplib::detail::encode_query_param(redirect) +
         "&scope=openid+profile+email+offline_access&state=" + kState + "&nonce=" + kNonce +
         "&code_challenge=" + challenge + "&code_challenge_method=S256";
}

// Reads the claims without checking the signature. The payload lies between the two dots: in
// "aa.bbbb.cc" they are at 2 and 7, so four characters are taken from position 3.
json payload_of(const std::string& token) {
  auto first = token.find('.');
  auto second = token.find('.', first + 1);
  std::string part = token.substr(first + 1, second - first - 1);
  // Tokens use the URL alphabet without padding, while base64_decode is given the standard one. A
  // part of 10 characters, for instance, gets two "=" to reach 12.
  for (char& c : part) c = c == '-' ? '+' : c == '_' ? '/' : c;
  while (part.size() % 4 != 0) part += '=';
  // A failed decode becomes empty text, which parses to a discarded value instead of throwing.
  return json::parse(base64_decode(part).value_or(""), nullptr, false);
}

TEST(FakeAccountService, SignInCodeIsTakenOnceWithTheRightVerifier) {
  FakeAccountService service;
  Client client(service);
  const std::string redirect = "http://127.0.0.1:47613/callback";
  // httplib doesn't follow redirects unless told to, so the 302 itself comes back and nothing has
  // to listen at the callback address.
  auto res = client.http.Get(authorize_target(redirect, account::body_print(kVerifier)));
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 302) << res->body;
  // codes() lists codes in the order they were issued and keeps the used ones, which is why the
  // second sign-in reads index 1.
  std::string code = service.codes().at(0);
  EXPECT_EQ(res->get_header_value("Location"), redirect + "?code=" + code + "&state=" + kState);

  // Ends at the equals sign so that each request can append its own verifier. It must be built
  // again for the second sign-in because it contains the code.
  std::string exchange = "grant_type=authorization_code&code=" + code +
                         "&redirect_uri=" + httplib::detail::encode_query_param(redirect) + "&client_id=" + kClientId +
                         "&code_verifier=";
  auto wrong = client.form("/oauth/token", exchange + "wrong");
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 400);
  EXPECT_EQ(json::parse(wrong->body)["error"], "invalid_grant");

  // The wrong verifier used the code up, as a real service does.
  auto again = client.http.Get(authorize_target(redirect, account::body_print(kVerifier)));
  ASSERT_TRUE(again);
  code = service.codes().at(1);
  exchange = "grant_type=authorization_code&code=" + code +
             "&redirect_uri=" + httplib::detail::encode_query_param(redirect) + "&client_id=" + kClientId +
             "&code_verifier=";
  auto good = client.form("/oauth/token", exchange + kVerifier);
  ASSERT_TRUE(good);
  ASSERT_EQ(good->status, 200) << good->body;
  json tokens = json::parse(good->body);
  json claims = payload_of(tokens["id_token"]);
  EXPECT_EQ(claims["iss"], service.base());
  EXPECT_EQ(claims["aud"], kClientId);
  EXPECT_EQ(claims["nonce"], kNonce);
  EXPECT_EQ(claims["sub"], "user-1");
  EXPECT_TRUE(service.refresh_token_known(tokens["refresh_token"].get<std::string>()));
  // Identical to the request that just succeeded, right verifier included, so only the spent code
  // can be the reason for the 400.
  auto reuse = client.form("/oauth/token", exchange + kVerifier);
  ASSERT_TRUE(reuse);
  EXPECT_EQ(reuse->status, 400);
}

TEST(FakeAccountService, AuthorizeRefusesAWrongPairAndCanAnswerAnError) {
  FakeAccountService service;
  Client client(service);
  const std::string redirect = "http://127.0.0.1:47614/callback";
  // An S256 challenge is 43 characters long, so "abc" cannot be one. The refusal is a plain 400,
  // unlike the error below, which travels back to the callback address.
  auto short_challenge = client.http.Get(authorize_target(redirect, "abc"));
  ASSERT_TRUE(short_challenge);
  EXPECT_EQ(short_challenge->status, 400);
  // The request that follows is well formed, so the redirect carries this error in place of a
  // code, with the state still attached.
  service.set_authorize_error("access_denied");
  auto denied = client.http.Get(authorize_target(redirect, account::body_print(kVerifier)));
  ASSERT_TRUE(denied);
  EXPECT_EQ(denied->get_header_value("Location"), redirect + "?error=access_denied&state=" + kState);
}

TEST(FakeAccountService, RenewalRotatesAndCanBeRefused) {
  FakeAccountService service;
  Client client(service);
  service.add_refresh_token("rt-seed");
  // With rotation on, a renewal hands out a new refresh token and retires the one it was given.
  service.set_rotation(true);
  std::string renew = std::string("grant_type=refresh_token&refresh_token=rt-seed&client_id=") + kClientId;
  auto res = client.form("/oauth/token", renew);
  ASSERT_TRUE(res);
  json tokens = json::parse(res->body);
  EXPECT_FALSE(service.refresh_token_known("rt-seed"));
  EXPECT_TRUE(service.refresh_token_known(tokens["refresh_token"].get<std::string>()));
  // The nonce ties an ID token to one sign-in request. A renewal sends none, so there is none to
  // repeat.
  EXPECT_FALSE(payload_of(tokens["id_token"]).contains("nonce"));

  // The same body as before now fails, because rt-seed was retired by the first renewal.
  auto old = client.form("/oauth/token", renew);
  ASSERT_TRUE(old);
  EXPECT_EQ(old->status, 400);
}

TEST(FakeAccountService, ClaimsCanBeLeftOutOrWrittenRaw) {
  FakeAccountService service;
  // This is a copy, so the edits below count only once set_claims hands it back, and that must
  // happen before the token is issued.
  IdClaims claims = service.claims();
  // An empty optional drops the key from the payload; it isn't written as null.
  claims.email.reset();
  // Raw text goes into the payload unquoted and in place of the usual claim, so exp becomes the
  // number 1.5 and not a string. That lets a test send values the typed fields couldn't hold.
  claims.raw["exp"] = "1.5";
  service.set_claims(claims);
  json payload = payload_of(service.issue_id_token());
  EXPECT_FALSE(payload.contains("email"));
  EXPECT_EQ(payload["exp"], 1.5);
  EXPECT_EQ(payload["name"], "Ada Lovelace");
}

TEST(FakeAccountService, FunctionsNeedTheCurrentIdTokenButReportsNone) {
  FakeAccountService service;
  Client client(service);
  std::string status = R"({"args":{},"format":"json","path":"sync:status"})";
  // A bearer that was never issued gets the same code that makes call_backend renew its token and
  // try again.
  EXPECT_EQ(client.call("query", status, "nobody")["errorData"], "signed_out");
  std::string token = service.issue_id_token();
  EXPECT_EQ(client.call("query", status, token), json::parse(R"({"status":"success","value":{"synced":[]}})"));
  // A mutation at the query entry point is not found.
  EXPECT_EQ(client.call("query", R"({"args":{"app":"a","text":"t"},"format":"json","path":"support:ask"})",
                        token)["errorData"],
            "not_found");
  // No token is passed here, and the report is still accepted and recorded.
  EXPECT_EQ(
      client.call("mutation",
                  R"({"args":{"app":"0.1.29 linux","text":"hi"},"format":"json","path":"issues:report"})")["status"],
      "success");
  ASSERT_EQ(service.reports().size(), 1u);
  EXPECT_EQ(service.reports()[0].text, "hi");
}

TEST(FakeAccountService, PushSavesOnlyOnTheCurrentVersion) {
  FakeAccountService service;
  Client client(service);
  std::string token = service.issue_id_token();
  auto push = [&](double base, const std::string& body) {
    // nlohmann turns a brace list made up of pairs that start with a string into an object, so
    // these nested braces become the args object.
    json envelope{{"args", {{"base", base}, {"body", body}, {"changed", 250.0}, {"kind", "market"}}},
                  {"format", "json"},
                  {"path", "sync:push"}};
    return client.call("mutation", envelope.dump(), token)["value"];
  };
  // Nothing is stored yet, so base 0 matches and "one" becomes version 1. The next push still says
  // 0, is turned down and learns the current version, 1. With that as its base "two" is saved as
  // version 2.
  EXPECT_EQ(push(0.0, "one"), json::parse(R"({"saved":true,"version":1})"));
  EXPECT_EQ(push(0.0, "two"), json::parse(R"({"saved":false,"version":1})"));
  EXPECT_EQ(push(1.0, "two"), json::parse(R"({"saved":true,"version":2})"));
  EXPECT_EQ(service.synced("user-1", "market")->body, "two");
  EXPECT_EQ(client.call("query", R"({"args":{"kind":"market"},"format":"json","path":"sync:pull"})", token)["value"],
            json::parse(R"({"body":"two","version":2})"));
  // A kind that was never pushed gives a success with a null value, not an error.
  EXPECT_EQ(client.call("query", R"({"args":{"kind":"settings"},"format":"json","path":"sync:pull"})", token)["value"],
            nullptr);
}

TEST(FakeAccountService, QuestionLimitsAndForcedAnswers) {
  FakeAccountService service;
  Client client(service);
  std::string token = service.issue_id_token();
  // Six characters are then one too many.
  service.set_text_limit(5);
  auto ask = [&](const std::string& text) {
    json envelope{{"args", {{"app", "0.1.29 linux"}, {"text", text}}}, {"format", "json"}, {"path", "support:ask"}};
    return client.call("mutation", envelope.dump(), token);
  };
  // This and the next refusal don't use up the day's five questions: all five in the loop still
  // succeed, and only the one after them is too_many.
  EXPECT_EQ(ask("")["errorData"], "empty");
  EXPECT_EQ(ask("123456")["errorData"], "too_big");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ask("q")["status"], "success");
  EXPECT_EQ(ask("q")["errorData"], "too_many");

  // Forced by function name here, where other tests use the path. The account has already reached
  // its limit, so the 500 also shows that a forced reply comes before the usual checks.
  service.force("support:ask", {{500, R"({"status":"success","value":1})", {{"Date", "garbage"}}}});
  auto res =
      client.http.Post("/api/mutation", {{"Authorization", "Bearer " + token}},
                       R"({"args":{"app":"a","text":"q"},"format":"json","path":"support:ask"})", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 500);
  EXPECT_EQ(res->get_header_value("Date"), "garbage");
  // The header was sent as "Authorization" and is looked up in lower case, so the lookup must
  // ignore case.
  EXPECT_EQ(service.requests("support:ask").back().header("authorization"), "Bearer " + token);
}

TEST(FakeAccountService, DateFormsNameTheSameMoment) {
  // 6 November 1994, 08:49:37 UTC.
  EXPECT_EQ(http_date_text(DateForm::fixdate, 784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
  // This form has the full weekday and only two digits of the year, so a reader has to work out
  // the century.
  EXPECT_EQ(http_date_text(DateForm::rfc850, 784111777), "Sunday, 06-Nov-94 08:49:37 GMT");
  // A day below 10 is padded with a space, hence the two blanks, and no time zone is named.
  EXPECT_EQ(http_date_text(DateForm::asctime, 784111777), "Sun Nov  6 08:49:37 1994");
  EXPECT_EQ(http_date_text(DateForm::fixdate, 0), "Thu, 01 Jan 1970 00:00:00 GMT");
}

}  // namespace
}  // namespace brindlet::fake_account
