// A plain renewal and sign-out for the signed-in calls until the full token
// handling (claims checks, revocation, the player's own sign-out) arrives
// beside it; it renews with the held refresh token and keeps what it gets.
#include "account/tokens.h"

#include "account/account_worker.h"
#include "base/base64.h"

namespace brindlet {

namespace {

// Percent-encodes byte by byte for a form body: "a b&c" gives "a%20b%26c". The loop takes unsigned
// char because a negative char, shifted, would index outside kHex.
std::string form_value(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '*') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The payload of an id token as JSON, or null.
Json token_claims(const std::string& token) {
  auto first = token.find('.');
  if (first == std::string::npos) return nullptr;
  // The payload lies between the first two dots; without a second dot the rest of the token is
  // taken.
  auto second = token.find('.', first + 1);
  std::string part = token.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  // Tokens use the URL alphabet of base64 without padding, so '-' and '_' are turned back and '='
  // is added up to a multiple of four: 10 characters get two.
  for (char& c : part) c = c == '-' ? '+' : c == '_' ? '/' : c;
  while (part.size() % 4 != 0) part += '=';
  auto bytes = base64_decode(part);
  if (!bytes) return nullptr;
  auto claims = read_json(*bytes);
  return claims && claims->is_object() ? std::move(*claims) : Json();
}

}  // namespace

// Tries the held id token first, then one POST with the refresh token. A refusal is only returned;
// calling sign_out is left to the caller.
std::variant<std::string, TokenError> refresh_tokens(AccountService& service, bool force) {
  if (!force && service.id_token && service.id_token_expiry > service.host.clock.system_seconds() + 60) {
    return *service.id_token;
  }
  if (!service.refresh_token) return TokenError::signed_out;
  HttpRequest request;
  request.method = "POST";
  request.url = service.config.sign_in_base + "/oauth/token";
  request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
  request.body = "grant_type=refresh_token&refresh_token=" + form_value(*service.refresh_token) +
                 "&client_id=" + form_value(service.config.client_id);
  auto answer = service.client.send(request);
  if (!answer) return TokenError::failed;
  // Read before the status is looked at, since a refusal is told by its body as well.
  auto body = read_json(answer->body);
  if (answer->status < 200 || answer->status > 299) {
    bool refused = body && body->is_object() && body->value("error", Json()) == "invalid_grant";
    return refused ? TokenError::signed_out : TokenError::failed;
  }
  if (!body || !body->is_object()) return TokenError::failed;
  // Kept before the id token is looked at: if the service has replaced the refresh token,
  // returning early without it would leave the old one in use.
  if (auto refresh = body->find("refresh_token"); refresh != body->end() && refresh->is_string()) {
    service.refresh_token = refresh->get<std::string>();
    service.host.credentials.store(service.credential_target, *service.refresh_token);
  }
  auto id = body->find("id_token");
  if (id == body->end() || !id->is_string()) return TokenError::signed_out;
  Json claims = token_claims(id->get<std::string>());
  // The order matters: each contains() comes before the lookup of its key, and the types are
  // tested before the get calls below. An `exp` that is negative or has a fraction is refused too.
  if (!claims.is_object() || !claims.contains("sub") || !claims["sub"].is_string() ||
      !claims.contains("exp") || !claims["exp"].is_number_unsigned()) {
    return TokenError::signed_out;
  }
  // A renewal must stay with the signed-in user; with no current record there is nobody to compare
  // with.
  if (service.current && claims["sub"].get<std::string>() != service.current->user) return TokenError::signed_out;
  // Set only now, so an answer refused above leaves the held id token as it was.
  service.id_token = id->get<std::string>();
  service.id_token_expiry = claims["exp"].get<std::uint64_t>();
  return *service.id_token;
}

void sign_out(AccountService& service, std::optional<std::string> problem) {
  service.host.credentials.clear(service.credential_target);
  if (service.current) {
    // The record stays reachable in `kept`. The reset after the move is needed because a
    // moved-from optional still counts as holding a value. With nobody signed in, `kept` is left
    // alone.
    service.kept = std::move(service.current);
    service.current.reset();
  }
  service.refresh_token.reset();
  service.id_token.reset();
  // Published last, when the record and tokens are already gone.
  publish_view(service, account::SignInState::out, ViewChanges{{}, {}, std::move(problem)});
}

}  // namespace brindlet
