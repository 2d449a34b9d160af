// Signing in against the stand-in sign-in service with the stand-in
// browser as the desktop's opener, renewing the id token, and signing out.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "account/account_store.h"
#include "account/sign_in.h"
#include "account/tokens.h"
#include "fake_account_service.h"
#include "support/sign_in_rig.h"

namespace brindlet {
namespace {

using namespace std::chrono_literals;
using fake_account::FakeAccountService;
using fake_account::ForcedReply;
using fake_account::IdClaims;
using testing::SeenView;
using testing::SignInRig;
using testing::StandinBrowserOnPath;

// Drives sign-in, token renewal and sign-out against a local fake service and checks that the
// places holding the account agree: the service's memory, the credential store, the account file
// and the views sent out. The sign-in cases run the whole browser flow through the rig, start and
// then finish, and inspect those places afterwards. The renewal cases skip the browser and plant a
// refresh token and a record by hand. A case shapes the fake's answers first, through claims,
// forced replies or an authorize error, then acts, then reads the requests the fake has logged.
account::AccountConfig config_of(const FakeAccountService& site) {
  return {site.base(), site.client_id(), site.base()};
}

// The claims given, with this service as issuer and this program as
// audience where the case names neither.
IdClaims for_site(const FakeAccountService& site, IdClaims claims) {
  // Only an unset field is filled, so a case with a wrong audience keeps it and still gets the
  // right issuer. The sign-in then fails for that one reason.
  if (!claims.iss) claims.iss = site.base();
  if (!claims.aud) claims.aud = site.client_id();
  return claims;
}

class SignInService : public ::testing::Test {
 protected:
  FakeAccountService site;
  SignInRig rig{config_of(site)};
  StandinBrowserOnPath browser{rig.folder.path()};

  // A failed ASSERT returns from this helper only, not from the test that called it. Cases that go
  // on to dereference the record therefore assert rig.service.current themselves.
  void sign_in_and_wait() {
    rig.start();
    ASSERT_TRUE(rig.finish());
  }
  // Reads the credential store itself rather than the copy in rig.service.refresh_token, so that a
  // case can compare the two.
  std::optional<std::string> stored() { return rig.credentials.stored(rig.service.credential_target); }
  // Nothing of the account is left on this PC, and one signed-out view
  // without a problem was sent.
  void expect_nothing_left() {
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(rig.service.file_path));
    // kept has to be empty as well as current. That sets the player's own sign-out apart from a
    // refused sign-in, where the record moves into kept.
    EXPECT_FALSE(rig.service.current || rig.service.kept || rig.service.refresh_token || rig.service.id_token);
    // Callers clear rig.events after signing in. Otherwise the waiting and in views of the sign-in
    // would be counted along with the one from the sign-out.
    ASSERT_EQ(rig.views().size(), 1u);
    EXPECT_EQ(rig.views()[0].person, "out");
    EXPECT_EQ(rig.views()[0].problem, std::nullopt);
  }
  // Reduces the views to their person field in the order they were sent, so a case can compare the
  // whole path and not just where it ended.
  std::vector<std::string> people() {
    std::vector<std::string> seen;
    for (const SeenView& view : rig.views()) seen.push_back(view.person);
    return seen;
  }
};

TEST_F(SignInService, SignsInThroughTheBrowser) {
  // Taken before the sign-in so that sync_due can be held between this moment and the check near
  // the end: a finished sign-in makes a sync due at once.
  const auto before = std::chrono::steady_clock::now();
  sign_in_and_wait();
  EXPECT_EQ(people(), (std::vector<std::string>{"waiting", "in"}));
  const SeenView last = rig.views().back();
  EXPECT_EQ(last.problem, std::nullopt);
  EXPECT_EQ(last.name, "Ada Lovelace");
  EXPECT_EQ(last.email, "ada@example.com");

  ASSERT_TRUE(rig.service.current);
  EXPECT_EQ(rig.service.current->user, "user-1");
  EXPECT_EQ(read_account_file(rig.service.file_path), rig.service.current);
  ASSERT_TRUE(stored());
  EXPECT_TRUE(site.refresh_token_known(*stored()));
  EXPECT_EQ(rig.service.refresh_token, stored());
  ASSERT_TRUE(rig.service.id_token);
  EXPECT_GT(rig.service.id_token_expiry, rig.clock.system_seconds());
  // No token in the account file.
  std::ifstream file(rig.service.file_path);
  // The extra parentheses around the first iterator keep this line from being parsed as a function
  // declaration.
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find(*stored()), std::string::npos);
  EXPECT_EQ(text.find(*rig.service.id_token), std::string::npos);

