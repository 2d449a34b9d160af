/*
 * Reads the JSON answers of a sign-in: the tokens, the error of a refused grant and the claims
 * inside an ID token. Text that is not a JSON object, or a member of the wrong type, gives none or
 * false without telling which fault it was. read_claims checks shapes only; claims_valid then
 * compares the values of issuer, audience and subject.
 */
#include "account/token_answer.h"

#include "base/base64.h"

namespace brindlet::account {

namespace {

// A member that may be missing or null; false when it has another type.
bool read_optional_text(const Json& object, const char* key, std::optional<std::string>& out) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

bool read_required_text(const Json& object, const char* key, std::string& out) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

}  // namespace

std::optional<Tokens> read_tokens(std::string_view body) {
  auto json = read_json(body);
  if (!json || !json->is_object()) return std::nullopt;
  Tokens tokens;
  // None of the three has to be there: {} gives Tokens with all of them unset, so a caller has to
  // look at which ones came.
  if (!read_optional_text(*json, "refresh_token", tokens.refresh_token) ||
      !read_optional_text(*json, "access_token", tokens.access_token) ||
      !read_optional_text(*json, "id_token", tokens.id_token)) {
    return std::nullopt;
  }
  return tokens;
}

bool is_invalid_grant(std::string_view body) {
  auto json = read_json(body);
  if (!json || !json->is_object()) return false;
  const auto it = json->find("error");
  return it != json->end() && it->is_string() && it->get<std::string>() == "invalid_grant";
}

std::optional<Claims> read_claims(std::string_view id_token) {
  const std::size_t first = id_token.find('.');
  if (first == std::string_view::npos) return std::nullopt;
  std::string_view payload = id_token.substr(first + 1);
  // Without a second dot, find gives npos and substr takes all the rest, so "a.b" and "a.b.c" both
  // give "b".
  payload = payload.substr(0, payload.find('.'));
  const std::optional<std::string> bytes = base64url_decode(payload);
  if (!bytes) return std::nullopt;
  auto json = read_json(*bytes);
  if (!json || !json->is_object()) return std::nullopt;
  Claims claims;
  if (!read_required_text(*json, "iss", claims.iss) || !read_required_text(*json, "sub", claims.sub)) {
    return std::nullopt;
  }
  const auto aud = json->find("aud");
  if (aud == json->end()) return std::nullopt;
  // Kept as JSON of whatever type, since an audience may be one text or an array; claims_valid
  // tells them apart.
  claims.aud = *aud;
  const auto exp = json->find("exp");
  if (exp == json->end()) return std::nullopt;
  // A whole number may be held as unsigned or signed, so both are taken; -1, 1.5 and "12" make the
  // claims unreadable.
  if (exp->is_number_unsigned()) {
    claims.exp = exp->get<std::uint64_t>();
  } else if (exp->is_number_integer() && exp->get<std::int64_t>() >= 0) {
    claims.exp = static_cast<std::uint64_t>(exp->get<std::int64_t>());
  } else {
    return std::nullopt;
  }
  if (!read_optional_text(*json, "nonce", claims.nonce) || !read_optional_text(*json, "name", claims.name) ||
      !read_optional_text(*json, "email", claims.email)) {
    return std::nullopt;
  }
  return claims;
}

bool claims_valid(const Claims& claims, std::string_view base, std::string_view client_id) {
  auto names_client = [&](const Json& value) { return value.is_string() && value.get<std::string>() == client_id; };
  bool audience = names_client(claims.aud);
  if (!audience && claims.aud.is_array()) {
    // An element that is not text is no match rather than a fault: [7, client_id] still names the
    // client.
    for (const Json& element : claims.aud) audience = audience || names_client(element);
  }
  // The issuer has to match to the last byte, a trailing slash included. read_required_text lets
  // an empty "sub" through, so it is refused here.
  return audience && claims.iss == base && !claims.sub.empty();
}

}  // namespace brindlet::account
