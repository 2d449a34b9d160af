/*
 * Builds and reads the texts of a browser sign-in without touching a socket. draw_pkce makes the
 * values of one attempt, and authorization_address puts all but the verifier into the address to
 * open. The browser's return is read by read_callback_request, which resolves the target, then
 * requires the path and the state to match before it looks at the code. Its answer selects a page
 * through callback_page, and the two callback_answer functions turn that page's texts into an HTTP
 * response.
 */
#include "account/sign_in_parts.h"

#include <array>
#include <cstdint>

#include <sodium.h>

#include "base/ascii_text.h"
#include "base/base64.h"
#include "base/unicode_text.h"

namespace brindlet::account {

namespace {

// sodium_init must have succeeded before this runs; draw_pkce sees to that.
std::string random_text() {
  std::array<std::uint8_t, 32> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  return base64url_encode(bytes);
}

// Returns -1 for anything that is not a hex digit, which form_decode uses as its test for a real
// escape.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Works byte by byte, so a character of several UTF-8 bytes becomes several escapes: "é" gives
// "%C3%A9".
void append_form(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : text) {
    // As a plain char a byte above 127 may be negative, and the shift and mask below would then
    // not give a valid index into kHex.
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '*' || c == '-' ||
        c == '.' || c == '_') {
      out += c;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
}

// RFC 3986 5.2.4, on a path that starts with "/".
std::string remove_dot_segments(std::string_view path) {
  // The views point into `path`, so the result must be joined into its own string before that text
  // goes away.
  std::vector<std::string_view> kept;
  std::size_t pos = 1;
  bool ends_in_folder = false;
  for (;;) {
    const std::size_t slash = path.find('/', pos);
    const std::string_view segment =
        path.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
    const bool last = slash == std::string_view::npos;
    if (segment == ".") {
      // Only a dot segment at the very end leaves a closing slash: "/callback/." becomes
      // "/callback/", while "/a/../callback" becomes "/callback".
      ends_in_folder = last;
    } else if (segment == "..") {
      // A ".." with nothing left to remove is dropped, so the path cannot climb above the root.
      if (!kept.empty()) kept.pop_back();
      ends_in_folder = last;
    } else {
      kept.push_back(segment);
      ends_in_folder = false;
    }
    if (last) break;
    pos = slash + 1;
  }
  std::string out;
  for (std::string_view segment : kept) {
    out += '/';
    out += segment;
  }
  if (ends_in_folder || out.empty()) out += '/';
  return out;
}

// Ends inside an open h1 element; callback_answer_body supplies the heading and the closing tags.
constexpr const char* kPageHead =
    "<!doctype html><html lang=en><meta charset=utf-8><meta name=viewport content='width=device-width'>"
    "<title>Brindlet</title><style>body{margin:0;min-height:100vh;display:grid;place-content:center;"
    "text-align:center;background:#070707;color:#fff;font:20px/1.4 'Segoe UI',sans-serif}"
    "h1{font-weight:400;margin:0;color:#d6a65a}p{margin:8px 0;color:#c9c4b9}</style><h1>";

}  // namespace

Result<Pkce> draw_pkce() {
  // sodium_init gives 1 when it was already started, so only a negative result is a failure.
  if (sodium_init() < 0) return fail("the random source could not be started");
  Pkce pkce;
  pkce.verifier = random_text();
  pkce.state = random_text();
  pkce.nonce = random_text();
  pkce.challenge = code_challenge(pkce.verifier);
  return pkce;
}

// Encodes the raw 32 digest bytes, not their hex form, as the S256 method named in
// authorization_address requires.
std::string code_challenge(std::string_view verifier) {
  std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size());
  return base64url_encode(digest);
}

std::string callback_address(std::uint16_t port) { return "http://127.0.0.1:" + std::to_string(port) + "/callback"; }

std::string form_encode(const FormPairs& pairs) {
  std::string out;
  for (const auto& [key, value] : pairs) {
    // Every pair writes at least "=", so an empty `out` can only mean the first pair.
    if (!out.empty()) out += '&';
    append_form(out, key);
    out += '=';
    append_form(out, value);
  }
  return out;
}