  // One successful sign-in raises this count by one; the failed attempts in a later case must
  // leave it at 0.
  EXPECT_EQ(rig.shell.shown, 1);
  EXPECT_GE(rig.service.sync_due, before);
  EXPECT_LE(rig.service.sync_due, std::chrono::steady_clock::now());
  // Name and e-mail came with the id token: no userinfo asked for.
  EXPECT_TRUE(site.requests("/oauth/userinfo").empty());
}

TEST_F(SignInService, UserinfoFillsWhatTheIdTokenLacks) {
  const struct {
    const char* what;
    std::optional<std::string> name, email;
    std::string userinfo;
    std::optional<std::string> expected_name, expected_email;
    bool asked;
  } cases[] = {
      {"neither", std::nullopt, std::nullopt, R"({"name":"Grace","email":"g@example.com"})", "Grace", "g@example.com",
       true},
      {"no e-mail", "Ada", std::nullopt, R"({"name":"Grace","email":"g@example.com"})", "Ada", "g@example.com", true},
      {"userinfo unreadable", std::nullopt, std::nullopt, "<html>", std::nullopt, std::nullopt, true},
      {"userinfo of the wrong types", std::nullopt, std::nullopt, R"({"name":1,"email":null})", std::nullopt,
       std::nullopt, true},
      {"a blank name", "   ", "a@example.com", R"({"name":"Grace"})", std::nullopt, "a@example.com", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    IdClaims claims;
    claims.name = c.name;
    claims.email = c.email;
    site.set_claims(for_site(site, claims));
    site.set_userinfo(c.userinfo);
    // The cases share one fake, so its log is emptied to make the count below cover this sign-in
    // alone.
    site.clear_requests();
    // Without the reset, the assertion after the sign-in could pass on the record the previous
    // case left.
    rig.service.current.reset();
    sign_in_and_wait();
    ASSERT_TRUE(rig.service.current);
    EXPECT_EQ(rig.service.current->name, c.expected_name);
    EXPECT_EQ(rig.service.current->email, c.expected_email);
    const auto asked = site.requests("/oauth/userinfo");
    ASSERT_EQ(asked.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      const auto bearer = asked[0].header("Authorization");
      ASSERT_TRUE(bearer);
      EXPECT_TRUE(bearer->starts_with("Bearer ")) << *bearer;
      // An id token sent as the bearer would pass the prefix check, so it is ruled out separately.
      EXPECT_NE(*bearer, "Bearer " + rig.service.id_token.value_or(""));
    }
  }
}

TEST_F(SignInService, AnAnswerThatCannotBeTrustedLeavesThePlayerSignedOut) {
  // A row either replaces the whole answer of the token endpoint or leaves the answer ordinary and
  // spoils one claim in its id token. Whatever the cause, the outcome has to be the same: signed
  // out, with the general failure text.
  const struct {
    const char* what;
    std::optional<ForcedReply> token_reply;
    IdClaims claims;
  } cases[] = {
      {"a refused verifier", ForcedReply{400, R"({"error":"invalid_grant"})", {}}, {}},
      {"a token endpoint error", ForcedReply{500, "oops", {}}, {}},
      {"no refresh token", ForcedReply{200, R"({"id_token":"a.e30.c","access_token":"x"})", {}}, {}},
      {"a repeated id token", ForcedReply{200, R"({"id_token":"a","id_token":"b","refresh_token":"r"})", {}}, {}},
      {"a wrong nonce", std::nullopt, IdClaims{.raw = {{"nonce", R"("not-this-attempts")"}}}},
      {"no nonce", std::nullopt, IdClaims{.nonce = false}},
      {"another audience", std::nullopt, IdClaims{.aud = "SomeoneElse00000"}},
  };
  // Bookkeeping from an earlier sign-in. A failed attempt must leave it in kept unchanged, because
  // a later sign-in by the same person still takes it over.
  account::Saved kept;
  kept.user = "user-1";
  kept.known[account::SyncKind::market] = {7, "print"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    site.set_claims(for_site(site, c.claims));
    if (c.token_reply) site.force("/oauth/token", {*c.token_reply});
    rig.service.kept = kept;
    // Views from the previous case would otherwise stand at the front of the list compared below.
    rig.events.clear();
    sign_in_and_wait();
    // The waiting view comes even in a failed attempt, since these faults show only once the token
    // endpoint has answered.
    EXPECT_EQ(people(), (std::vector<std::string>{"waiting", "out"}));
    EXPECT_EQ(rig.views().back().problem, kSignInFailedText);
    EXPECT_FALSE(rig.service.current);
    EXPECT_EQ(rig.service.kept, kept);
    EXPECT_FALSE(rig.service.refresh_token);
    EXPECT_FALSE(rig.service.id_token);
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(rig.service.file_path));
    // The count is not reset between cases, so 0 here covers this attempt and those before it.
    EXPECT_EQ(rig.shell.shown, 0);
  }
}

