#include "net/http_client.h"
#include "base/ascii_text.h"
#include "shell/version.h"

#include <curl/curl.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <optional>

namespace brindlet {

namespace {

using Clock = std::chrono::steady_clock;
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Longest time limit taken as given; longer ones are cut to it so that the
// deadline cannot overflow.
constexpr std::uint64_t kLongestLimitSeconds = 10ull * 365 * 24 * 3600;

constexpr long kIdleConnectionSeconds = 90;

bool has_header(const HeaderList& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return equals_ascii_nocase(h.first, name); });
}

void erase_headers(HeaderList& headers, std::initializer_list<std::string_view> names) {
  std::erase_if(headers, [&](const auto& h) {
    return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return equals_ascii_nocase(h.first, n); });
  });
}

struct UrlParts {
  std::string scheme;  // lower case
  std::string host;
  std::string port;  // the scheme's default when the URL names none
};

std::string url_part(CURLU* url, CURLUPart part, unsigned flags) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) return {};
  std::string out(text);
  curl_free(text);
  return out;
}

// The parts of an absolute http or https URL; nullopt for anything else.
std::optional<UrlParts> parse_url(std::string_view text) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
  if (!url) return std::nullopt;
  const std::string copy(text);
  if (curl_url_set(url.get(), CURLUPART_URL, copy.c_str(), 0) != CURLUE_OK) return std::nullopt;
  UrlParts parts{ascii_lowered(url_part(url.get(), CURLUPART_SCHEME, 0)),
                 ascii_lowered(url_part(url.get(), CURLUPART_HOST, 0)),
                 url_part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT)};
  if (parts.scheme != "http" && parts.scheme != "https") return std::nullopt;
  if (parts.host.empty()) return std::nullopt;
  return parts;
}

