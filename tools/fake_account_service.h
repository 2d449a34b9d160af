// A stand-in for the maker's sign-in service and its signed-in functions on
// 127.0.0.1, for tests.
//
// One server answers both halves at base():
// - "/oauth/authorize" checks the browser's eight pairs and sends the browser
//   back to the redirect address with a code (or an error) and the state;
// - "/oauth/token" exchanges a code once (redirect address, client and the
//   S256 verifier checked) and renews with a refresh token (optionally
//   rotating it); its id tokens are unsigned header.payload.signature texts
//   whose claims a test chooses;
// - "/oauth/userinfo" (GET or POST) answers for the access token;
// - "/oauth/token/revoke" forgets a refresh token;
// - "/api/query" and "/api/mutation" take the call envelope, check the
//   bearer (the id token issued last) and answer "support:ask",
//   "sync:status", "sync:pull", "sync:push" and, without a bearer,
//   "issues:report", keeping synced data per account and kind.
//
// Every answer carries a "Date" header of the chosen form. A test can force
// the next answers of an address path or of a function, and read back every
// request as it came (raw body and headers).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brindlet::fake_account {

// The client identifier the service expects unless told another.
inline constexpr const char* kClientId = "Brindlet0Client1";

struct LoggedRequest {
  std::string method;
  std::string path;                                          // without the query
  std::string target;                                        // path and query as sent
  std::vector<std::pair<std::string, std::string>> headers;  // as sent
  std::string body;                                          // raw
  int status = 0;                                            // of the answer given
  std::string function;                                      // the envelope's "path" for "/api/*", else empty

  // The first header of this name, ignoring case.
  std::optional<std::string> header(std::string_view name) const;
};

// An answer given instead of the usual one; the service's state is left as
// it was (no code taken, no data changed).
struct ForcedReply {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// Members of the id tokens issued from now on. A member that is nullopt is
// left out of the payload. `raw` writes a member as the JSON text given
// (e.g. {"aud", R"(["x","Brindlet0Client1"])"} or {"exp", "1.5"}), in place
// of the typed one.
struct IdClaims {
  std::optional<std::string> iss{};  // nullopt after set_claims leaves it out;
                                     // the service starts with its own base()
  std::optional<std::string> sub = "user-1";
  std::optional<std::string> aud{};  // the service starts with its client id
  // Seconds since 1970; 0 means this PC's clock + 3600 at issue.
  std::optional<std::uint64_t> exp = 0;
  bool nonce = true;  // the authorization's nonce, on the code exchange only
  std::optional<std::string> name = "Ada Lovelace";
  std::optional<std::string> email = "ada@example.com";
  std::map<std::string, std::string> raw{};
};

// A kind's synced data in an account.
struct Synced {
  std::uint64_t version = 0;
  std::string body;
  std::uint64_t changed = 0;  // milliseconds on the service's clock
};

// A question or issue report that the service accepted.
struct Received {
  std::string account;  // the subject; empty for an issue report
  std::string app;
  std::string text;
};

enum class DateForm {
  none,     // no Date header
  fixdate,  // "Sun, 06 Nov 1994 08:49:37 GMT"
  rfc850,   // "Sunday, 06-Nov-94 08:49:37 GMT"
  asctime,  // "Sun Nov  6 08:49:37 1994"
};

// The three forms of a time, in seconds since 1970 (UTC).
std::string http_date_text(DateForm form, std::int64_t seconds);

class FakeAccountService {
 public:
  explicit FakeAccountService(std::string client_id = kClientId);
  ~FakeAccountService();
  FakeAccountService(const FakeAccountService&) = delete;
  FakeAccountService& operator=(const FakeAccountService&) = delete;

  // "http://127.0.0.1:<port>", without a slash at the end: both the sign-in
  // base and the service base.
  std::string base() const;
  const std::string& client_id() const;

  // --- sign-in ---
  // The claims of the id tokens issued from now on.
  void set_claims(IdClaims claims);
  IdClaims claims() const;
  // "/oauth/authorize" answers with this error (e.g. "access_denied")
  // instead of a code; empty: codes again.
  void set_authorize_error(std::string error);
  // Renewals hand out a new refresh token and forget the old one.
  void set_rotation(bool rotate);
  // Renewals answer 400 {"error":"invalid_grant"} while set.
  void set_refuse_refresh(bool refuse);
  // The userinfo answer's body; by default {"sub","name","email"} of the claims.
  void set_userinfo(std::string body);
  // Makes a refresh token known, as if a sign-in had handed it out.
  void add_refresh_token(std::string token);
  bool refresh_token_known(std::string_view token) const;
  // Issues an id token with the current claims and makes it the one the
  // functions accept, as a renewal would.
  std::string issue_id_token();
  // The functions accept no bearer until the next renewal.
  void forget_id_token();
  // The codes handed out, the refresh tokens revoked.
  std::vector<std::string> codes() const;
  std::vector<std::string> revoked() const;

  // --- the functions ---
  void set_synced(const std::string& account, const std::string& kind, Synced data);
  std::optional<Synced> synced(const std::string& account, const std::string& kind) const;
  // Questions (or reports) longer than this many bytes are "too_big".
  void set_text_limit(std::size_t bytes);
  // Questions of an account beyond this many are "too_many" (5 by default);
  // likewise issue reports beyond their own limit (100 by default).
  void set_question_limit(std::size_t count);
  void set_report_limit(std::size_t count);
  std::vector<Received> questions() const;
  std::vector<Received> reports() const;

  // --- every answer ---
  // The Date header: this PC's clock plus the offset, in the form.
  void set_date(DateForm form, std::int64_t offset_seconds = 0);
  // The Date header naming this time, in the form.
  void set_date_at(DateForm form, std::int64_t seconds_since_1970);
  // The Date header exactly as given.
  void set_date_text(std::string text);
  // The next answers, one per request, to an address path ("/api/mutation",
  // "/oauth/token") or to a function ("support:ask"); a function's come first.
  void force(const std::string& path_or_function, std::vector<ForcedReply> replies);

  std::vector<LoggedRequest> requests() const;
  // Those of one address path or one function.
  std::vector<LoggedRequest> requests(std::string_view path_or_function) const;
  void clear_requests();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace brindlet::fake_account
