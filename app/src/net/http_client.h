// The HTTP client used for every request the program makes.
//
// build_http_client makes a client with the program's identity (user agent,
// Accept "*/*"), gzip answers unpacked, redirects followed (at most
// kMaxHttpRedirects, https only), the proxies named by the environment, TLS
// 1.2 or later with the system's root certificates, and one time limit for
// each request. Each caller builds its own client with its own time limit;
// each request carries its own limits on the size of the answer.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"

namespace brindlet {

// Time limits, in seconds, given to build_http_client by its callers.
inline constexpr std::uint64_t kTradeHttpSeconds = 15;        // trade-site worker
inline constexpr std::uint64_t kAccountHttpSeconds = 20;      // account worker and its commands
inline constexpr std::uint64_t kReportHttpSeconds = 20;       // issue report
inline constexpr std::uint64_t kBuildImportHttpSeconds = 20;  // build import from a code or link
inline constexpr std::uint64_t kDownloadHttpSeconds = 90;     // item names and modifier data files

// Redirects followed in a row; one more fails the request.
inline constexpr int kMaxHttpRedirects = 10;

// Most bytes of an answer's body a request takes unless it says otherwise,
// both as received and once unpacked. API answers are far smaller, so this
// only stops a server that sends without end or a small packed body that
// unpacks to gigabytes. A download of a data file sets its own limits.
inline constexpr std::uint64_t kApiAnswerBytes = std::uint64_t{32} << 20;  // 32 MiB

enum class HttpErrorKind {
  timeout,             // the time limit ran out before the whole answer arrived
  connect,             // host or proxy not found, or the connection was refused
  tls,                 // TLS handshake or certificate check failed
  too_many_redirects,  // more than kMaxHttpRedirects redirects in a row
  redirect_refused,    // a redirect to an address the client does not follow
  invalid_request,     // bad URL, method or header; nothing was sent
  too_large,           // the body passed the request's limit, as received or once unpacked
  incomplete,          // the body ended early: a packed stream cut short, or a
                       // Content-Length that is no byte count or not the one received
  stopped,             // the caller stopped the transfer (its chunk callback or stop flag)
  other,
};

// Lower-case name of the kind, e.g. "too_many_redirects".
std::string_view http_error_kind_name(HttpErrorKind kind);

struct HttpError {
  HttpErrorKind kind = HttpErrorKind::other;
  std::string text;
};

// One piece of the final answer's body, as it is taken in.
struct HttpChunk {
  long status = 0;         // the final answer's status
  std::uint64_t size = 0;  // bytes of this piece as received, before any unpacking
  // The answer's Content-Length when it is a byte count that frames this
  // body (not for a chunked answer, nor when several disagree); what arrives
  // is measured against it in received bytes, like `size`.
  std::optional<std::uint64_t> content_length;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;  // http:// or https://
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // sent when not empty, and always for POST, PUT and PATCH

  // Most bytes of the answer's body taken as they arrive and once unpacked.
  // Past either the request fails with HttpErrorKind::too_large; with
  // keep_first it ends there instead, as an answer whose body is what came
  // before (the first max_body_bytes bytes when the body is longer).
  std::uint64_t max_received_bytes = kApiAnswerBytes;
  std::uint64_t max_body_bytes = kApiAnswerBytes;
  bool keep_first = false;

  // Called for each piece of the final answer's body (never a redirect's)
  // as it arrives, after the piece is kept; returning false stops the
  // transfer with HttpErrorKind::stopped.
  std::function<bool(const HttpChunk&)> on_chunk = nullptr;
  // When set and true, the transfer stops with HttpErrorKind::stopped: it is
  // looked at as data arrives and about once a second while none does, so a
  // stalled server cannot hold the caller past the flag.
  const std::atomic<bool>* stop = nullptr;
};

struct HttpResponse {
  long status = 0;
  std::string url;  // where the final answer came from, after redirects
  // The final answer's headers in the order received, names in lower case.
  // When the client unpacked a compressed body, Content-Encoding and
  // Content-Length are left out.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // Value of the first header with this name, ignoring case; empty if none.
  std::string header(std::string_view name) const;
};

// An answer (of any status) or the error that stopped the request.
class [[nodiscard]] HttpResult {
 public:
  HttpResult(HttpResponse response) : v_(std::move(response)) {}
  HttpResult(HttpError error) : v_(std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  HttpResponse& value() & { return std::get<0>(v_); }
  const HttpResponse& value() const& { return std::get<0>(v_); }
  HttpResponse&& value() && { return std::get<0>(std::move(v_)); }
  HttpResponse* operator->() { return &value(); }
  const HttpResponse* operator->() const { return &value(); }

  HttpErrorKind error_kind() const { return std::get<1>(v_).kind; }
  const std::string& error() const { return std::get<1>(v_).text; }

  // The same outcome as a plain Result, for callers that need only the text.
  Result<HttpResponse> into_result() &&;

 private:
  std::variant<HttpResponse, HttpError> v_;
};

// "Brindlet/<version> (+<maker's web address>)".
std::string_view user_agent();

// Visible ASCII, spaces and tabs only.
bool is_valid_header_value(std::string_view value);

// A non-empty HTTP token (the characters allowed in header names and methods).
bool is_valid_http_token(std::string_view text);

// Whether a redirect to next_url is followed in a request that started at
// original_url: https always; http only when the request started with http to
// 127.0.0.1 and the redirect stays on 127.0.0.1 (local servers in tests).
bool redirect_allowed(std::string_view original_url, std::string_view next_url);

// A blocking HTTP client. It keeps its connections open for reuse (closed
// after 90 s idle) until it is destroyed. One thread at a time may use it;
// it may be moved to another thread between requests.
class HttpClient {
 public:
  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  ~HttpClient();

  // Sends the request and waits for the whole answer, following redirects.
  // A body whose Content-Length is known and within the request's limits is
  // given its room once, so a large one is never regrown or copied.
  // Statuses other than 2xx are answers, not errors; an answer whose body is
  // larger than the request allows or did not arrive whole is an error.
  // Proxies are taken from http_proxy/HTTP_PROXY (http), https_proxy/HTTPS_PROXY
  // (https), all_proxy/ALL_PROXY (either) and no_proxy/NO_PROXY, lower case first,
  // read on every request. The Authorization, Proxy-Authorization and Cookie
  // headers are dropped once a redirect leaves the first scheme, host and port.
  // A 303 turns any method but HEAD into a body-less GET, a 301 or 302 does
  // so for POST; 307 and 308 keep method and body.
  HttpResult send(const HttpRequest& request);
  HttpResult get(std::string url);

  std::uint64_t time_limit_seconds() const;

 private:
  struct State;
  explicit HttpClient(std::unique_ptr<State> state);
  friend Result<HttpClient> build_http_client(std::uint64_t seconds, const std::atomic<bool>* stop);

  std::unique_ptr<State> state_;
};

// A new client whose requests each fail with HttpErrorKind::timeout when the
// whole exchange, connecting, redirects and the complete body included, takes
// longer than the given seconds (0: every request times out at once). Fails
// when the HTTP library or its TLS support cannot be started.
// `stop`, when given, is every request's stop flag beside the request's
// own: the flag of the client's owner (the program's quit), so that a quit
// never waits for a time limit to run out. It must outlive the client.
Result<HttpClient> build_http_client(std::uint64_t seconds, const std::atomic<bool>* stop = nullptr);

}  // namespace brindlet