bool same_origin(const UrlParts& a, const UrlParts& b) {
  return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

// The first non-empty value among the environment variables.
std::string env_value(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

// The proxy for a scheme; empty for none. The upper-case HTTP_PROXY is
// honoured too (libcurl's own lookup skips it).
std::string proxy_for(std::string_view scheme) {
  if (scheme == "https") return env_value({"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"});
  return env_value({"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"});
}

bool is_redirect_status(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

HttpErrorKind kind_of(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return HttpErrorKind::timeout;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
      return HttpErrorKind::connect;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_USE_SSL_FAILED:
      return HttpErrorKind::tls;
    case CURLE_TOO_MANY_REDIRECTS:
      return HttpErrorKind::too_many_redirects;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return HttpErrorKind::invalid_request;
    case CURLE_PARTIAL_FILE:
      return HttpErrorKind::incomplete;
    default:
      return HttpErrorKind::other;
  }
}

// "32 MiB", "8 KiB" or "1000 bytes".
std::string byte_text(std::uint64_t bytes) {
  constexpr std::uint64_t kib = 1024;
  constexpr std::uint64_t mib = kib * kib;
  if (bytes >= mib && bytes % mib == 0) return std::to_string(bytes / mib) + " MiB";
  if (bytes >= kib && bytes % kib == 0) return std::to_string(bytes / kib) + " KiB";
  return std::to_string(bytes) + " bytes";
}

// A gzip or zlib stream unpacked as it arrives. Further gzip members after
// the first are unpacked too, as gzip allows.
class Unpacker {
 public:
  enum class Step { going, stopped, damaged };

  Unpacker() { ready_ = inflateInit2(&stream_, 15 + 32) == Z_OK; }  // +32: either header
  Unpacker(const Unpacker&) = delete;
  Unpacker& operator=(const Unpacker&) = delete;
  ~Unpacker() {
    if (ready_) inflateEnd(&stream_);
  }

  bool ready() const { return ready_; }
  // Whether the data so far ends where a stream ends.
  bool ended() const { return ended_; }

  // Unpacks the data, handing each unpacked piece to take, which returns
  // false to stop.
  template <class Take>
  Step unpack(std::string_view data, Take&& take) {
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream_.avail_in = static_cast<uInt>(data.size());
    for (;;) {
      if (ended_ && stream_.avail_in > 0) {
        if (inflateReset(&stream_) != Z_OK) return Step::damaged;
        ended_ = false;
      }
      stream_.next_out = reinterpret_cast<Bytef*>(out_.data());
      stream_.avail_out = static_cast<uInt>(out_.size());
      const int code = inflate(&stream_, Z_NO_FLUSH);
      if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR) return Step::damaged;
      const size_t made = out_.size() - stream_.avail_out;
      if (made > 0 && !take(std::string_view(out_.data(), made))) return Step::stopped;
      if (code == Z_STREAM_END) {
        ended_ = true;
        if (stream_.avail_in == 0) return Step::going;
      } else if (code == Z_BUF_ERROR || (stream_.avail_in == 0 && stream_.avail_out > 0)) {
        return Step::going;  // all input taken and all output out
      }
    }
  }

 private:
  z_stream stream_{};
  bool ready_ = false;
  bool ended_ = false;
  std::string out_ = std::string(64 * 1024, '\0');
};

// What a request allows its answers' bodies, and who watches them arrive.
struct BodyLimits {
  std::uint64_t received = 0;
  std::uint64_t unpacked = 0;
  bool keep_first = false;
  Clock::time_point deadline;
  std::uint64_t seconds = 0;
  const std::function<bool(const HttpChunk&)>* on_chunk = nullptr;
  const std::atomic<bool>* stop = nullptr;         // the request's own
  const std::atomic<bool>* client_stop = nullptr;  // the one of the client's owner

  bool watched() const { return stop != nullptr || client_stop != nullptr; }
  bool stop_raised() const {
    return (stop != nullptr && stop->load()) || (client_stop != nullptr && client_stop->load());
  }
};

HttpError stopped_by_caller() { return {HttpErrorKind::stopped, "the transfer was stopped"}; }

// Whether the status line of an answer is a redirect's, which send() follows
// instead of taking its body.
bool names_redirect(long status, const HeaderList& headers) {
  return is_redirect_status(status) && std::any_of(headers.begin(), headers.end(), [](const auto& h) {
           return h.first == "location" && !h.second.empty();
         });
}

// The Content-Length that frames a body: none for answers that carry no
// body or are sent in chunks, nor when the values disagree or are no byte
// count.
std::optional<std::uint64_t> framing_length(std::string_view method, long status, const HeaderList& headers) {
  if (method == "HEAD" || status < 200 || status == 204 || status == 304 || has_header(headers, "transfer-encoding")) {
    return std::nullopt;
  }
  std::optional<std::uint64_t> length;
  for (const auto& [name, value] : headers) {
    if (name != "content-length") continue;
    const auto parsed = parse_plus_digits(value);
    if (!parsed || (length && *length != *parsed)) return std::nullopt;
    length = parsed;
  }
  return length;
}

HttpError timed_out(std::uint64_t seconds) {
  return {HttpErrorKind::timeout, "no answer within " + std::to_string(seconds) + " s"};
}

// What one exchange (one hop of a redirect chain) brought back. The body is
// taken in as it arrives, unpacked when the client asked for a packed
// answer, and the transfer is stopped past the limits or the deadline.
struct HopAnswer {
  HopAnswer(const BodyLimits& limits, bool unpack, std::string_view method)
      : limits(limits), unpack(unpack), method(method) {}

  HeaderList headers;
  long status = 0;  // from the last status line

  std::string body;
  const BodyLimits& limits;
  bool unpack = false;
  std::string_view method;
  std::uint64_t received = 0;           // body bytes as they came, before unpacking
  bool watched = false;                 // the final answer's body, shown to on_chunk
  std::optional<std::uint64_t> length;  // its framing Content-Length
  bool started = false;
  std::optional<Unpacker> unpacker;
  bool kept = false;                 // stopped at a limit, keeping the body so far
  std::optional<HttpError> stopped;  // why the transfer was stopped otherwise

  // False stops the transfer.
  bool take(std::string_view data) {
    if (!started && !start()) return false;
    const bool over = data.size() > limits.received - received;
    if (over) data = data.substr(0, limits.received - received);
    received += data.size();
    if (unpacker) {
      switch (unpacker->unpack(data, [this](std::string_view piece) { return add(piece); })) {
        case Unpacker::Step::going:
          break;
        case Unpacker::Step::stopped:
          return false;
        case Unpacker::Step::damaged:
          stopped = HttpError{HttpErrorKind::other, "the answer's packed body is damaged"};
          return false;
      }
    } else if (!add(data)) {
      return false;
    }
    if (over) return too_large(limits.received, " as received");
    if (watched && !(*limits.on_chunk)(HttpChunk{status, data.size(), length})) {
      stopped = stopped_by_caller();
      return false;
    }
    if (limits.stop_raised()) {
      stopped = stopped_by_caller();
      return false;
    }
    // Unpacking happens here rather than in libcurl, so its time is checked here.
    if (Clock::now() >= limits.deadline) {
      stopped = timed_out(limits.seconds);
      return false;
    }
    return true;
  }

 private:
  // Reads how the body is framed and packed, from the headers of the
  // answer it belongs to, once its first bytes arrive.
  bool start() {
    started = true;
    length = framing_length(method, status, headers);
    watched = limits.on_chunk != nullptr && *limits.on_chunk && !names_redirect(status, headers);
    if (!choose_unpacker()) return false;
    // A body announced past the limit fails at once, rather than after the
    // limit's worth of it has come in.
    if (length && *length > limits.received && !limits.keep_first && !names_redirect(status, headers)) {
      return too_large(limits.received, " as announced");
    }
    // A body of known length is given its room once: a large download is
    // then held once instead of regrown and copied as it arrives. A packed
    // one unpacks to a size nobody announced.
    if (length && !unpacker && *length <= limits.received && *length <= limits.unpacked) {
      body.reserve(static_cast<size_t>(*length));
    }
    return true;
  }

  // Picks how the body is unpacked.
  bool choose_unpacker() {
    if (!unpack) return true;
    std::string codings;
    int count = 0;
    for (const auto& [name, value] : headers) {
      if (name != "content-encoding") continue;
      std::string_view rest = value;
      while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string coding = ascii_lowered(trim_ascii(rest.substr(0, comma), " \t"));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        if (coding.empty() || coding == "identity") continue;
        codings += (count++ > 0 ? ", " : "") + coding;
      }
    }
    if (count == 0) return true;
    if (count == 1 && (codings == "gzip" || codings == "x-gzip" || codings == "deflate")) {
      unpacker.emplace();
      if (unpacker->ready()) return true;
      stopped = HttpError{HttpErrorKind::other, "out of memory"};
      return false;
    }
    stopped =
        HttpError{HttpErrorKind::other, "the answer is packed as \"" + codings + "\", which the client cannot unpack"};
    return false;
  }

  bool add(std::string_view piece) {
    const std::uint64_t room = limits.unpacked - body.size();
    if (piece.size() <= room) {
      body.append(piece);
      return true;
    }
    body.append(piece.substr(0, room));
    return too_large(limits.unpacked, unpacker ? " once unpacked" : "");
  }

  bool too_large(std::uint64_t limit, std::string_view how) {
    if (limits.keep_first) {
      kept = true;
    } else {
      stopped =
          HttpError{HttpErrorKind::too_large, "the answer was larger than " + byte_text(limit) + std::string(how)};
    }
    return false;
  }
};

