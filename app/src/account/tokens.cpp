/*
 * Gets, renews and drops the tokens of one sign-in, all held in the AccountService passed in.
 * exchange_code makes the POST and sorts the answer into tokens, a refusal or a failure;
 * refresh_tokens builds on it and swaps in a new id token once its claims pass. A refusal is only
 * reported to the caller here: sign_out is the step that clears the state and publishes the view,
 * and handle_sign_out adds the revocation before it and the removal of the account file after it.
 */
#include "account/tokens.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "account/account_worker.h"

namespace brindlet {

namespace {

// Renewal starts this long before the id token runs out.
constexpr std::uint64_t kRenewMarginSeconds = 60;

HttpRequest form_post(std::string url, const account::FormPairs& pairs) {
  HttpRequest request;
  request.method = "POST";
  request.url = std::move(url);
  request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
  request.body = account::form_encode(pairs);
  return request;
}

}  // namespace

std::variant<account::Tokens, TokenError> exchange_code(AccountService& service, const account::FormPairs& pairs) {
  HttpResult answer = service.client.send(form_post(service.config.sign_in_base + "/oauth/token", pairs));
  if (!answer) return TokenError::failed;
  if (answer->status >= 200 && answer->status <= 299) {
    std::optional<account::Tokens> tokens = account::read_tokens(answer->body);
    if (!tokens) return TokenError::failed;
    return std::move(*tokens);
  }
  // Without a 2xx status only an invalid grant counts as the end of the sign-in; an outage or an
  // unreadable error stays a failure, so it does not read as a refusal.
  return account::is_invalid_grant(answer->body) ? TokenError::signed_out : TokenError::failed;
}

void store_tokens(AccountService& service, const std::string& refresh_token) {
  service.host.credentials.store(service.credential_target, refresh_token);
  service.refresh_token = refresh_token;
}

std::variant<std::string, TokenError> refresh_tokens(AccountService& service, bool force) {
  // With an expiry of 1000 the held token is given out up to second 939; at 940 the sum is 1000,
  // no longer less, and it is renewed. The margin is added to the clock, since taking it from an
  // expiry of 0 would wrap around.
  if (!force && service.id_token &&
      service.id_token_expiry > service.host.clock.system_seconds() + kRenewMarginSeconds) {
    return *service.id_token;
  }
  if (!service.refresh_token) return TokenError::signed_out;
  auto answer = exchange_code(service, {{"grant_type", "refresh_token"},
                                        {"refresh_token", *service.refresh_token},
                                        {"client_id", service.config.client_id}});
  if (auto* error = std::get_if<TokenError>(&answer)) return *error;
  const account::Tokens& tokens = std::get<account::Tokens>(answer);
  // A rotated refresh token is kept even when the id token then fails.
  if (tokens.refresh_token) store_tokens(service, *tokens.refresh_token);
  if (!tokens.id_token) return TokenError::signed_out;
  const std::optional<account::Claims> claims = account::read_claims(*tokens.id_token);
  if (!claims || !account::claims_valid(*claims, service.config.sign_in_base, service.config.client_id)) {
    return TokenError::signed_out;
  }
  // While somebody is signed in, a token for another user is refused, so one account's record is
  // not used with another's token.
  if (service.current && claims->sub != service.current->user) return TokenError::signed_out;
  // Token and expiry change together and after the last check; a refused answer leaves the earlier
  // pair in place.
  service.id_token = *tokens.id_token;
  service.id_token_expiry = claims->exp;
  return *tokens.id_token;
}

void sign_out(AccountService& service, std::optional<std::string> problem) {
  service.host.credentials.clear(service.credential_target);
  if (service.current) {
    service.kept = std::move(service.current);
    // A moved-from optional still holds a value, so without this reset the service would seem
    // signed in with an emptied record.
    service.current.reset();
  }
  service.refresh_token.reset();
  service.id_token.reset();
  service.id_token_expiry = 0;
  // Whatever the last account's sync did is no news for the next one.
  ViewChanges changes;
  changes.syncing = account::SyncState::idle;
  changes.synced_at = std::optional<std::uint64_t>();
  changes.problem = std::move(problem);
  publish_view(service, account::SignInState::out, std::move(changes));
}

void handle_sign_out(AccountService& service) {
  if (service.refresh_token) {
    // Only a courtesy to the service: the sign-out here goes on whatever it answers.
    (void)service.client.send(form_post(service.config.sign_in_base + "/oauth/token/revoke",
                                        {{"token", *service.refresh_token}, {"client_id", service.config.client_id}}));
  }
  // This comes after the revocation, which needs the refresh token that is cleared here, and
  // before the reset of `kept`, which it fills.
  sign_out(service, std::nullopt);
  service.kept.reset();
  std::error_code ignored;
  std::filesystem::remove(service.file_path, ignored);
}

}  // namespace brindlet
