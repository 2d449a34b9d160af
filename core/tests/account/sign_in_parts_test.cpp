// The sign-in's pieces without sockets: the attempt's secrets, the address
// opened in the browser, the reading of the browser's return and the
// pages answered to it.
#include "account/sign_in_parts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace brindlet::account {
namespace {

// True when no character falls outside the URL-safe alphabet, which also rules out "=" padding. An
// empty text passes, so callers have to check the length themselves.
bool base64url_text(const std::string& text) {
  return text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") ==
         std::string::npos;
}

TEST(SignInParts, DrawsThreeFreshSecretsAndTheVerifiersChallenge) {
  // Kept across all four draws, so a text repeated within one draw or between two draws makes the
  // insert below fail.
  std::set<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    Result<Pkce> pkce = draw_pkce();
    ASSERT_TRUE(pkce);
    for (const std::string* text : {&pkce->verifier, &pkce->state, &pkce->nonce, &pkce->challenge}) {
      // 32 bytes are 256 bits, and at 6 bits a character that takes 43 characters without padding.
      // The challenge has the same length because a SHA-256 digest is 32 bytes too.
      EXPECT_EQ(text->size(), 43u);
      EXPECT_TRUE(base64url_text(*text)) << *text;
      EXPECT_TRUE(seen.insert(*text).second) << "repeated " << *text;
    }
    EXPECT_EQ(pkce->challenge, code_challenge(pkce->verifier));
  }
}