TEST_F(SignInService, TheSamePersonKeepsTheirBookkeeping) {
  // off and known hold one entry each, so their sizes afterwards show whether they were carried
  // over: 1 and 1 for user-1, 0 and 0 for user-2. The app value is replaced for both.
  account::Saved kept;
  kept.user = "user-1";
  kept.app = "0.1.20";
  kept.off = {account::SyncKind::searches};
  kept.known[account::SyncKind::market] = {7, "print"};
  const struct {
    const char* sub;
    bool keeps;
  } cases[] = {{"user-1", true}, {"user-2", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sub);
    IdClaims claims;
    claims.sub = c.sub;
    site.set_claims(for_site(site, claims));
    rig.service.current.reset();
    rig.service.kept = kept;
    sign_in_and_wait();
    ASSERT_TRUE(rig.service.current);
    // kept is emptied whether or not the person matches. Either the new record has taken its
    // contents over or they are dropped, so they do not outlast a sign-in by someone else.
    EXPECT_FALSE(rig.service.kept);
    EXPECT_EQ(rig.service.current->user, c.sub);
    EXPECT_EQ(rig.service.current->app, "0.1.29");
    EXPECT_EQ(rig.service.current->known.size(), c.keeps ? 1u : 0u);
    EXPECT_EQ(rig.service.current->off.size(), c.keeps ? 1u : 0u);
  }
}

TEST_F(SignInService, ASecretStoreThatRefusesKeepsTheSignInForThisRun) {
  // Refused from the start, so the refresh token exists only in the service's memory. It still has
  // to be one the fake knows, or later renewals in the same run could not work.
  rig.credentials.refuse_stores(true);
  sign_in_and_wait();
  EXPECT_EQ(rig.views().back().person, "in");
  EXPECT_EQ(stored(), std::nullopt);
  ASSERT_TRUE(rig.service.refresh_token);
  EXPECT_TRUE(site.refresh_token_known(*rig.service.refresh_token));
}

TEST_F(SignInService, TheBrowserRefusing) {
  // An authorize step that ends in an error leaves nothing to exchange, so the token endpoint must
  // not be called. The problem text is also a different one from the general failure.
  site.set_authorize_error("access_denied");
  sign_in_and_wait();
  EXPECT_EQ(rig.views().back().problem, kSignInStoppedInBrowserText);
  EXPECT_TRUE(site.requests("/oauth/token").empty());
}

TEST_F(SignInService, SignOutTellsTheServiceAndLeavesNothing) {
  sign_in_and_wait();
  ASSERT_TRUE(stored());
  // Copied now because the sign-out empties the credential store, and the revoke request is
  // compared with this token afterwards.
  const std::string token = *stored();
  rig.events.clear();
  handle_sign_out(rig.service);
  EXPECT_EQ(site.revoked(), std::vector<std::string>{token});
  const auto revoke = site.requests("/oauth/token/revoke");
  ASSERT_EQ(revoke.size(), 1u);
  EXPECT_EQ(revoke[0].header("Content-Type"), "application/x-www-form-urlencoded");
  // The body is compared as one string, so token has to come first, client_id second and nothing
  // after them.
  EXPECT_EQ(revoke[0].body, "token=" + token + "&client_id=" + site.client_id());
  expect_nothing_left();
}

TEST_F(SignInService, SignOutForgetsTheLastSync) {
  // Both ways out run on the same fixture, so the second sign-in starts from what the first
  // sign-out left behind.
  for (bool own : {true, false}) {
    SCOPED_TRACE(own ? "the player's own sign-out" : "the service ending the sign-in");
    sign_in_and_wait();
    ASSERT_TRUE(rig.service.current);
    // Signed out while a sync was running, after an earlier one had ended.
    rig.shared.account.view.with([](account::AccountView& view) {
      // Planted by hand, as no sync runs in this test. Without these values, idle and an empty
      // synced_at could already hold before the sign-out and the checks would prove nothing.
      view.syncing = account::SyncState::working;
      view.synced_at = 1'700'000'000;
    });
    if (own) {
      handle_sign_out(rig.service);
    } else {
      sign_out(rig.service, std::string(kSignInAgainText));
    }
    const account::AccountView view = rig.shared.account.view.copy();
    EXPECT_EQ(view.person, account::SignInState::out);
    EXPECT_EQ(view.syncing, account::SyncState::idle);
    EXPECT_EQ(view.synced_at, std::nullopt);
  }
}

