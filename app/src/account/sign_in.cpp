/*
 * Signs a person in through the browser with an authorization code and PKCE, and leaves the result
 * in the AccountService. handle_sign_in decides whether an attempt is needed; sign_in binds a
 * loopback port, opens the page and waits for its return; finish_with_code trades the code for
 * tokens, checks the claims and fills in the current record. The values drawn by draw_pkce belong
 * to one attempt and have to reach the address, the wait and the exchange unchanged. An empty
 * optional means success, and handle_sign_in turns an error into the text on view.
 */
#include "account/sign_in.h"

#include <memory>
#include <utility>

#include "account/account_store.h"
#include "account/account_worker.h"
#include "account/callback_server.h"
#include "account/sign_in_parts.h"
#include "account/tokens.h"
#include "base/unicode_text.h"
#include "platform/desktop_open.h"
#include "platform/loopback_listener.h"
#include "shell/version.h"

namespace brindlet {

namespace {

#ifdef BRINDLET_LOOPBACK_SIGN_IN
// A build with tests signs in at a stand-in service on this PC.
constexpr bool kLoopbackSignIn = true;
#else
constexpr bool kLoopbackSignIn = false;
#endif

// Fifteen minutes, counted from a sign-in request that comes while a record is already current;
// the sync cycle hands the end of the window to next_cycle.
constexpr std::chrono::seconds kFastSyncWindow{900};

// Carries no text of its own; handle_sign_in supplies kSignInFailedText for this kind.
SignInError failed() { return {SignInError::Kind::failed, {}}; }
SignInError message(std::string text) { return {SignInError::Kind::message, std::move(text)}; }

// The userinfo object, or null when it cannot be had; the sign-in goes on either way.
Json fetch_userinfo(AccountService& service, const std::string& access_token) {
  HttpRequest request;
  request.url = service.config.sign_in_base + "/oauth/userinfo";
  request.headers = {{"Authorization", "Bearer " + access_token}};
  HttpResult answer = service.client.send(request);
  // Error statuses are turned away here. Other answers only have to parse as JSON, so the result
  // may be a list or a string, which is why pick checks for an object.
  if (!answer || (answer->status >= 400 && answer->status <= 599)) return nullptr;
  auto json = read_json(answer->body);
  return json ? std::move(*json) : Json(nullptr);
}

// A claim that is present wins even when it is empty; userinfo fills in only for a missing one,
// and only with a string. A missing key or a null userinfo gives no value.
std::optional<std::string> pick(const std::optional<std::string>& claimed, const Json& userinfo, const char* key) {
  if (claimed) return claimed;
  if (userinfo.is_object()) {
    const auto it = userinfo.find(key);
    if (it != userinfo.end() && it->is_string()) return it->get<std::string>();
  }
  return std::nullopt;
}

// Writes nothing to the service's fields itself until the claims have passed, so a token or claim
// that is turned down leaves the kept record in place for the next attempt.
std::optional<SignInError> finish_with_code(AccountService& service, const std::string& code,
                                            const std::string& redirect_uri, const account::Pkce& pkce) {
  // OAuth ties the code to the redirect address and client of the authorization request, and PKCE
  // ties it to the verifier behind the challenge, so these must be the same values that went into
  // the address.
  auto answer = exchange_code(service, {{"grant_type", "authorization_code"},
                                        {"code", code},
                                        {"redirect_uri", redirect_uri},
                                        {"client_id", service.config.client_id},
                                        {"code_verifier", pkce.verifier}});
  if (auto* error = std::get_if<TokenError>(&answer)) {
    return SignInError{*error == TokenError::signed_out ? SignInError::Kind::signed_out : SignInError::Kind::failed,
                       {}};
  }
  account::Tokens& tokens = std::get<account::Tokens>(answer);
  // The ID token says who signed in and the refresh token is what gets stored, so neither can be
  // missing. The access token can: it serves only the userinfo request.
  if (!tokens.id_token || !tokens.refresh_token) return failed();
  const std::optional<account::Claims> claims = account::read_claims(*tokens.id_token);
  // The nonce ties the ID token to this attempt; a token issued for another one is rejected even
  // if its other claims hold.
  if (!claims || !account::claims_valid(*claims, service.config.sign_in_base, service.config.client_id) ||
      claims->nonce != pkce.nonce) {
    return failed();
  }
  Json userinfo = nullptr;
  if (tokens.access_token && (!claims->name || !claims->email))
    userinfo = fetch_userinfo(service, *tokens.access_token);

  // A kept record of the same user comes back with its sync history and switched-off kinds; for
  // another user a blank one is started. The reset is needed because an optional that was moved
  // from still counts as holding a value.
  std::optional<account::Saved> kept = std::move(service.kept);
  service.kept.reset();
  account::Saved record = kept && kept->user == claims->sub ? std::move(*kept) : account::Saved{};
  record.app = std::string(kAppVersion);
  record.user = claims->sub;
  record.name = pick(claims->name, userinfo, "name");
  // A name of only white space, such as "  ", is stored as no name.
  if (record.name && trim_white(*record.name).empty()) record.name.reset();
  record.email = pick(claims->email, userinfo, "email");
  service.current = std::move(record);

  store_tokens(service, *tokens.refresh_token);
  service.id_token = *tokens.id_token;
  service.id_token_expiry = claims->exp;
  save_account_file(*service.current, service.file_path);
  return std::nullopt;
}

}  // namespace

std::optional<SignInError> sign_in(AccountService& service) {
  account::AccountPart& link = service.shared.account;
  // Cleared first, so that a stop left from an earlier attempt doesn't end this one at once.
  link.sign_in_stop.store(false);

  std::unique_ptr<LoopbackListener> listener;
  // Ports are tried in the configured order. An empty list ends like a list of taken ports, with
  // kPortsTakenText.
  for (std::uint16_t port : service.config.callback_ports) {
    listener = listen_on_loopback(port);
    if (listener) break;
  }
  if (!listener) return message(kPortsTakenText);
  const std::optional<std::uint16_t> port = listener->port();
  if (!port) return failed();
  const std::string redirect_uri = account::callback_address(*port);

  Result<account::Pkce> pkce = account::draw_pkce();
  if (!pkce) return failed();
  const std::string address =
      account::authorization_address(service.config.sign_in_base, service.config.client_id, redirect_uri, *pkce);

  ViewChanges waiting;
  waiting.problem = std::optional<std::string>();
  publish_view(service, account::SignInState::waiting, std::move(waiting));

  // A base that is no https address (or, in a build with tests, the
  // stand-in on 127.0.0.1) is never opened: the sign-in would hand its
  // code to whoever answers there.
  if (!account::usable_sign_in_base(service.config.sign_in_base, kLoopbackSignIn)) return failed();
  // The listener is already bound at this point, so a browser that returns quickly finds the port
  // open.
  if (Result<void> opened = open_in_browser(address); !opened) return message(opened.error());

  // Counted from after the browser was opened, on the monotonic clock, so setting the PC's time
  // neither shortens nor stretches the wait.
  const auto deadline = service.host.clock.monotonic() + service.host.waits.sign_in_wait;
  // A blocking accept would sit through the deadline, the player's stop and the program's quit
  // when no connection comes.
  if (!listener->set_non_blocking()) return failed();
  const CallbackWait wait{pkce->state,
                          deadline,
                          service.host.waits.callback_connection_wait,
                          service.host.clock,
                          link.sign_in_stop,
                          service.shared.quitting,
                          [&](const std::string& english) { return shown_text(service.shared, english); }};
  CallbackResult result = wait_for_callback(*listener, wait);
  // Lets the port go before the exchange, which makes network calls and no longer needs it.
  listener.reset();
  switch (result.end) {
    case CallbackEnd::code:
      break;
    case CallbackEnd::refused:
      return message(kSignInStoppedInBrowserText);
    case CallbackEnd::timed_out:
      return message(kSignInTookTooLongText);
    case CallbackEnd::stopped:
      return SignInError{SignInError::Kind::stopped, {}};
    case CallbackEnd::quitting:
      return SignInError{SignInError::Kind::quitting, {}};
  }
  return finish_with_code(service, result.code, redirect_uri, *pkce);
}

void handle_sign_in(AccountService& service) {
  const auto now = service.host.clock.monotonic();
  if (service.current) {
    service.sync_due = now;
    service.fast_window_end = now + kFastSyncWindow;
    return;
  }
  const std::optional<SignInError> error = sign_in(service);
  // The program is going away: nothing more is shown or scheduled.
  if (error && error->kind == SignInError::Kind::quitting) return;
  std::optional<std::string> problem;
  if (error) {
    switch (error->kind) {
      case SignInError::Kind::message:
        problem = error->text;
        break;
      case SignInError::Kind::failed:
      case SignInError::Kind::signed_out:
        problem = kSignInFailedText;
        break;
      // A stop leaves the problem empty, so the player sees no error for it. Quitting has already
      // returned above.
      case SignInError::Kind::stopped:
      case SignInError::Kind::quitting:
        break;
    }
  }
  // The clock is read again because the attempt may have waited for minutes in the browser. After
  // a failed attempt the due time does no harm: sync_now runs no cycle without a current record.
  service.sync_due = service.host.clock.monotonic();
  service.retry_interval = std::chrono::seconds(15);
  ViewChanges changes;
  changes.problem = std::move(problem);
  publish_view(service, std::nullopt, std::move(changes));
  // No record was current when the attempt began, so one here means that it succeeded.
  if (service.current) service.host.shell.show_main_window_soon();
}

}  // namespace brindlet