TEST(SignInParts, ChallengeIsTheVerifiersSha256) {
  // The example pair of RFC 7636, appendix B.
  EXPECT_EQ(code_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(SignInParts, AuthorizationAddressHoldsTheRequestInItsOrder) {
  // The members are filled by position: verifier, state, nonce, challenge. The verifier must not
  // show up in the address, where only its challenge goes. The nonce holds a space, a plus and a
  // slash to prove that values are encoded: they become +, %2B and %2F.
  Pkce pkce{"verifier-is-not-sent", "st-ate_1", "no nce+/", "chal-lenge_"};
  EXPECT_EQ(authorization_address("https://id.example.com", "Ab12Cd34Ef56Gh78", callback_address(47614), pkce),
            "https://id.example.com/oauth/authorize?response_type=code&client_id=Ab12Cd34Ef56Gh78"
            "&redirect_uri=http%3A%2F%2F127.0.0.1%3A47614%2Fcallback&scope=openid+profile+email+offline_access"
            "&state=st-ate_1&nonce=no+nce%2B%2F&code_challenge=chal-lenge_&code_challenge_method=S256");
}

TEST(SignInParts, FormEncodingAndDecoding) {
  // Form encoding differs from plain percent-encoding: a space becomes + and the star stays, while
  // the tilde is written as %7E. Text outside ASCII is encoded byte by byte with upper-case hex
  // digits.
  EXPECT_EQ(form_encode({{"a b", "x&y=z"}, {"k", "*-._~%\xc3\xa9"}}), "a+b=x%26y%3Dz&k=*-._%7E%25%C3%A9");
  EXPECT_EQ(form_encode({}), "");
  // Decoding does not fail: a percent sign without two hex digits after it stays as it is. Plus
  // signs turn into spaces only where they stand in the text itself, so %2b gives a real plus and
  // "%41%2b%2B" reads as "A++".
  const struct {
    const char* text;
    const char* decoded;
  } cases[] = {
      {"a+b", "a b"},   {"%41%2b%2B", "A++"},   {"%", "%"}, {"%4", "%4"}, {"%zz1", "%zz1"},
      {"100%", "100%"}, {"%C3%A9", "\xc3\xa9"},
  };
  for (const auto& c : cases) EXPECT_EQ(form_decode(c.text), c.decoded) << c.text;
}

TEST(SignInParts, QueryValueTakesTheFirstPairOfTheKey) {
  // Keys are decoded before they are compared, so st%61te matches state, and they must match
  // whole. A pair is split at its first equals sign, which leaves a=b as a value. A key with no
  // value gives an empty text, which is different from the nothing given for a missing key.
  const struct {
    const char* query;
    const char* key;
    std::optional<std::string> value;
  } cases[] = {
      {"state=one&state=two", "state", "one"},
      {"code=c&state=s", "state", "s"},
      {"st%61te=decoded+key", "state", "decoded key"},
      {"state", "state", ""},
      {"state=", "state", ""},
      {"&&state=x&", "state", "x"},
      {"states=x&xstate=y", "state", std::nullopt},
      {"", "state", std::nullopt},
      {"state=a=b", "state", "a=b"},
  };
  for (const auto& c : cases) EXPECT_EQ(query_value(c.query, c.key), c.value) << c.query;
}

TEST(SignInParts, OnlyHttpsBasesAndInTestsTheLocalStandIn) {
  // The column `release` is the answer with the flag false and `tests` the answer with it true;
  // the flag only adds plain http to 127.0.0.1. Texts that merely begin with that address are
  // refused, as 127.0.0.1.evil.example is another host and anything before an @ is not the host at
  // all. A trailing slash is refused too: paths such as /oauth/authorize are joined straight to
  // the base.
  const struct {
    const char* base;
    bool release;
    bool tests;
  } cases[] = {
      {"https://id.example.com", true, true},
      {"https://id.example.com:8443/tenant", true, true},
      {"https://id.example.com/", false, false},
      {"http://id.example.com", false, false},
      {"http://127.0.0.1:8080", false, true},
      {"http://127.0.0.1", false, true},
      {"http://127.0.0.1.evil.example", false, false},
      {"http://127.0.0.1:80x", false, false},
      {"http://127.0.0.1@evil.example", false, false},
      {"https://", false, false},
      {"https://id.example.com?x", false, false},
      {"https://id example.com", false, false},
      {"", false, false},
      {"file:///etc", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(usable_sign_in_base(c.base, false), c.release) << c.base;
    EXPECT_EQ(usable_sign_in_base(c.base, true), c.tests) << c.base;
  }
}

TEST(SignInParts, ResolvesTargetsAgainstTheLocalAddress) {
  // The pair is the path and the query without its question mark. Dot segments are resolved and a
  // fragment is dropped, while a host in the target has no influence on the result. The slash at
  // the end of /callback/ is kept, so that path stays different from /callback. A target with a
  // scheme but no host gives nothing, and neither does an empty one.
  const struct {
    const char* target;
    std::optional<std::pair<std::string, std::string>> resolved;
  } cases[] = {
      {"/callback?state=s", std::pair<std::string, std::string>{"/callback", "state=s"}},
      {"http://127.0.0.1:47613/callback?a", std::pair<std::string, std::string>{"/callback", "a"}},
      {"HTTP://localhost/callback", std::pair<std::string, std::string>{"/callback", ""}},
      {"/a/../callback", std::pair<std::string, std::string>{"/callback", ""}},
      {"/./callback#frag", std::pair<std::string, std::string>{"/callback", ""}},
      {"callback?x=1", std::pair<std::string, std::string>{"/callback", "x=1"}},
      {"/callback/", std::pair<std::string, std::string>{"/callback/", ""}},
      {"//host/callback?q", std::pair<std::string, std::string>{"/callback", "q"}},
      {"", std::nullopt},
      {"http:callback", std::nullopt},
      {"http:///callback", std::nullopt},
      {"mailto:x@y", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve_request_target(c.target), c.resolved) << c.target;
}

TEST(SignInParts, ReadsTheCallbackRequest) {
  // Has both letter cases, so that the request with s-1_x shows the state is compared exactly.
  const std::string state = "S-1_x";
  // A request counts as the browser's return only with the method GET in capitals, the path
  // /callback and the right state as the first one given; anything else is not_here, even with a
  // code. After that the code decides: a missing or empty one is not_signed_in. The code is
  // form-decoded, so a%2Bb+c becomes "a+b c". The request line may end with a bare line feed and
  // lack the HTTP version, but a byte that is not UTF-8 spoils the request.
  const struct {
    std::string request;
    CallbackAnswer answer;
    const char* code;
  } cases[] = {
      {"GET /callback?code=abc&state=S-1_x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", CallbackAnswer::signed_in, "abc"},
      {"GET /callback?state=S-1_x&code=a%2Bb+c HTTP/1.1\r\n\r\n", CallbackAnswer::signed_in, "a+b c"},
      {"GET http://127.0.0.1:47613/callback?state=S-1_x&code=z HTTP/1.1\r\n\r\n", CallbackAnswer::signed_in, "z"},
      {"GET /callback?state=S-1_x&code=z\n\r\n\r\n", CallbackAnswer::signed_in, "z"},
      {"GET /callback?state=S-1_x&state=other&code=c HTTP/1.1\r\n\r\n", CallbackAnswer::signed_in, "c"},
      {"GET /callback?state=other&state=S-1_x&code=c HTTP/1.1\r\n\r\n", CallbackAnswer::not_here, ""},
      {"GET /callback?state=S-1_x&error=access_denied HTTP/1.1\r\n\r\n", CallbackAnswer::not_signed_in, ""},
      {"GET /callback?state=S-1_x&code= HTTP/1.1\r\n\r\n", CallbackAnswer::not_signed_in, ""},
      {"GET /callback?code=abc HTTP/1.1\r\n\r\n", CallbackAnswer::not_here, ""},
      {"GET /callback?code=abc&state=s-1_x HTTP/1.1\r\n\r\n", CallbackAnswer::not_here, ""},
      {"GET /favicon.ico HTTP/1.1\r\n\r\n", CallbackAnswer::not_here, ""},
      {"GET /callback/?state=S-1_x&code=c HTTP/1.1\r\n\r\n", CallbackAnswer::not_here, ""},
      {"GET /Callback?state=S-1_x&code=c HTTP/1.1\r\n\r\n", CallbackAnswer::not_here, ""},
      {"POST /callback?state=S-1_x&code=c HTTP/1.1\r\n\r\n", CallbackAnswer::not_here, ""},
      {"HEAD /callback?state=S-1_x&code=c HTTP/1.1\r\n\r\n", CallbackAnswer::not_here, ""},
      {"get /callback?state=S-1_x&code=c HTTP/1.1\r\n\r\n", CallbackAnswer::not_here, ""},
      {"GET  /callback?state=S-1_x&code=c HTTP/1.1\r\n\r\n", CallbackAnswer::not_here, ""},
      {"GET /callback?state=S-1_x&code=c\xff HTTP/1.1\r\n\r\n", CallbackAnswer::not_here, ""},
      {"", CallbackAnswer::not_here, ""},
  };
  for (const auto& c : cases) {
    const CallbackReading reading = read_callback_request(c.request, state);
    EXPECT_EQ(reading.answer, c.answer) << c.request;
    // The code must be empty for every answer but signed_in, so a caller can't pick up a code from
    // a request that was turned away.
    EXPECT_EQ(reading.code, c.code) << c.request;
  }
}

// Looks for the four bytes of a line end followed by an empty line, wherever they are. Three of
// them are not enough, and bytes after them do no harm, so this can be asked again as more of a
// request arrives.
TEST(SignInParts, HeadIsCompleteAtTheFirstBlankLine) {
  EXPECT_FALSE(callback_head_complete(""));
  EXPECT_FALSE(callback_head_complete("\r\n\r"));
  EXPECT_FALSE(callback_head_complete("GET / HTTP/1.1\r\n"));
  EXPECT_TRUE(callback_head_complete("\r\n\r\n"));
  EXPECT_TRUE(callback_head_complete("GET / HTTP/1.1\r\n\r\nbody"));
}

TEST(SignInParts, AnswerBytesAreExact) {
  // The heading has an apostrophe on purpose: it must be in the page as &#39;, while the rest of
  // the text passes unchanged.
  const std::string body = callback_answer_body("You're signed in", "You can close this page and go back to Brindlet.");
  const std::string expected_body =
      "<!doctype html><html lang=en><meta charset=utf-8><meta name=viewport content='width=device-width'>"
      "<title>Brindlet</title><style>body{margin:0;min-height:100vh;display:grid;place-content:center;"
      "text-align:center;background:#070707;color:#fff;font:20px/1.4 'Segoe UI',sans-serif}"
      "h1{font-weight:400;margin:0;color:#d6a65a}p{margin:8px 0;color:#c9c4b9}</style><h1>"
      "You&#39;re signed in</h1><p>You can close this page and go back to Brindlet.</p></html>";
  EXPECT_EQ(body, expected_body);
  EXPECT_EQ(callback_answer_header("200 OK", body),
            "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                std::to_string(expected_body.size()) +
                "\r\nCache-Control: no-store\r\nReferrer-Policy: no-referrer\r\nConnection: close\r\n\r\n");
  // The length counts bytes of UTF-8, not characters.
  EXPECT_NE(callback_answer_header("200 OK", "\xc3\xa9"), callback_answer_header("200 OK", "e"));
  // The line end belongs to the searched text, since without it a length such as 20 would match as
  // well.
  EXPECT_NE(callback_answer_header("200 OK", "\xc3\xa9").find("Content-Length: 2\r\n"), std::string::npos);
}

TEST(SignInParts, TranslatedWordsAreEscapedIntoThePage) {
  // Each of the five special characters appears in the input. An ampersand made by escaping
  // another character must not be escaped again: < has to give &lt; and not &amp;lt;.
  EXPECT_EQ(html_escape(R"(<b a="1">&'x'</b>)"), "&lt;b a=&quot;1&quot;&gt;&amp;&#39;x&#39;&lt;/b&gt;");
  const std::string body = callback_answer_body("<script>", "a & b");
  EXPECT_NE(body.find("<h1>&lt;script&gt;</h1><p>a &amp; b</p></html>"), std::string::npos);
  // The page itself has no script element, so finding one here could only mean that the heading
  // went in unescaped.
  EXPECT_EQ(body.find("<script>"), std::string::npos);
}

TEST(SignInParts, ThePagesAnswers) {
  // A sign-in that was refused is still answered with 200, because the request itself was the
  // expected one; only not_here is a 404. That page's words are also the only ones not marked for
  // translation.
  const struct {
    CallbackAnswer answer;
    const char* status;
    const char* heading;
    const char* message;
    bool translated;
  } cases[] = {
      {CallbackAnswer::signed_in, "200 OK", "You're signed in", "You can close this page and go back to Brindlet.",
       true},
      {CallbackAnswer::not_signed_in, "200 OK", "You're not signed in", "Close this page and try again in Brindlet.",
       true},
      {CallbackAnswer::not_here, "404 Not Found", "Nothing here", "Go back to Brindlet and sign in from there.", false},
  };
  for (const auto& c : cases) {
    const CallbackPage& page = callback_page(c.answer);
    // The members are C strings, so STREQ compares their characters; EXPECT_EQ would compare the
    // pointers.
    EXPECT_STREQ(page.status, c.status);
    EXPECT_STREQ(page.heading, c.heading);
    EXPECT_STREQ(page.message, c.message);
    EXPECT_EQ(page.translated, c.translated);
  }
}

}  // namespace
}  // namespace brindlet::account