TEST_F(SignInService, SignOutWithTheServiceDownStillLeavesNothing) {
  sign_in_and_wait();
  ASSERT_TRUE(stored());
  // Changed only after the sign-in, which needs the service to answer. The revoke call now finds
  // nobody at that address, and the clearing on this PC has to go through all the same.
  rig.service.config.sign_in_base = "http://127.0.0.1:9";
  rig.events.clear();
  handle_sign_out(rig.service);
  expect_nothing_left();
}

TEST_F(SignInService, SignOutForARefusedSignInKeepsTheRecordAndFile) {
  sign_in_and_wait();
  // Copied while current is still set, since the sign-out moves the record into kept.
  const account::Saved record = *rig.service.current;
  rig.events.clear();
  // Called directly with a problem text, as when the service has ended the sign-in. Both tokens
  // and the stored credential go, but the record and its file stay, so the same person can sign in
  // again and carry on with their sync bookkeeping.
  sign_out(rig.service, std::string(kSignInAgainText));
  EXPECT_FALSE(rig.service.current);
  EXPECT_EQ(rig.service.kept, record);
  EXPECT_TRUE(std::filesystem::exists(rig.service.file_path));
  EXPECT_EQ(stored(), std::nullopt);
  EXPECT_FALSE(rig.service.refresh_token || rig.service.id_token);
  ASSERT_EQ(rig.views().size(), 1u);
  EXPECT_EQ(rig.views()[0].person, "out");
  EXPECT_EQ(rig.views()[0].problem, kSignInAgainText);
  // The name is still in the kept record, but a signed-out view must not show it.
  EXPECT_EQ(rig.views()[0].name, std::nullopt);
}

// Starts from a signed-in state made by hand. The same refresh token is planted in the fake, in
// the service's memory and in the credential store, because a renewal sends it to the first and
// has to keep the other two in step.
class TokenRenewal : public ::testing::Test {
 protected:
  FakeAccountService site;
  SignInRig rig{config_of(site)};

  void SetUp() override {
    site.add_refresh_token("refresh-1");
    rig.service.refresh_token = "refresh-1";
    rig.credentials.store(rig.service.credential_target, "refresh-1");
    account::Saved record;
    record.user = "user-1";
    rig.service.current = record;
    // In milliseconds; it equals the 1'800'000'000 seconds the expiry cases count from. A clock
    // that stands still keeps a one-second difference from depending on how fast the test runs.
    rig.clock.fixed_ms = 1'800'000'000'000;
  }
  std::optional<std::string> stored() { return rig.credentials.stored(rig.service.credential_target); }
};

TEST_F(TokenRenewal, ReusesAFreshIdTokenAndRenewsADueOne) {
  const std::uint64_t now = 1'800'000'000;
  // A held id token is reused only while more than 60 seconds are left: with 61 it is handed back
  // without a request, with exactly 60 it is renewed. With force set, even one good for another
  // hour is renewed.
  const struct {
    std::uint64_t expiry;
    bool force;
    bool renews;
  } cases[] = {
      {now + 61, false, false},
      {now + 60, false, true},
      {now - 10, false, true},
      {now + 3600, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expiry - now);
    // Planted again for each row, because a renewal replaces both the token and its expiry.
    rig.service.id_token = "held.e30.x";
    rig.service.id_token_expiry = c.expiry;
    site.clear_requests();
    auto got = refresh_tokens(rig.service, c.force);
    ASSERT_TRUE(std::holds_alternative<std::string>(got));
    EXPECT_EQ(site.requests("/oauth/token").size(), c.renews ? 1u : 0u);
    if (c.renews) {
      EXPECT_NE(std::get<std::string>(got), "held.e30.x");
      // The token handed back must also be the one held from now on, or the next call could not
      // reuse it.
      EXPECT_EQ(rig.service.id_token, std::get<std::string>(got));
      EXPECT_EQ(site.requests("/oauth/token")[0].body,
                "grant_type=refresh_token&refresh_token=refresh-1&client_id=" + site.client_id());
    } else {
      EXPECT_EQ(std::get<std::string>(got), "held.e30.x");
    }
  }
}