// libcurl takes a body as whole when the connection closes after a
// Content-Length too large to read, and knows nothing of a packed stream
// that stops short; both are cut answers.
std::optional<HttpError> cut_body(const std::string& method, long status, const HopAnswer& answer) {
  if (answer.unpacker && !answer.unpacker->ended()) {
    return HttpError{HttpErrorKind::incomplete, "the answer's packed body ended early"};
  }
  // These answers have no body whatever their Content-Length says, and a
  // chunked one's length is not its Content-Length.
  if (method == "HEAD" || status < 200 || status == 204 || status == 304 ||
      has_header(answer.headers, "transfer-encoding")) {
    return std::nullopt;
  }
  for (const auto& [name, value] : answer.headers) {
    if (name != "content-length") continue;
    const auto length = parse_plus_digits(value);
    if (!length) {
      return HttpError{HttpErrorKind::incomplete,
                       "the answer's Content-Length is no byte count the client can take: " + value.substr(0, 40)};
    }
    if (*length != answer.received) {
      return HttpError{HttpErrorKind::incomplete, "the answer's Content-Length is " + std::to_string(*length) +
                                                      " bytes, but " + std::to_string(answer.received) + " arrived"};
    }
  }
  return std::nullopt;
}

// Collects the headers of the last response block: a status line starts a
// new block, so interim (1xx) answers leave nothing behind.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  const size_t length = size * count;
  try {
    auto* answer = static_cast<HopAnswer*>(user);
    std::string_view line(data, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
      answer->headers.clear();
      // "HTTP/1.1 200 OK": the three digits after the first space.
      const size_t space = line.find(' ');
      answer->status = 0;
      if (space != std::string_view::npos && line.size() >= space + 4) {
        for (char c : line.substr(space + 1, 3)) {
          if (c < '0' || c > '9') {
            answer->status = 0;
            break;
          }
          answer->status = answer->status * 10 + (c - '0');
        }
      }
    } else if (line.empty()) {
      // End of a header block.
    } else if (line.front() == ' ' || line.front() == '\t') {
      // Continuation of the previous header's value.
      if (!answer->headers.empty()) {
        std::string& value = answer->headers.back().second;
        if (!value.empty()) value += ' ';
        value += trim_ascii(line, " \t");
      }
    } else if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
      answer->headers.emplace_back(ascii_lowered(trim_ascii(line.substr(0, colon), " \t")),
                                   std::string(trim_ascii(line.substr(colon + 1), " \t")));
    }
    return length;
  } catch (...) {
    return 0;  // aborts the transfer
  }
}