// One pass, so decoded text is not decoded again: "%2541" gives "%41". Both digits must lie inside
// the text, and "%2F" gives 2 * 16 + 15 = 47, a slash.
std::string form_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> query_value(std::string_view query, std::string_view key) {
  std::size_t pos = 0;
  // The last pair sets `pos` one past the end, which stops the loop; an empty query takes one
  // harmless turn.
  while (pos <= query.size()) {
    std::size_t amp = query.find('&', pos);
    if (amp == std::string_view::npos) amp = query.size();
    const std::string_view pair = query.substr(pos, amp - pos);
    // Empty pairs, as in "a=1&&b=2", are skipped and do not count as a pair with an empty key.
    if (!pair.empty()) {
      const std::size_t eq = pair.find('=');
      const std::string_view name = pair.substr(0, eq);
      if (form_decode(name) == key) {
        // Splits at the first "=" only, so "state=a=b" gives "a=b". A key without "=" is present
        // with an empty value, which differs from a missing key.
        return eq == std::string_view::npos ? std::string() : form_decode(pair.substr(eq + 1));
      }
    }
    pos = amp + 1;
  }
  return std::nullopt;
}

// Sends the challenge but not the verifier. The base is joined as it is, so it should have passed
// usable_sign_in_base; the redirect address is percent-encoded like the other values.
std::string authorization_address(std::string_view base, std::string_view client_id, std::string_view redirect_uri,
                                  const Pkce& pkce) {
  const FormPairs pairs = {
      {"response_type", "code"},
      {"client_id", std::string(client_id)},
      {"redirect_uri", std::string(redirect_uri)},
      {"scope", "openid profile email offline_access"},
      {"state", pkce.state},
      {"nonce", pkce.nonce},
      {"code_challenge", pkce.challenge},
      {"code_challenge_method", "S256"},
  };
  return std::string(base) + "/oauth/authorize?" + form_encode(pairs);
}

bool usable_sign_in_base(std::string_view base, bool allow_loopback_http) {
  // A "?" or "#" would pull the path appended later into the query or fragment, and an "@" would
  // make the text before it a user name and not the host.
  auto plain = [](std::string_view text) {
    for (char c : text) {
      const auto u = static_cast<unsigned char>(c);
      if (u <= 0x20 || u >= 0x7f || c == '?' || c == '#' || c == '\\' || c == '@') return false;
    }
    return true;
  };
  // The path appended later starts with its own slash.
  if (!plain(base) || base.ends_with('/')) return false;
  if (base.starts_with("https://")) {
    const std::string_view rest = base.substr(8);
    const std::string_view host = rest.substr(0, rest.find_first_of("/:"));
    return !host.empty();
  }
  if (!allow_loopback_http || !base.starts_with("http://127.0.0.1")) return false;
  const std::string_view rest = base.substr(16);
  if (rest.empty()) return true;
  if (rest[0] != ':') return false;
  const std::string_view port = rest.substr(1);
  return !port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string_view::npos;
}

// Looks through everything collected, so a blank line that arrived in two pieces is found once
// both are there.
bool callback_head_complete(std::string_view collected) {
  return collected.size() >= 4 && collected.find("\r\n\r\n") != std::string_view::npos;
}