TEST_F(TokenRenewal, WhatEachAnswerMeans) {
  // signed_out marks answers after which this sign-in cannot go on, such as invalid_grant or
  // another person's id token; failed marks those that say nothing final about it, such as a 502
  // page. A new refresh token is kept even when the answer ends as signed_out, as the refresh-2
  // row shows, while a null one counts as absent and leaves refresh-1 in place.
  const struct {
    const char* what;
    std::optional<ForcedReply> reply;
    IdClaims claims;
    std::variant<std::string, TokenError> expected;  // a string: any new id token
    std::optional<std::string> refresh_after;
  } cases[] = {
      {"a renewal", std::nullopt, {}, std::string(), "refresh-1"},
      {"another person", std::nullopt, IdClaims{.sub = "user-2"}, TokenError::signed_out, "refresh-1"},
      {"another issuer", std::nullopt, IdClaims{.iss = "https://elsewhere.example"}, TokenError::signed_out,
       "refresh-1"},
      {"invalid_grant", ForcedReply{400, R"({"error":"invalid_grant"})", {}}, {}, TokenError::signed_out, "refresh-1"},
      {"another error", ForcedReply{400, R"({"error":"invalid_client"})", {}}, {}, TokenError::failed, "refresh-1"},
      {"not JSON", ForcedReply{502, "<html>", {}}, {}, TokenError::failed, "refresh-1"},
      {"an unreadable success", ForcedReply{200, R"({"id_token":1})", {}}, {}, TokenError::failed, "refresh-1"},
      {"a repeated id token",
       ForcedReply{200, R"({"id_token":"a","id_token":"b"})", {}},
       {},
       TokenError::failed,
       "refresh-1"},
      {"no id token, a new refresh token",
       ForcedReply{200, R"({"refresh_token":"refresh-2"})", {}},
       {},
       TokenError::signed_out,
       "refresh-2"},
      {"a null refresh token",
       ForcedReply{200, R"({"refresh_token":null,"id_token":"x"})", {}},
       {},
       TokenError::signed_out,
       "refresh-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // One row swaps refresh-1 for refresh-2, so the whole starting state is put back before each
    // row.
    site.add_refresh_token("refresh-1");
    rig.service.refresh_token = "refresh-1";
    rig.credentials.store(rig.service.credential_target, "refresh-1");
    rig.service.id_token = "held";
    // Long past on the fixed clock, so the service has to be asked although force is false.
    rig.service.id_token_expiry = 5;
    site.set_claims(for_site(site, c.claims));
    if (c.reply) site.force("/oauth/token", {*c.reply});
    auto got = refresh_tokens(rig.service, false);
    // Tells a token from an error. It is an ASSERT because std::get below would throw if the
    // expected value were the other kind.
    ASSERT_EQ(got.index(), c.expected.index());
    if (auto* error = std::get_if<TokenError>(&got)) {
      EXPECT_EQ(*error, std::get<TokenError>(c.expected));
      // The held id token stays as it was.
      EXPECT_EQ(rig.service.id_token, "held");
      EXPECT_EQ(rig.service.id_token_expiry, 5u);
    }
    EXPECT_EQ(rig.service.refresh_token, c.refresh_after);
    EXPECT_EQ(stored(), c.refresh_after);
  }
}

TEST_F(TokenRenewal, ARotatedRefreshTokenReplacesTheStoredOne) {
  // With rotation on, a renewal brings a new refresh token. Memory and the credential store must
  // change together, or a later start would read back the old one.
  site.set_rotation(true);
  auto got = refresh_tokens(rig.service, true);
  ASSERT_TRUE(std::holds_alternative<std::string>(got));
  ASSERT_TRUE(rig.service.refresh_token);
  EXPECT_NE(*rig.service.refresh_token, "refresh-1");
  EXPECT_EQ(stored(), rig.service.refresh_token);
  EXPECT_TRUE(site.refresh_token_known(*rig.service.refresh_token));
}

TEST_F(TokenRenewal, NoRefreshTokenIsSignedOutWithoutAsking) {
  // Only the copy in memory is dropped and the credential store still holds refresh-1, so the
  // answer has to come from memory alone.
  rig.service.refresh_token.reset();
  EXPECT_EQ(std::get<TokenError>(refresh_tokens(rig.service, true)), TokenError::signed_out);
  EXPECT_TRUE(site.requests("/oauth/token").empty());
}

TEST_F(TokenRenewal, TheServiceDownIsAFailure) {
  // No answer at all counts as failed, not signed_out, and the refresh token stays, so a lost
  // connection does not cost the player the sign-in.
  rig.service.config.sign_in_base = "http://127.0.0.1:9";
  EXPECT_EQ(std::get<TokenError>(refresh_tokens(rig.service, true)), TokenError::failed);
  EXPECT_EQ(rig.service.refresh_token, "refresh-1");
}

}  // namespace
}  // namespace brindlet