// libcurl calls this about once a second even while nothing arrives; a set
// stop flag ends the transfer there.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* answer = static_cast<HopAnswer*>(user);
  if (answer->limits.stop_raised()) {
    answer->stopped = stopped_by_caller();
    return 1;
  }
  return 0;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  const size_t length = size * count;
  try {
    return static_cast<HopAnswer*>(user)->take(std::string_view(data, length)) ? length : 0;
  } catch (...) {
    return 0;
  }
}

// One exchange of a request; redirects change it from hop to hop.
struct Hop {
  std::string method;
  std::string url;
  UrlParts parts;
  HeaderList headers;
  std::string body;
  bool send_body = false;
};

void drop_body(Hop& hop) {
  hop.send_body = false;
  hop.body.clear();
  erase_headers(hop.headers, {"content-type", "content-length", "content-encoding"});
}

}  // namespace

std::string_view http_error_kind_name(HttpErrorKind kind) {
  switch (kind) {
    case HttpErrorKind::timeout:
      return "timeout";
    case HttpErrorKind::connect:
      return "connect";
    case HttpErrorKind::tls:
      return "tls";
    case HttpErrorKind::too_many_redirects:
      return "too_many_redirects";
    case HttpErrorKind::redirect_refused:
      return "redirect_refused";
    case HttpErrorKind::invalid_request:
      return "invalid_request";
    case HttpErrorKind::too_large:
      return "too_large";
    case HttpErrorKind::incomplete:
      return "incomplete";
    case HttpErrorKind::stopped:
      return "stopped";
    case HttpErrorKind::other:
      return "other";
  }
  return "other";
}

std::string HttpResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (equals_ascii_nocase(key, name)) return value;
  }
  return {};
}

Result<HttpResponse> HttpResult::into_result() && {
  if (ok()) return std::move(std::get<0>(v_));
  return fail(std::move(std::get<1>(v_).text));
}

std::string_view user_agent() { return kUserAgent; }

bool is_valid_header_value(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u == '\t' || (u >= 0x20 && u <= 0x7e);
  });
}

bool is_valid_http_token(std::string_view text) {
  constexpr std::string_view specials = "!#$%&'*+-.^_`|~";
  return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           specials.find(c) != std::string_view::npos;
  });
}

bool redirect_allowed(std::string_view original_url, std::string_view next_url) {
  const auto next = parse_url(next_url);
  if (!next) return false;
  if (next->scheme == "https") return true;
  const auto original = parse_url(original_url);
  return original && original->scheme == "http" && original->host == "127.0.0.1" && next->host == "127.0.0.1";
}

struct HttpClient::State {
  CURL* curl = nullptr;
  std::uint64_t seconds = 0;
  const std::atomic<bool>* stop = nullptr;
  char error_text[CURL_ERROR_SIZE] = {};

  ~State() {
    if (curl != nullptr) curl_easy_cleanup(curl);
  }

  HttpError curl_error(CURLcode code) const {
    return {kind_of(code), error_text[0] != '\0' ? std::string(error_text) : std::string(curl_easy_strerror(code))};
  }

