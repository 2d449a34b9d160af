// The pieces of a browser sign-in that need no socket: the attempt's
// secrets (PKCE verifier, state, nonce), the address opened in the
// browser, the reading of the browser's return to the local callback and
// the pages answered to it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace brindlet::account {

// The fixed callback ports, tried in this order; no other port is used.
using CallbackPorts = std::array<std::uint16_t, 3>;
inline constexpr CallbackPorts kCallbackPorts{47613, 47614, 47615};

// The secrets of one attempt, each 32 random bytes in base64url (43
// characters); the challenge is the verifier's SHA-256 in base64url.
struct Pkce {
  std::string verifier;
  std::string state;
  std::string nonce;
  std::string challenge;
};

// Draws verifier, state and nonce, in that order, from the system's
// cryptographic random source. Fails only when that source cannot start.
Result<Pkce> draw_pkce();

// base64url of the SHA-256 digest of the verifier's characters.
std::string code_challenge(std::string_view verifier);

// "http://127.0.0.1:<port>/callback"; the literal address, never a name.
std::string callback_address(std::uint16_t port);

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// application/x-www-form-urlencoded: pairs joined by "&", letters, digits
// and "*-._" as they are, a space as "+", every other byte as %XX.
std::string form_encode(const FormPairs& pairs);
// The reverse for one key or value: "+" is a space, %XX a byte; a "%"
// without two hex digits stays as it is.
std::string form_decode(std::string_view text);

// The value of the first pair of the query whose decoded key is `key`,
// decoded; nothing when no pair has that key.
std::optional<std::string> query_value(std::string_view query, std::string_view key);

// base + "/oauth/authorize?" with the request's pairs in their fixed order.
std::string authorization_address(std::string_view base, std::string_view client_id, std::string_view redirect_uri,
                                  const Pkce& pkce);

// Whether `base` is an address the sign-in may use: an absolute https
// address with a host and no "/" at the end. `allow_loopback_http` also
// lets "http://127.0.0.1[:port]" through, for a stand-in service on this PC.
bool usable_sign_in_base(std::string_view base, bool allow_loopback_http);

// Collecting one callback request.
inline constexpr std::size_t kCallbackReadBytes = 1024;
inline constexpr std::size_t kCallbackRequestBytes = 8192;

// Whether the bytes collected so far hold a whole request head (a blank
// line, CR LF CR LF, anywhere in them).
bool callback_head_complete(std::string_view collected);

// What one request to the callback server asks for.
enum class CallbackAnswer {
  not_here,       // anything but this attempt's callback: the wait goes on
  signed_in,      // the callback with a code
  not_signed_in,  // the callback without a code: the browser refused
};

struct CallbackReading {
  CallbackAnswer answer = CallbackAnswer::not_here;
  std::string code;  // for signed_in
};

// Reads the collected request: UTF-8, a request line "GET <target>", the
// target's path exactly "/callback" and its first "state" equal to `state`.
CallbackReading read_callback_request(std::string_view collected, std::string_view state);

// The path and the query (without "?") of a request target resolved
// against "http://127.0.0.1"; nothing when it does not resolve.
std::optional<std::pair<std::string, std::string>> resolve_request_target(std::string_view target);

// The texts of the three pages.
struct CallbackPage {
  const char* status;
  const char* heading;
  const char* message;
  bool translated;  // heading and message looked up in the pages' words
};
const CallbackPage& callback_page(CallbackAnswer answer);

// Text with & < > " ' written as HTML character references.
std::string html_escape(std::string_view text);

// One whole HTTP answer: the header lines, a blank line, then the page
// with the heading and the message escaped into it.
std::string callback_answer_header(std::string_view status, std::string_view body);
std::string callback_answer_body(std::string_view heading, std::string_view message);

}  // namespace brindlet::account
