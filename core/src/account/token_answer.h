// What the sign-in service answers: the token endpoint's Tokens and the
// identity claims inside an id token, read strictly, and the checks that
// decide whether the claims are trusted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace brindlet::account {

// The token endpoint's answer; a member that is missing or null is absent.
struct Tokens {
  std::optional<std::string> refresh_token;
  std::optional<std::string> access_token;
  std::optional<std::string> id_token;
};

// A JSON object whose three members, when present, are strings or null,
// none given twice; nothing otherwise. Other members are ignored.
std::optional<Tokens> read_tokens(std::string_view body);

// Whether an error answer's body is an object whose "error" is exactly
// "invalid_grant": the service no longer takes the sign-in.
bool is_invalid_grant(std::string_view body);

struct Claims {
  std::string iss;
  std::string sub;
  Json aud;
  std::uint64_t exp = 0;
  std::optional<std::string> nonce;
  std::optional<std::string> name;
  std::optional<std::string> email;
};

// The claims in the payload of an id token (the text between its first
// "." and the next, or the end): base64url without padding of one JSON
// object. Nothing when any of it does not read, a required member is
// missing or a member has the wrong type or is given twice.
std::optional<Claims> read_claims(std::string_view id_token);

// Whether the claims come from this sign-in service for this program:
// "aud" names client_id (alone or in an array), "iss" is base byte for
// byte and "sub" is not empty.
bool claims_valid(const Claims& claims, std::string_view base, std::string_view client_id);

}  // namespace brindlet::account