  // Runs one exchange. On success the status and the redirect target (empty
  // when the answer names none) are filled in.
  std::optional<HttpError> exchange(const Hop& hop, long timeout_ms, HopAnswer& answer, long& status,
                                    std::string& redirect_url);
};

std::optional<HttpError> HttpClient::State::exchange(const Hop& hop, long timeout_ms, HopAnswer& answer, long& status,
                                                     std::string& redirect_url) {
  // Connections, TLS sessions and the DNS cache survive the reset.
  curl_easy_reset(curl);
  error_text[0] = '\0';

  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> list(nullptr, &curl_slist_free_all);
  auto add = [&](const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr) return false;
    (void)list.release();
    list.reset(grown);
    return true;
  };
  bool listed = true;
  for (const auto& [name, value] : hop.headers) {
    // "Name:" would remove the header; "Name;" sends it empty.
    listed = listed && add(value.empty() ? name + ";" : name + ": " + value);
  }
  if (!has_header(hop.headers, "accept")) listed = listed && add("Accept: */*");
  if (answer.unpack) listed = listed && add("Accept-Encoding: gzip");
  if (!has_header(hop.headers, "expect")) listed = listed && add("Expect:");
  if (hop.send_body && !has_header(hop.headers, "content-type")) {
    listed = listed && add("Content-Type:");  // no form type made up by libcurl
  }
  if (!listed) return HttpError{HttpErrorKind::other, "out of memory"};

  const std::string proxy = proxy_for(hop.parts.scheme);
  const std::string no_proxy = env_value({"no_proxy", "NO_PROXY"});
  const std::string agent(user_agent());

  CURLcode failed = CURLE_OK;
  auto set = [&](CURLoption option, auto value) {
    const CURLcode code = curl_easy_setopt(curl, option, value);
    if (failed == CURLE_OK) failed = code;
  };
  set(CURLOPT_ERRORBUFFER, error_text);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_URL, hop.url.c_str());
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_FOLLOWLOCATION, 0L);  // redirects are followed by send()
  set(CURLOPT_USERAGENT, agent.c_str());
  set(CURLOPT_HTTPHEADER, list.get());
  // The client unpacks answers itself, to bound and check what comes out.
  set(CURLOPT_HTTP_CONTENT_DECODING, 0L);
  set(CURLOPT_TIMEOUT_MS, timeout_ms);
  set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  set(CURLOPT_PROXY_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  set(CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
  set(CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
  set(CURLOPT_TCP_KEEPALIVE, 1L);
  set(CURLOPT_MAXAGE_CONN, kIdleConnectionSeconds);
  // Set even when empty: an empty proxy turns off libcurl's own lookup.
  set(CURLOPT_PROXY, proxy.c_str());
  set(CURLOPT_NOPROXY, no_proxy.c_str());
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  set(CURLOPT_HEADERFUNCTION, on_header);
  set(CURLOPT_HEADERDATA, static_cast<void*>(&answer));
  set(CURLOPT_WRITEFUNCTION, on_body);
  set(CURLOPT_WRITEDATA, static_cast<void*>(&answer));
  if (answer.limits.watched()) {
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, on_progress);
    set(CURLOPT_XFERINFODATA, static_cast<void*>(&answer));
  }
  if (hop.method == "HEAD") {
    set(CURLOPT_NOBODY, 1L);
  } else {
    if (hop.send_body) {
      set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(hop.body.size()));
      set(CURLOPT_POSTFIELDS, hop.body.data());
    }
    const bool plain_get = hop.method == "GET" && !hop.send_body;
    const bool plain_post = hop.method == "POST" && hop.send_body;
    if (!plain_get && !plain_post) set(CURLOPT_CUSTOMREQUEST, hop.method.c_str());
  }
  if (failed != CURLE_OK) {
    return HttpError{HttpErrorKind::other, std::string("could not set up the request: ") + curl_easy_strerror(failed)};
  }

  const CURLcode code = curl_easy_perform(curl);
  if (answer.stopped) return std::move(*answer.stopped);
  if (code != CURLE_OK && !answer.kept) return curl_error(code);

  status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  char* target = nullptr;
  redirect_url.clear();
  if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &target) == CURLE_OK && target != nullptr) {
    redirect_url = target;
  }
  if (answer.kept) return std::nullopt;
  return cut_body(hop.method, status, answer);
}