std::optional<std::pair<std::string, std::string>> resolve_request_target(std::string_view target) {
  if (target.empty()) return std::nullopt;
  if (const std::size_t hash = target.find('#'); hash != std::string_view::npos) target = target.substr(0, hash);
  std::string_view rest = target;
  // A scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
  const std::size_t colon = target.find(':');
  // A colon after the first "/" or "?" belongs to the path or query, as in "/callback?t=a:b", and
  // starts no scheme.
  const std::size_t first_special = target.find_first_of("/?");
  if (colon != std::string_view::npos && colon > 0 &&
      (first_special == std::string_view::npos || colon < first_special)) {
    const std::string_view scheme = target.substr(0, colon);
    // The bit 0x20 folds upper case to lower case. `scheme` is not empty here because the colon
    // was required to come after position 0.
    bool is_scheme = ((scheme[0] | 0x20) >= 'a' && (scheme[0] | 0x20) <= 'z');
    for (char c : scheme) {
      const char l = ascii_lower(c);
      if (!((l >= 'a' && l <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) is_scheme = false;
    }
    if (is_scheme) {
      const std::string lowered = ascii_lowered(scheme);
      if (lowered != "http" && lowered != "https") return std::nullopt;
      rest = target.substr(colon + 1);
      if (!rest.starts_with("//")) return std::nullopt;
    }
  }
  if (rest.starts_with("//")) {
    // An authority: the host must be there; the path starts after it.
    rest = rest.substr(2);
    const std::size_t end = rest.find_first_of("/?");
    const std::string_view authority = rest.substr(0, end);
    // Without an "@", rfind gives npos and adding 1 wraps to 0, so the whole authority is taken as
    // the host.
    const std::string_view host = authority.substr(authority.rfind('@') + 1);
    if (host.empty() || host.starts_with(':')) return std::nullopt;
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  }
  const std::size_t question = rest.find('?');
  std::string_view path = rest.substr(0, question);
  const std::string query = question == std::string_view::npos ? std::string() : std::string(rest.substr(question + 1));
  // remove_dot_segments starts reading at position 1, so an empty path must become "/" first.
  std::string absolute = path.starts_with('/') ? std::string(path) : "/" + std::string(path);
  return std::pair{remove_dot_segments(absolute), query};
}

// Until path and state both match, every failure gives not_here. Only after that can a missing or
// empty code end the attempt as not_signed_in. With state "S", "GET /callback?code=abc&state=S
// HTTP/1.1" gives signed_in and "abc".
CallbackReading read_callback_request(std::string_view collected, std::string_view state) {
  const CallbackReading not_here{};
  if (!is_valid_utf8(collected)) return not_here;
  std::string_view line = collected.substr(0, collected.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (!line.starts_with("GET ")) return not_here;
  const std::string_view after = line.substr(4);
  // The HTTP version is not checked; without a second space the rest of the line is the target.
  const std::string_view target = after.substr(0, after.find(' '));
  const auto resolved = resolve_request_target(target);
  if (!resolved || resolved->first != "/callback") return not_here;
  const std::optional<std::string> given_state = query_value(resolved->second, "state");
  if (!given_state || *given_state != state) return not_here;
  std::optional<std::string> code = query_value(resolved->second, "code");
  if (!code || code->empty()) return {CallbackAnswer::not_signed_in, {}};
  return {CallbackAnswer::signed_in, std::move(*code)};
}

// The pages are static, so the returned reference stays valid for the whole run. A value outside
// the enum gets the "Nothing here" page.
const CallbackPage& callback_page(CallbackAnswer answer) {
  static const CallbackPage kSignedIn{"200 OK", "You're signed in", "You can close this page and go back to Brindlet.",
                                      true};
  static const CallbackPage kNotSignedIn{"200 OK", "You're not signed in", "Close this page and try again in Brindlet.",
                                         true};
  static const CallbackPage kNotHere{"404 Not Found", "Nothing here", "Go back to Brindlet and sign in from there.",
                                     false};
  switch (answer) {
    case CallbackAnswer::signed_in:
      return kSignedIn;
    case CallbackAnswer::not_signed_in:
      return kNotSignedIn;
    case CallbackAnswer::not_here:
      break;
  }
  return kNotHere;
}

// Each input character is looked at once, so the "&" of a reference just written is not escaped
// again.
std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string callback_answer_body(std::string_view heading, std::string_view message) {
  return std::string(kPageHead) + html_escape(heading) + "</h1><p>" + html_escape(message) + "</p></html>";
}

// Content-Length counts bytes, so `body` must be exactly the text sent after this header, and has
// to be built first.
std::string callback_answer_header(std::string_view status, std::string_view body) {
  return "HTTP/1.1 " + std::string(status) +
         "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nCache-Control: no-store\r\nReferrer-Policy: no-referrer\r\nConnection: close\r\n\r\n";
}

}  // namespace brindlet::account
