// The tokens of the sign-in service, the stored credential and signing out.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "account/account_service.h"
#include "account/sign_in_parts.h"
#include "account/token_answer.h"

namespace brindlet {

enum class TokenError {
  failed,      // no usable answer
  signed_out,  // the sign-in is no longer accepted
};

// POSTs the pairs, form-encoded in their order, to the sign-in service's
// "/oauth/token". A 2xx answer is read as Tokens (failed when it does not
// read); any other answer is signed_out for "invalid_grant", else failed.
std::variant<account::Tokens, TokenError> exchange_code(AccountService& service, const account::FormPairs& pairs);

// Keeps the refresh token in the stored credential and in memory; a store
// that refuses is not reported.
void store_tokens(AccountService& service, const std::string& refresh_token);

// The id token to send to the maker's service: the held one while it has
// more than a minute left, unless `force`; otherwise renewed with the
// refresh token.
std::variant<std::string, TokenError> refresh_tokens(AccountService& service, bool force);

// Forgets the sign-in on this PC (the current record moves to `kept`) and
// publishes the signed-out view with `problem`.
void sign_out(AccountService& service, std::optional<std::string> problem);

// The worker's answer to a SignOut request: the player's own sign-out,
// after which nothing of the account is left on this PC.
void handle_sign_out(AccountService& service);

// What the service's refusal of a sign-in tells the player.
inline constexpr const char* kSignInAgainText = "Sign in again to keep your PCs the same.";

}  // namespace brindlet