HttpClient::HttpClient(std::unique_ptr<State> state) : state_(std::move(state)) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

std::uint64_t HttpClient::time_limit_seconds() const { return state_ ? state_->seconds : 0; }

HttpResult HttpClient::get(std::string url) {
  HttpRequest request;
  request.url = std::move(url);
  return send(request);
}

HttpResult HttpClient::send(const HttpRequest& request) {
  if (!state_) return HttpError{HttpErrorKind::other, "the HTTP client was moved away"};
  const auto limit = std::chrono::seconds(std::min(state_->seconds, kLongestLimitSeconds));
  const BodyLimits limits{request.max_received_bytes,
                          request.max_body_bytes,
                          request.keep_first,
                          Clock::now() + limit,
                          state_->seconds,
                          request.on_chunk ? &request.on_chunk : nullptr,
                          request.stop,
                          state_->stop};
  const Clock::time_point deadline = limits.deadline;

  if (!is_valid_http_token(request.method)) {
    return HttpError{HttpErrorKind::invalid_request, "invalid request method"};
  }
  const auto first = parse_url(request.url);
  if (!first) return HttpError{HttpErrorKind::invalid_request, "not an http or https address"};
  for (const auto& [name, value] : request.headers) {
    if (!is_valid_http_token(name) || !is_valid_header_value(value)) {
      return HttpError{HttpErrorKind::invalid_request, "invalid request header"};
    }
    if (equals_ascii_nocase(name, "user-agent")) {
      return HttpError{HttpErrorKind::invalid_request, "the user agent is the client's own"};
    }
  }
  // A caller that names its own encodings gets the body as it was sent.
  const bool unpack = !has_header(request.headers, "accept-encoding");

  Hop hop{request.method,
          request.url,
          *first,
          request.headers,
          request.body,
          !request.body.empty() || request.method == "POST" || request.method == "PUT" || request.method == "PATCH"};
  for (int redirects = 0;; ++redirects) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return timed_out(state_->seconds);
    if (limits.stop_raised()) return stopped_by_caller();
    HopAnswer answer(limits, unpack, hop.method);
    long status = 0;
    std::string next_url;
    if (auto error = state_->exchange(hop, static_cast<long>(left.count()), answer, status, next_url)) {
      return std::move(*error);
    }

    if (!is_redirect_status(status) || next_url.empty()) {
      if (unpack && has_header(answer.headers, "content-encoding")) {
        erase_headers(answer.headers, {"content-encoding", "content-length"});
      }
      return HttpResponse{status, std::move(hop.url), std::move(answer.headers), std::move(answer.body)};
    }

    if (redirects == kMaxHttpRedirects) {
      return HttpError{HttpErrorKind::too_many_redirects,
                       "more than " + std::to_string(kMaxHttpRedirects) + " redirects"};
    }
    auto next = parse_url(next_url);
    if (!next || !redirect_allowed(request.url, next_url)) {
      return HttpError{HttpErrorKind::redirect_refused, "refused a redirect to a non-https address"};
    }
    if (!same_origin(*first, *next)) {
      erase_headers(hop.headers, {"authorization", "proxy-authorization", "cookie"});
    }
    if ((status == 303 && hop.method != "HEAD") || ((status == 301 || status == 302) && hop.method == "POST")) {
      hop.method = "GET";
      drop_body(hop);
    }
    hop.url = std::move(next_url);
    hop.parts = std::move(*next);
  }
}

Result<HttpClient> build_http_client(std::uint64_t seconds, const std::atomic<bool>* stop) {
  static const CURLcode started = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (started != CURLE_OK) {
    return fail(std::string("could not start the HTTP library: ") + curl_easy_strerror(started));
  }
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  if (info == nullptr || (info->features & CURL_VERSION_SSL) == 0) {
    return fail("the HTTP library has no TLS support");
  }
  if (!is_valid_header_value(user_agent())) return fail("the user agent is not a valid header value");

  auto state = std::make_unique<HttpClient::State>();
  state->curl = curl_easy_init();
  if (state->curl == nullptr) return fail("could not start the HTTP client");
  state->seconds = seconds;
  state->stop = stop;
  return HttpClient(std::move(state));
}

}  // namespace brindlet
