// Reading the sign-in service's token answers and id tokens, and the checks
// that decide whether an id token's claims are trusted.
#include "account/token_answer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/base64.h"

namespace brindlet::account {
namespace {

// Builds the three dot-separated parts of a token around a payload of the test's choosing. The
// first and last parts are fixed text, as read_claims takes the claims from the middle part.
std::string token_with(std::string_view payload_json) {
  const std::string payload =
      base64url_encode({reinterpret_cast<const std::uint8_t*>(payload_json.data()), payload_json.size()});
  return "eyJhbGciOiJSUzI1NiJ9." + payload + ".c2lnbmF0dXJl";
}

// A token that is missing or null reads as absent, and unknown members are passed over. A repeated
// key, a token that is not text, an outermost value that is no object or a cut text refuses the
// whole answer.
TEST(TokenAnswer, ReadsTokensStrictly) {
  const struct {
    const char* body;
    bool reads;
    std::optional<std::string> refresh, access, id;
  } cases[] = {
      {R"({"refresh_token":"r","access_token":"a","id_token":"i","expires_in":3600})", true, "r", "a", "i"},
      {R"({"refresh_token":null,"id_token":"i"})", true, std::nullopt, std::nullopt, "i"},
      {R"({})", true, std::nullopt, std::nullopt, std::nullopt},
      {R"({"token_type":"Bearer","scope":["x"]})", true, std::nullopt, std::nullopt, std::nullopt},
      {R"({"id_token":"i","id_token":"j"})", false, {}, {}, {}},
      {R"({"refresh_token":1})", false, {}, {}, {}},
      {R"({"access_token":{"x":1}})", false, {}, {}, {}},
      {R"(["refresh_token"])", false, {}, {}, {}},
      {R"({"refresh_token":"r")", false, {}, {}, {}},
      {"<html>", false, {}, {}, {}},
      {"", false, {}, {}, {}},
  };
  for (const auto& c : cases) {
    // An empty object reads too, so a value here does not mean that any token came; each token has
    // to be looked at by itself.
    const std::optional<Tokens> tokens = read_tokens(c.body);
    ASSERT_EQ(tokens.has_value(), c.reads) << c.body;
    // A refused answer has no tokens to compare, and reaching into the empty optional would be
    // undefined.
    if (!tokens) continue;
    EXPECT_EQ(tokens->refresh_token, c.refresh) << c.body;
    EXPECT_EQ(tokens->access_token, c.access) << c.body;
    EXPECT_EQ(tokens->id_token, c.id) << c.body;
  }
}

// The match is exact in case and needs a text member named error in an object. Whatever does not
// read, such as an empty body or the bare words, answers false, so a garbled reply is not taken
// for a revoked sign-in.
TEST(TokenAnswer, OnlyAnExactInvalidGrantSignsOut) {
  const struct {
    const char* body;
    bool invalid_grant;
  } cases[] = {
      {R"({"error":"invalid_grant","error_description":"revoked"})", true},
      {R"({"error":"Invalid_grant"})", false},
      {R"({"error":"invalid_request"})", false},
      {R"({"error":["invalid_grant"]})", false},
      {R"("invalid_grant")", false},
      {"invalid_grant", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_invalid_grant(c.body), c.invalid_grant) << c.body;
}

// Covers what a reader could easily lose: the largest 64-bit expiry, a null member and an unknown
// nested one.
TEST(TokenAnswer, ReadsClaimsOutOfTheIdToken) {
  const std::optional<Claims> claims = read_claims(
      token_with(R"({"iss":"https://id.example.com","sub":"u-1","aud":["x","c"],"exp":18446744073709551615,)"
                 R"("nonce":"n","name":"Ana","email":null,"extra":{"deep":[1]}})"));
  ASSERT_TRUE(claims);
  EXPECT_EQ(claims->iss, "https://id.example.com");
  EXPECT_EQ(claims->sub, "u-1");
  // The audience stays the JSON it came as, text or array; telling the two apart is left to
  // claims_valid.
  EXPECT_EQ(claims->aud, Json::array({"x", "c"}));
  // A double could not hold this number exactly, so equality shows that the expiry is read as an
  // unsigned integer throughout.
  EXPECT_EQ(claims->exp, 18446744073709551615u);
  EXPECT_EQ(claims->nonce, "n");
  EXPECT_EQ(claims->name, "Ana");
  EXPECT_EQ(claims->email, std::nullopt);
}

TEST(TokenAnswer, RefusesClaimsThatDoNotRead) {
  // The smallest payload that reads: issuer, subject, audience and expiry are required, while
  // nonce, name and email may be missing but must be text when they hold a value.
  const std::string good = R"({"iss":"i","sub":"s","aud":"c","exp":10})";
  // Encoded apart from token_with, so the cases can vary what stands around the payload: the
  // number of dots, padding, or a foreign symbol in place of the last character.
  const std::string good_payload = base64url_encode({reinterpret_cast<const std::uint8_t*>(good.data()), good.size()});
  const struct {
    std::string token;
    bool reads;
  } cases[] = {
      {token_with(good), true},
      {"header." + good_payload, true},  // one ".": the payload runs to the end
      {"." + good_payload + ".", true},
      {good_payload, false},  // no "." at all
      {"h." + good_payload + "=.s", false},
      {"h." + good_payload.substr(0, good_payload.size() - 1) + "*.s", false},
      {token_with(R"({"iss":"i","sub":"s","aud":"c"})"), false},
      {token_with(R"({"iss":"i","sub":"s","exp":10})"), false},
      {token_with(R"({"sub":"s","aud":"c","exp":10})"), false},
      {token_with(R"({"iss":"i","aud":"c","exp":10})"), false},
      {token_with(R"({"iss":"i","sub":"s","aud":"c","exp":10.5})"), false},
      {token_with(R"({"iss":"i","sub":"s","aud":"c","exp":-1})"), false},
      {token_with(R"({"iss":"i","sub":"s","aud":"c","exp":"10"})"), false},
      {token_with(R"({"iss":"i","sub":7,"aud":"c","exp":10})"), false},
      {token_with(R"({"iss":"i","sub":"s","aud":"c","exp":10,"nonce":5})"), false},
      {token_with(R"({"iss":"i","sub":"s","aud":"c","exp":10,"name":true})"), false},
      {token_with(R"({"iss":"i","sub":"s","aud":"c","exp":10,"email":["e"]})"), false},
      {token_with(R"({"iss":"i","sub":"s","sub":"t","aud":"c","exp":10})"), false},
      {token_with(R"({"iss":"i","sub":"s","aud":"c","exp":10} x)"), false},
      {token_with(R"({"iss":"i","sub":"s","aud":"c","exp":10}  )"), true},
      {token_with(R"([1])"), false},
  };
  // Expiry must be a non-negative whole number, so 10.5, -1 and "10" are refused. Spaces after the
  // object are allowed, any other text there is not.
  for (const auto& c : cases) EXPECT_EQ(read_claims(c.token).has_value(), c.reads) << c.token;
}

// Issuer and subject come first: the issuer must match to the letter, a trailing slash included,
// and the subject must not be empty. The audience must be the client id itself or an array with it
// as a direct element; a nested array or another case does not match.
TEST(TokenAnswer, TrustsOnlyClaimsForThisServiceAndProgram) {
  const std::string base = "https://id.example.com";
  const std::string client = "Ab12Cd34Ef56Gh78";
  const struct {
    const char* what;
    std::string iss;
    std::string sub;
    Json aud;
    bool valid;
  } cases[] = {
      {"audience as text", base, "u", client, true},
      {"audience among others", base, "u", Json::array({"other", client}), true},
      {"audience array without us", base, "u", Json::array({"other", "more"}), false},
      {"audience as a number", base, "u", 16, false},
      {"audience in a nested array", base, "u", Json::array({Json::array({client})}), false},
      {"audience in other case", base, "u", "ab12cd34ef56gh78", false},
      {"issuer with a trailing slash", base + "/", "u", client, false},
      {"issuer of another service", "https://other.example.com", "u", client, false},
      {"empty subject", base, "", client, false},
  };
  for (const auto& c : cases) {
    // Expiry and nonce stay as a new Claims has them, so these cases say nothing about either.
    Claims claims;
    claims.iss = c.iss;
    claims.sub = c.sub;
    claims.aud = c.aud;
    EXPECT_EQ(claims_valid(claims, base, client), c.valid) << c.what;
  }
}

}  // namespace
}  // namespace brindlet::account
