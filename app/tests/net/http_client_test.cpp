/*
 * Runs the HTTP client against servers on loopback addresses and checks both ends: the result the
 * client returns and the request the server recorded. Handlers run on server threads and put what
 * they see into a locked recorder, which the test reads once the client has returned. Fixtures
 * build on each other, and a derived one adds its routes before the base starts the shared server.
 * Raw servers stand in where the exact bytes matter. Proxy variables are cleared for the whole
 * run, and the proxy tests set them again for one case at a time.
 */
#include "net/http_client.h"
#include "shell/version.h"
#include "support/raw_http_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace brindlet {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::RawHttpServer;

// Both spellings are listed because environment names are case-sensitive, and a variable left in
// either one could still send a request through a proxy.
constexpr const char* kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                           "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

// Sets environment variables for its lifetime, then puts the old values back.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  // A copy would put the old values back a second time, perhaps after someone else had changed the
  // variables again.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    // Newest first, so that a name set twice ends at its first value: setting A to 1 and then 2
    // saves the original and then 1, and undoing applies 1 and then the original.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) apply(it->first, it->second);
  }

  // An empty optional removes the variable, which differs from setting it to an empty string. The
  // old value is saved before the change, and a variable that was absent is saved as absent, so it
  // is removed again at the end.
  void set(const std::string& name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name.c_str());
    // Copies the text at once, because the pointer from getenv may no longer hold after the setenv
    // or unsetenv that follows.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    apply(name, value);
  }

 private:
  static void apply(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }

  // Kept in the order of the set() calls, one entry for each call, with repeated names kept as
  // separate entries; the destructor relies on this order.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A proxy set in the surroundings must not carry these requests off 127.0.0.1.
class NoProxyEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    env_.emplace();
    for (const char* name : kProxyVariables) env_->set(name, std::nullopt);
  }
  void TearDown() override { env_.reset(); }

 private:
  // Optional so that the variables are cleared when the run starts and restored in TearDown, not
  // whenever the environment object happens to be built or destroyed.
  std::optional<ScopedEnv> env_;
};

// Registered during static initialisation, before RUN_ALL_TESTS can start. GoogleTest takes
// ownership of the object and deletes it, so nothing here may do so.
[[maybe_unused]] ::testing::Environment* const kNoProxyEnvironment =
    ::testing::AddGlobalTestEnvironment(new NoProxyEnvironment);

// Lets handlers stall; opening it ends every stall at once.
class Gate {
 public:
  // Returns when the gate opens or the duration has passed, whichever comes first, and does not
  // tell which. The predicate sees to it that a gate already open causes no wait and that a
  // spurious wakeup does not end one early.
  void wait_for(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, duration, [&] { return open_; });
  }
  void open() {
    {
      // The flag changes under the mutex, so a waiter between its check and its sleep cannot miss
      // the change. The inner scope releases the lock before the notification, so woken threads
      // need not wait for it.
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  // Goes from false to true once and is not set back, so a handler that arrives after the opening
  // does not stall either.
  bool open_ = false;
};

// A request as a server received it.
struct Seen {
  std::string method;
  std::string target;
  httplib::Headers headers;  // names compared without case
  std::string body;
  // The client's own port on the connection. Two requests with the same value came over one
  // connection, which is how reuse is checked.
  int remote_port = -1;

  // Gives the empty string both for a missing header and for one sent without a value; count()
  // tells the two apart. With a repeated header it gives one of the values.
  std::string header(const std::string& name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
  size_t count(const std::string& name) const { return headers.count(name); }
};

// Collects requests in order of arrival. Handlers add from server threads while the test reads
// from its own, so each access to the list goes through the mutex.
class Recorder {
 public:
  void add(const httplib::Request& request) {
    std::lock_guard lock(mutex_);
    seen_.push_back({request.method, request.target, request.headers, request.body, request.remote_port});
  }
  // Hands out a copy made under the lock, so the caller can walk through it while handlers go on
  // adding.
  std::vector<Seen> all() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  size_t size() const { return all().size(); }
  // Works on one copy, so the check for empty and the access to the last entry see the same list.
  // With nothing recorded it gives a blank request, and the comparisons that follow then fail
  // instead of reading past the end.
  Seen last() const {
    auto seen = all();
    return seen.empty() ? Seen{} : seen.back();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Seen> seen_;
};

// A cpp-httplib server on an ephemeral port of a loopback address.
class LocalServer {
 public:
  // The server can be passed in so that a TLS server runs through the same start and stop steps as
  // a plain one. Nothing is bound yet, which leaves time to add routes.
  explicit LocalServer(std::string host = "127.0.0.1",
                       std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>())
      : host_(std::move(host)), server_(std::move(server)) {
    // Lets the server give up an idle kept connection after a second, which keeps shutdown short.
    // Requests sent right after one another still share their connection.
    server_->set_keep_alive_timeout(1);
  }
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;
  // The listening thread uses the server object, so it is told to stop and then joined before the
  // members go away. The thread is not joinable when start() was not called or could not bind.
  ~LocalServer() {
    server_->stop();
    if (thread_.joinable()) thread_.join();
  }

  // Routes are to be added before start(), since the server thread looks them up without a lock of
  // this class.
  httplib::Server& routes() { return *server_; }

  // The fatal assertions leave this method only, not the test that called it. Callers therefore
  // wrap the call in ASSERT_NO_FATAL_FAILURE, or the test would go on with a server that has no
  // port.
  void start() {
    // Binding happens on the calling thread, so the port is known before the server thread exists
    // and addresses can be built as soon as start() returns.
    port_ = server_->bind_to_any_port(host_.c_str());
    ASSERT_GT(port_, 0) << "cannot listen on " << host_;
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Waits for the server loop to report that it runs, so the first request and a quick stop()
    // both meet a live server. The deadline keeps a server that does not come up from hanging the
    // run.
    const auto give_up = Clock::now() + 5s;
    while (!server_->is_running() && Clock::now() < give_up) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(server_->is_running());
  }

  int port() const { return port_; }
  // The scheme is only text in front of the address and does not change how the server speaks.
  // Tests use this to ask a plain server for https or to build an address with a scheme the client
  // refuses.
  std::string origin(std::string_view scheme = "http") const {
    return std::string(scheme) + "://" + host_ + ":" + std::to_string(port_);
  }
  std::string url(std::string_view path) const { return origin() + std::string(path); }

 private:
  std::string host_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  // Stays -1 until start() has bound a port, so an address built earlier is visibly wrong.
  int port_ = -1;
};

// Records every request to /echo and answers "echo".
void add_echo(httplib::Server& server, Recorder& recorder) {
  // Holds the recorder by reference, so the recorder must outlive the server. Declaring it before
  // the server does that, since locals and members are destroyed in reverse order.
  const auto echo = [&recorder](const httplib::Request& request, httplib::Response& response) {
    recorder.add(request);
    response.set_content("echo", "application/octet-stream");
  };
  server.Get("/echo", echo);
  server.Post("/echo", echo);
  server.Put("/echo", echo);
  server.Patch("/echo", echo);
  server.Delete("/echo", echo);
}

// Keeps letters, digits and the four marks a URL never needs to escape, and writes each other byte
// as a percent sign and two hex digits. A slash is byte 47, which is 2 times 16 plus 15, and so
// becomes %2F.
std::string percent_encode(std::string_view text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // Plain char may be signed. Without the cast a byte above 127 would be negative, which isalnum
    // does not accept and which would give a wrong index into the digits.
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += digits[u >> 4];
      out += digits[u & 15];
    }
  }
  return out;
}

// Packs the text into one complete gzip member. An empty text still gives a valid member, of a
// header, an empty block and a trailer.
std::string gzip(std::string_view text) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // Sized from deflateBound with some bytes to spare, so the single deflate call below can finish
  // the stream. A smaller buffer would make it return before Z_STREAM_END.
  std::string out(deflateBound(&stream, text.size()) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  // Cuts the buffer to the bytes really written. This comes before deflateEnd, while the stream's
  // counters still belong to this packing.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string lower_copy(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A port on 127.0.0.1 where nothing listens.
int closed_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = -1;
  // The address asks for port 0, so the system picks a free one, and getsockname reads back which.
  // On failure the port stays -1.
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  // The socket was bound but never put into listening, and closing it releases the port, so a
  // later connection attempt there is refused.
  if (fd >= 0) ::close(fd);
  return port;
}

HttpClient make_client(std::uint64_t seconds) {
  auto built = build_http_client(seconds);
  // A non-fatal check, because the fatal kind needs a function returning void. The next line stops
  // the test by throwing.
  EXPECT_TRUE(built.ok()) << built.error();
  return std::move(built).value();  // throws, failing the test, when not built
}

// Text for failure messages: the status when there is an answer, otherwise the kind of error and
// its message. It lets a failed expectation show what the client did instead.
std::string describe(const HttpResult& result) {
  if (result.ok()) return "answer " + std::to_string(result->status);
  return std::string(http_error_kind_name(result.error_kind())) + ": " + result.error();
}

// ---------------------------------------------------------------------------

TEST(HttpHeaderText, ValuesAreVisibleAsciiSpacesAndTabs) {
  // The NUL case gives its length of 8 explicitly. Built from the literal alone, the string would
  // end after "nul" and be a valid value. The last case is rejected for its two UTF-8 bytes above
  // the ASCII range.
  const struct {
    std::string value;
    bool valid;
  } cases[] = {
      {"", true},           {"Brindlet/1.0 (+https://example.org)", true},
      {"a\tb ~!", true},    {"one\r\nX-Injected: 1", false},
      {"new\nline", false}, {std::string("nul\0byte", 8), false},
      {"del\x7f", false},   {"caf\xc3\xa9", false},
  };
  for (const auto& c : cases) {
    // PrintToString escapes control characters, so a failing case can be read in the log.
    EXPECT_EQ(is_valid_header_value(c.value), c.valid) << ::testing::PrintToString(c.value);
  }
}

TEST(HttpHeaderText, TokensAreNonEmptyWithoutSeparators) {
  // Marks such as ! and # belong to a token, while spaces, tabs, colons, parentheses and bytes
  // beyond ASCII do not. An empty text is no token either.
  const struct {
    std::string text;
    bool valid;
  } cases[] = {
      {"Content-Type", true}, {"x_custom.1~!#$%&'*+^`|", true},
      {"PATCH", true},        {"", false},
      {"Bad Name", false},    {"Name:", false},
      {"a\tb", false},        {"\xc3\x9c", false},
      {"(x)", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_http_token(c.text), c.valid) << ::testing::PrintToString(c.text);
  }
}

TEST(UserAgentText, NamesTheVersionAndTheMakersSite) {
  const std::string agent(user_agent());
  // The pattern checks the form, and the comparison after it ties the text to the version and site
  // constants, so malformed constants cannot pass by merely agreeing with themselves.
  EXPECT_TRUE(std::regex_match(agent, std::regex(R"(Brindlet/\d+\.\d+\.\d+ \(\+https://[a-z0-9.-]+\))"))) << agent;
  EXPECT_EQ(agent, "Brindlet/" + std::string(kAppVersion) + " (+" + std::string(kMakerUrl) + ")");
  EXPECT_TRUE(is_valid_header_value(agent));
}

TEST(RedirectPolicy, HttpsAlwaysHttpOnlyWithinLocalTests) {
  const struct {
    const char* original;
    const char* next;
    bool allowed;
  } cases[] = {
      {"https://a.example/", "https://b.example/x", true},
      {"http://a.example/", "https://a.example/x", true},
      {"http://127.0.0.1/", "HTTPS://Example.COM/", true},
      {"https://a.example/", "http://a.example/x", false},
      {"http://a.example/", "http://a.example/x", false},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:9090/x", true},
      {"http://127.0.0.1/", "http://127.0.0.2/", false},
      {"http://127.0.0.1/", "http://localhost/", false},
      {"http://127.0.0.1/", "http://127.0.0.1.evil.example/", false},
      {"http://127.0.0.1/", "http://127.0.0.1@evil.example/", false},
      {"http://127.0.0.1@evil.example/", "http://127.0.0.1/", false},
      {"http://localhost/", "http://127.0.0.1/", false},
      {"https://127.0.0.1/", "http://127.0.0.1/", false},
      {"http://127.0.0.1/", "ftp://127.0.0.1/", false},
      {"http://127.0.0.1/", "file:///etc/passwd", false},
      {"http://127.0.0.1/", "not a url", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(redirect_allowed(c.original, c.next), c.allowed) << c.original << " -> " << c.next;
  }
}

TEST(HttpClientBuild, KeepsTheTimeLimitAndIsMovable) {
  HttpClient client = make_client(kTradeHttpSeconds);
  EXPECT_EQ(client.time_limit_seconds(), 15u);
  HttpClient moved = std::move(client);
  EXPECT_EQ(moved.time_limit_seconds(), 15u);
  // A client that was moved from still answers a request, with an error of kind "other". That kind
  // also shows that no connection was tried, as a refused one would be of kind connect.
  const auto result = client.get("http://127.0.0.1:1/");  // NOLINT(bugprone-use-after-move)
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error_kind(), HttpErrorKind::other);
}

// ---------------------------------------------------------------------------

constexpr std::string_view kPlainText =
    "Brindlet fetches item data; this text is long enough that gzip makes it much shorter. "
    "Brindlet fetches item data; this text is long enough that gzip makes it much shorter.";

// The common server and its routes. Most routes record what arrives; the status and stalling
// routes do not, so counts of recorded requests leave those out.
class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    packed_ = gzip(kPlainText);
    httplib::Server& s = server_.routes();
    add_echo(s, seen_);

    // Sends the packed bytes whatever the request accepts. The body the client returns thus shows
    // whether it unpacked them itself.
    s.Get("/gzip", [this](const httplib::Request& request, httplib::Response& response) {
      seen_.add(request);
      response.set_header("Content-Encoding", "gzip");
      response.set_content(packed_, "application/octet-stream");
    });

    // Counts down to 0 and so makes a chain of n redirects and n + 1 requests. Odd steps redirect
    // with a relative address and even ones with an absolute one: /hop/2 names the full address of
    // /hop/1, which answers with just /hop/0.
    s.Get(R"(/hop/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
      seen_.add(request);
      const int n = std::stoi(request.matches[1]);
      // Set on every answer of the chain, so headers left over from an earlier redirect would show
      // up in the final result.
      response.set_header("X-Hop", std::to_string(n));
      if (n == 0) {
        response.set_content("final", "application/octet-stream");
      } else if (n % 2 == 1) {
        response.set_redirect("/hop/" + std::to_string(n - 1), 302);  // relative
      } else {
        response.set_redirect(server_.url("/hop/" + std::to_string(n - 1)), 301);
      }
    });

    s.Get(R"(/status/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
      response.status = std::stoi(request.matches[1]);
      response.set_header("X-Custom", "Value");
      response.set_content("status " + request.matches[1].str(), "application/octet-stream");
    });

    s.Get("/stall-head", [this](const httplib::Request&, httplib::Response& response) {
      // Far longer than the one-second limit of the timeout test, so the client gives up first.
      // TearDown opens the gate and ends what is left of the wait.
      gate_.wait_for(3s);
      response.set_content("late", "application/octet-stream");
    });

    s.Get("/stall-body", [this](const httplib::Request&, httplib::Response& response) {
      // The provider runs after this handler has returned and is called once for each piece, so
      // its counter lives on the heap and is shared with the lambda.
      auto step = std::make_shared<int>(0);
      response.set_chunked_content_provider("application/octet-stream", [this, step](size_t, httplib::DataSink& sink) {
        // The first call sends the headers' first bit of body at once. The second one stalls,
        // which leaves the client in the middle of a body with a connection that looks healthy.
        if ((*step)++ == 0) {
          sink.write("early", 5);
        } else {
          gate_.wait_for(3s);
          sink.write("late", 4);
          sink.done();
        }
        return true;
      });
    });

    s.Get(R"(/slow-hop/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
      // Each answer alone stays below a limit of one second, but /slow-hop/1 takes two of them,
      // about 1.2 seconds. A limit restarted at each redirect would let that chain through.
      gate_.wait_for(600ms);
      const int n = std::stoi(request.matches[1]);
      if (n == 0) {
        response.set_content("done", "application/octet-stream");
      } else {
        response.set_redirect("/slow-hop/" + std::to_string(n - 1), 302);
      }
    });

    // /to?code=N&target=URL answers a redirect to URL with status N.
    const auto to = [this](const httplib::Request& request, httplib::Response& response) {
      // Records the redirecting request as well, so a later look at the last entry must also check
      // the target to know that the redirect was followed.
      seen_.add(request);
      response.set_redirect(request.get_param_value("target"), std::stoi(request.get_param_value("code")));
    };
    s.Get("/to", to);
    s.Post("/to", to);
    s.Put("/to", to);

    // Started last, after the routes are in place. Derived fixtures add theirs first and then call
    // this method for the same reason.
    ASSERT_NO_FATAL_FAILURE(server_.start());
  }

  // Runs before the members are destroyed. Handlers still stalled return at once, so joining the
  // server's thread does not have to sit out their waits.
  void TearDown() override { gate_.open(); }

  // The target is encoded because it may hold a query of its own. In a redirect to another
  // redirect, the inner ampersand would otherwise end the outer target parameter too early.
  static std::string to(const LocalServer& at, int code, const std::string& target) {
    return at.url("/to?code=" + std::to_string(code) + "&target=" + percent_encode(target));
  }

  // Matches by prefix: "/hop/" finds the whole chain, while "/hop/0" finds its end and not
  // /hop/10.
  std::vector<Seen> seen_at(std::string_view prefix) const {
    std::vector<Seen> out;
    for (auto& s : seen_.all()) {
      if (s.target.starts_with(prefix)) out.push_back(s);
    }
    return out;
  }

  // The server comes last among these members and is destroyed first. Its handlers use the gate,
  // the recorder and the packed text, which must live until the server's thread is joined.
  Gate gate_;
  Recorder seen_;
  std::string packed_;
  LocalServer server_;
};

TEST_F(HttpClientTest, EveryRequestCarriesTheClientsIdentity) {
  // The redirected case checks the second request, where the identity has to be sent again.
  const struct {
    const char* name;
    const char* method;
    std::string url;
  } cases[] = {
      {"GET", "GET", server_.url("/echo")},
      {"POST", "POST", server_.url("/echo")},
      {"after a redirect", "GET", to(server_, 302, "/echo")},
  };
  HttpClient client = make_client(5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = client.send({c.method, c.url, {}, "x"});
    ASSERT_TRUE(result.ok()) << describe(result);
    EXPECT_EQ(result->status, 200);
    const Seen seen = seen_.last();
    EXPECT_EQ(seen.target, "/echo");
    EXPECT_EQ(seen.header("User-Agent"), user_agent());
    // Counted as well as compared, since a header sent twice would still give the right text.
    EXPECT_EQ(seen.count("User-Agent"), 1u);
    EXPECT_EQ(seen.header("Accept"), "*/*");
    EXPECT_EQ(seen.count("Accept"), 1u);
    EXPECT_NE(seen.header("Accept-Encoding").find("gzip"), std::string::npos) << seen.header("Accept-Encoding");
  }
}

TEST_F(HttpClientTest, CallersOwnAcceptHeadersAreKept) {
  HttpClient client = make_client(5);
  // A caller's value takes the place of the client's own and is not sent beside it, hence the
  // counts of one below.
  const auto result =
      client.send({"GET", server_.url("/echo"), {{"Accept", "application/json"}, {"Accept-Encoding", "identity"}}, ""});
  ASSERT_TRUE(result.ok()) << describe(result);
  const Seen seen = seen_.last();
  EXPECT_EQ(seen.header("Accept"), "application/json");
  EXPECT_EQ(seen.count("Accept"), 1u);
  EXPECT_EQ(seen.header("Accept-Encoding"), "identity");
  EXPECT_EQ(seen.count("Accept-Encoding"), 1u);
}

TEST_F(HttpClientTest, GzipAnswersAreUnpackedUnlessTheCallerAskedForEncodings) {
  // Makes sure the two expected bodies differ, as the cases could not be told apart otherwise.
  ASSERT_NE(packed_, kPlainText);
  // Whoever asks for the encoding does the unpacking. Without a caller's Accept-Encoding the
  // client unpacks and drops the Content-Encoding header, which no longer describes the body. With
  // one, the packed bytes and the header come through as sent.
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string encoding;
  } cases[] = {
      {"client asks for gzip", {}, std::string(kPlainText), ""},
      {"caller asks for gzip", {{"Accept-Encoding", "gzip"}}, packed_, "gzip"},
  };
  HttpClient client = make_client(5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = client.send({"GET", server_.url("/gzip"), c.headers, ""});
    ASSERT_TRUE(result.ok()) << describe(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->body, c.body);
    EXPECT_EQ(result->header("Content-Encoding"), c.encoding);
  }
}

TEST_F(HttpClientTest, RedirectChainsAreFollowedUpToTen) {
  HttpClient client = make_client(5);
  {
    // Ten redirects are the most that are followed: the requests go from /hop/10 down to /hop/0,
    // eleven in all.
    const auto result = client.get(server_.url("/hop/10"));
    ASSERT_TRUE(result.ok()) << describe(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->body, "final");
    EXPECT_EQ(result->url, server_.url("/hop/0"));
    // Only the final answer's headers.
    int hops = 0;
    for (const auto& [name, value] : result->headers) {
      if (name == "x-hop") {
        ++hops;
        EXPECT_EQ(value, "0");
      }
    }
    EXPECT_EQ(hops, 1);
    EXPECT_EQ(seen_at("/hop/").size(), 11u);
  }
  {
    const auto result = client.get(server_.url("/hop/11"));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error_kind(), HttpErrorKind::too_many_redirects) << describe(result);
    // The longer chain also makes eleven requests, /hop/11 down to /hop/1. The redirect that
    // /hop/1 answers would be the eleventh, and the client fails instead of following it.
    EXPECT_EQ(seen_at("/hop/").size(), 11u + 11u);
    EXPECT_EQ(seen_at("/hop/0").size(), 1u);  // only from the chain of 10
  }
}

TEST_F(HttpClientTest, HttpRedirectsAwayFrom127001AreRefused) {
  Recorder far_seen;
  // Another loopback address, so it is a different host to the redirect rule while the traffic
  // stays on this machine.
  LocalServer far("127.0.0.2");
  add_echo(far.routes(), far_seen);
  ASSERT_NO_FATAL_FAILURE(far.start());

  HttpClient client = make_client(5);
  // Reachable when asked for directly...
  const auto direct = client.get(far.url("/echo"));
  ASSERT_TRUE(direct.ok()) << describe(direct);
  // The direct request shows that the far server works. The refusals below are then due to the
  // rule and not to an address that cannot be reached.
  ASSERT_EQ(far_seen.size(), 1u);

  // ...but not by a redirect from 127.0.0.1 over http.
  const std::string targets[] = {
      far.url("/echo"),
      "http://localhost:" + std::to_string(far.port()) + "/echo",
  };
  for (const auto& target : targets) {
    SCOPED_TRACE(target);
    const auto result = client.get(to(server_, 302, target));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error_kind(), HttpErrorKind::redirect_refused) << describe(result);
  }
  // Still the one direct request: a refused redirect fails before anything is sent to its target.
  EXPECT_EQ(far_seen.size(), 1u);
}

TEST_F(HttpClientTest, CredentialsStayWithTheFirstOrigin) {
  Recorder other_seen;
  LocalServer other;  // 127.0.0.1 on another port: another origin
  add_echo(other.routes(), other_seen);
  // This server gets a redirecting route of its own, so that a chain can leave the first origin
  // and come back to it.
  other.routes().Get("/to", [](const httplib::Request& request, httplib::Response& response) {
    response.set_redirect(request.get_param_value("target"), 302);
  });
  ASSERT_NO_FATAL_FAILURE(other.start());

  // An origin includes the port, so another port on the same address already loses the
  // credentials. In the last case the final request reaches the first origin again, but what was
  // dropped on the way out is not put back.
  const struct {
    const char* name;
    std::string url;
    const Recorder* arrives_at;
    bool credentials;
  } cases[] = {
      {"same origin", to(server_, 302, "/echo"), &seen_, true},
      {"other port", to(server_, 302, other.url("/echo")), &other_seen, false},
      {"there and back", to(server_, 307, to(other, 302, server_.url("/echo"))), &seen_, false},
  };
  HttpClient client = make_client(5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = client.send(
        {"GET", c.url, {{"Authorization", "Bearer secret"}, {"Cookie", "session=1"}, {"X-Keep", "yes"}}, ""});
    ASSERT_TRUE(result.ok()) << describe(result);
    const Seen seen = c.arrives_at->last();
    EXPECT_EQ(seen.target, "/echo");
    // An ordinary header crosses origins, which shows that the client drops the credentials in
    // particular and not the caller's headers as a whole.
    EXPECT_EQ(seen.header("X-Keep"), "yes");
    EXPECT_EQ(seen.count("Authorization"), c.credentials ? 1u : 0u);
    EXPECT_EQ(seen.count("Cookie"), c.credentials ? 1u : 0u);
    if (c.credentials) {
      EXPECT_EQ(seen.header("Authorization"), "Bearer secret");
      EXPECT_EQ(seen.header("Cookie"), "session=1");
    }
  }
}

TEST_F(HttpClientTest, RedirectStatusDecidesWhetherMethodAndBodyAreKept) {
  // A 301 or 302 turns a POST into a GET, and the 302 row shows that a PUT stays as it is. A 303
  // makes both a GET. The 307 and 308 rows keep method and body.
  const struct {
    int code;
    const char* method;
    const char* final_method;
    bool keeps_body;
  } cases[] = {
      {301, "POST", "GET", false}, {302, "POST", "GET", false}, {303, "POST", "GET", false}, {303, "PUT", "GET", false},
      {302, "PUT", "PUT", true},   {307, "POST", "POST", true}, {308, "PUT", "PUT", true},
  };
  HttpClient client = make_client(5);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " " + c.method);
    const auto result =
        client.send({c.method, to(server_, c.code, "/echo"), {{"Content-Type", "text/x-payload"}}, "payload"});
    ASSERT_TRUE(result.ok()) << describe(result);
    const Seen seen = seen_.last();
    EXPECT_EQ(seen.target, "/echo");
    EXPECT_EQ(seen.method, c.final_method);
    EXPECT_EQ(seen.body, c.keeps_body ? "payload" : "");
    // The type described a body that is no longer sent, so it has to go with it.
    EXPECT_EQ(seen.header("Content-Type"), c.keeps_body ? "text/x-payload" : "");
  }
}

TEST_F(HttpClientTest, TimeLimitCoversTheWholeExchange) {
  const struct {
    const char* path;
  } cases[] = {
      {"/stall-head"},  // no headers in time
      {"/stall-body"},  // headers and a first part, then nothing
      {"/slow-hop/1"},  // two answers of 0.6 s each
  };
  HttpClient client = make_client(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto start = Clock::now();
    const auto result = client.get(server_.url(c.path));
    const auto took = Clock::now() - start;
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error_kind(), HttpErrorKind::timeout) << describe(result);
    // The lower bound leaves some room for timers and still rules out a client that fails for
    // another reason right away. The upper bound lies below the three seconds of the stalling
    // routes, so a client that waited for the server would miss it.
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 2500ms);
  }

  // The same chain is fine with time to spare.
  HttpClient patient = make_client(3);
  const auto result = patient.get(server_.url("/slow-hop/1"));
  ASSERT_TRUE(result.ok()) << describe(result);
  EXPECT_EQ(result->body, "done");
}

TEST_F(HttpClientTest, PostBodyAndHeadersArriveIntact) {
  std::string body;
  // Runs through the 256 byte values more than nineteen times. A body handled as a C string would
  // end at its very first byte, which is NUL.
  for (int i = 0; i < 5000; ++i) body += static_cast<char>(i % 256);  // NULs and high bytes
  HttpClient client = make_client(5);
  const auto result = client.send(
      {"POST",
       server_.url("/echo"),
       {{"Content-Type", "application/octet-stream"}, {"X-Token", "a b\tc"}, {"X-Twice", "1"}, {"X-Twice", "2"}},
       body});
  ASSERT_TRUE(result.ok()) << describe(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->body, "echo");
  const Seen seen = seen_.last();
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.body, body);
  EXPECT_EQ(seen.header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(seen.header("X-Token"), "a b\tc");
  // Both headers of the same name arrive; the later one does not replace the earlier.
  EXPECT_EQ(seen.count("X-Twice"), 2u);
  // With an Expect header a client asks for a go-ahead before it sends the body, which can cost a
  // wait on servers that do not answer it.
  EXPECT_EQ(seen.count("Expect"), 0u);
}

TEST(HttpClientWire, HeaderWithAnEmptyValueIsSentAsSuch) {
  // A raw server, because the check is on the bytes of the header line and not on what an HTTP
  // library makes of them.
  RawHttpServer raw("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  ASSERT_GT(raw.port(), 0);
  HttpClient client = make_client(5);
  const auto result = client.send({"GET", raw.url(), {{"X-Empty", ""}}, ""});
  ASSERT_TRUE(result.ok()) << describe(result);
  const std::string head = raw.head();
  // The line breaks on both sides pin the whole line, so neither a missing header nor one with a
  // blank after the colon would pass.
  EXPECT_NE(head.find("\r\nX-Empty:\r\n"), std::string::npos) << head;
}

TEST_F(HttpClientTest, MethodsAndBodiesArriveAsGiven) {
  const struct {
    const char* method;
    const char* body;
  } cases[] = {
      {"POST", ""}, {"PUT", "new"}, {"PATCH", "change"}, {"DELETE", ""}, {"GET", ""},
  };
  HttpClient client = make_client(5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    const auto result = client.send({c.method, server_.url("/echo"), {}, c.body});
    ASSERT_TRUE(result.ok()) << describe(result);
    const Seen seen = seen_.last();
    EXPECT_EQ(seen.method, c.method);
    EXPECT_EQ(seen.body, c.body);
    // No form type invented for a body the caller did not label.
    EXPECT_EQ(seen.count("Content-Type"), 0u);
  }
}

TEST_F(HttpClientTest, OtherStatusesAreAnswersWithReadableHeaders) {
  HttpClient client = make_client(5);
  // A status outside 2xx is no failure of the exchange: the result is ok and carries status,
  // headers and body, and judging the status is left to the caller.
  for (const int code : {201, 404, 418, 500, 503}) {
    SCOPED_TRACE(code);
    const auto result = client.get(server_.url("/status/" + std::to_string(code)));
    ASSERT_TRUE(result.ok()) << describe(result);
    EXPECT_EQ(result->status, code);
    EXPECT_EQ(result->body, "status " + std::to_string(code));
    EXPECT_EQ(result->header("X-CUSTOM"), "Value");
    EXPECT_EQ(result->header("x-custom"), "Value");
    EXPECT_EQ(result->header("X-Missing"), "");
    // Names are stored in lower case, while header() finds them in whatever case the caller
    // writes. Code that walks the list itself must compare with lower-case names.
    for (const auto& [name, value] : result->headers) {
      EXPECT_EQ(name, lower_copy(name));
    }
  }
}

TEST_F(HttpClientTest, InvalidRequestsAreNotSent) {
  // Each case breaks one rule and is otherwise a request that could be sent. The user agent is
  // refused even in lower case, so a caller cannot replace or double the client's own.
  const struct {
    const char* name;
    HttpRequest request;
  } cases[] = {
      {"header injection", {"GET", server_.url("/echo"), {{"X-A", "1\r\nX-Injected: 1"}}, ""}},
      {"bad header name", {"GET", server_.url("/echo"), {{"Bad Name", "1"}}, ""}},
      {"own user agent", {"GET", server_.url("/echo"), {{"user-agent", "other"}}, ""}},
      {"bad method", {"GE T", server_.url("/echo"), {}, ""}},
      {"other scheme", {"GET", server_.origin("ftp") + "/echo", {}, ""}},
      {"no scheme", {"GET", "127.0.0.1:" + std::to_string(server_.port()) + "/echo", {}, ""}},
      {"space in address", {"GET", server_.url("/ec ho"), {}, ""}},
  };
  HttpClient client = make_client(5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = client.send(c.request);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error_kind(), HttpErrorKind::invalid_request) << describe(result);
  }
  // The addresses lead to a recording route of a running server, so a request sent in spite of the
  // error would be counted here.
  EXPECT_EQ(seen_.size(), 0u);
}

TEST_F(HttpClientTest, ConnectionIsKeptForTheNextRequestAndMovesWithTheClient) {
  HttpClient client = make_client(5);
  ASSERT_TRUE(client.get(server_.url("/echo")).ok());
  ASSERT_TRUE(client.get(server_.url("/echo")).ok());

  HttpClient moved = std::move(client);
  std::optional<HttpResult> on_thread;
  // Joined at once, so the client is used by one thread at a time. The point is that the kept
  // connection works from a thread other than the one that opened it.
  std::thread([&] { on_thread.emplace(moved.get(server_.url("/echo"))); }).join();
  ASSERT_TRUE(on_thread && on_thread->ok());

  const auto seen = seen_.all();
  ASSERT_EQ(seen.size(), 3u);
  // The same client port for all three requests means one connection. It has outlived the move as
  // well as the change of thread.
  EXPECT_EQ(seen[0].remote_port, seen[1].remote_port);
  EXPECT_EQ(seen[1].remote_port, seen[2].remote_port);
}

// ---------------------------------------------------------------------------

class HttpClientErrorTest : public HttpClientTest {};

TEST_F(HttpClientErrorTest, FailuresAreSortedByKind) {
  std::string dir = (std::filesystem::temp_directory_path() / "brindlet-http-XXXXXX").string();
  // mkdtemp writes the unique name over the X characters in place, so it needs the string's own
  // writable buffer, and dir holds the real path afterwards.
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  const std::string cert = dir + "/cert.pem";
  const std::string key = dir + "/key.pem";
  const std::string command =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1"
      " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
      key + " -out " + cert + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  LocalServer untrusted("127.0.0.1", std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str()));
  untrusted.routes().Get("/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("should not be read", "text/plain");
  });
  ASSERT_NO_FATAL_FAILURE(untrusted.start());
  // The server read both files when it was constructed, so they can go before the first
  // connection.
  std::filesystem::remove_all(dir);

  // For the plain server the TCP connection succeeds and the handshake then fails, which makes it
  // a TLS error and not a connect error.
  const struct {
    const char* name;
    std::string url;
    HttpErrorKind kind;
  } cases[] = {
      {"nothing listens", "http://127.0.0.1:" + std::to_string(closed_port()) + "/", HttpErrorKind::connect},
      {"https to a plain server", server_.origin("https") + "/echo", HttpErrorKind::tls},
      {"self-signed certificate", untrusted.origin("https") + "/", HttpErrorKind::tls},
  };
  HttpClient client = make_client(5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = client.get(c.url);
    ASSERT_FALSE(result.ok()) << describe(result);
    EXPECT_EQ(result.error_kind(), c.kind) << describe(result);
    EXPECT_FALSE(result.error().empty());
  }
}

// ---------------------------------------------------------------------------

// Byte i of the bodies below: text that shows where a cut fell.
char pattern_at(std::uint64_t i) { return static_cast<char>('a' + (i * 7 + i / 1000) % 26); }

// A slice of one endless text, starting at the given offset. Pieces made at successive offsets
// join without a seam: the first 4 bytes and the 6 from offset 4 equal the first 10.
std::string pattern(std::uint64_t from, std::uint64_t size) {
  std::string out(size, '\0');
  // The text repeats every 26 bytes but shifts by one letter per thousand, so a piece lost or sent
  // twice is likelier to show. Byte 1000 is 7000 + 1, which leaves 7 when divided by 26, and so an
  // h.
  for (std::uint64_t i = 0; i < size; ++i) out[i] = pattern_at(from + i);
  return out;
}

// One gzip stream packed a piece at a time, for bodies that never end.
class GzipStream {
 public:
  GzipStream() { EXPECT_EQ(deflateInit2(&stream_, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK); }
  // A z_stream refers to memory that deflateEnd frees, so a copy would free it a second time.
  GzipStream(const GzipStream&) = delete;
  GzipStream& operator=(const GzipStream&) = delete;
  ~GzipStream() { deflateEnd(&stream_); }

  // What the data adds to the stream; flushed, so that it can be sent now.
  std::string pack(std::string_view data, int flush = Z_SYNC_FLUSH) {
    // The stream keeps its state between calls, so the pieces must be sent in the order they were
    // packed, and together they form one gzip member.
    std::string out;
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream_.avail_in = static_cast<uInt>(data.size());
    char buffer[16384];
    // A full buffer may mean that more output is waiting, so the loop goes on until a round leaves
    // room. By then the data and its flush are completely written out.
    do {
      stream_.next_out = reinterpret_cast<Bytef*>(buffer);
      stream_.avail_out = sizeof buffer;
      deflate(&stream_, flush);
      out.append(buffer, sizeof buffer - stream_.avail_out);
    } while (stream_.avail_out == 0);
    return out;
  }

 private:
  z_stream stream_{};
};

// 64 MiB of zeros in about 64 KiB.
std::string gzip_bomb() {
  // 63 pieces of a mebibyte and a last one that finishes the stream make 64 MiB. No flush in
  // between, since each one would add bytes and spoil the ratio.
  GzipStream stream;
  const std::string zeros(1 << 20, '\0');
  std::string out;
  for (int i = 0; i < 63; ++i) out += stream.pack(zeros, Z_NO_FLUSH);
  out += stream.pack(zeros, Z_FINISH);
  return out;
}

constexpr std::uint64_t kMiB = 1 << 20;
// Where the bodies that never end give up, should a client never stop.
constexpr std::uint64_t kEndlessGivesUp = 256 * kMiB;

// The answer a raw server sends: a 200 with these header lines, closed after
// the body.
std::string raw_answer(const std::string& headers, const std::string& body) {
  // Without a Content-Length among the given headers, the closing of the connection is what marks
  // the end of the body.
  return "HTTP/1.1 200 OK\r\n" + headers + "Connection: close\r\n\r\n" + body;
}

// Adds routes whose bodies test the limits: exact sizes, packed bodies cut short and bodies that
// go on far past what a client should read.
class HttpBodyTest : public HttpClientTest {
 protected:
  void SetUp() override {
    httplib::Server& s = server_.routes();
    s.Get(R"(/sized/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(pattern(0, std::stoull(request.matches[1])), "application/octet-stream");
    });
    s.Get(R"(/sized-gzip/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
      response.set_header("Content-Encoding", "gzip");
      response.set_content(gzip(pattern(0, std::stoull(request.matches[1]))), "application/octet-stream");
    });
    s.Get("/bomb", [](const httplib::Request&, httplib::Response& response) {
      response.set_header("Content-Encoding", "gzip");
      response.set_content(gzip_bomb(), "application/octet-stream");
    });
    // A matching Content-Length for half a stream.
    s.Get("/half-gzip", [](const httplib::Request&, httplib::Response& response) {
      const std::string packed = gzip(pattern(0, 100000));
      response.set_header("Content-Encoding", "gzip");
      response.set_content(packed.substr(0, packed.size() / 2), "application/octet-stream");
    });
    s.Get("/half-gzip-chunked", [](const httplib::Request&, httplib::Response& response) {
      response.set_header("Content-Encoding", "gzip");
      // The chunked framing is ended properly by done(), so the transfer itself looks complete.
      // Only the gzip stream, which lacks its end, shows the cut.
      response.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
        const std::string packed = gzip(pattern(0, 100000));
        sink.write(packed.data(), packed.size() / 2);
        sink.done();
        return true;
      });
    });
    s.Get("/endless", [](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
        // The offset counts the body bytes sent so far. Returning false breaks the connection off,
        // which does not look like a regular end to the client.
        if (offset >= kEndlessGivesUp) return false;
        const std::string piece = pattern(offset, 64 * 1024);
        return sink.write(piece.data(), piece.size());
      });
    });
    s.Get("/endless-gzip", [](const httplib::Request&, httplib::Response& response) {
      response.set_header("Content-Encoding", "gzip");
      auto stream = std::make_shared<GzipStream>();
      // Counts unpacked bytes separately, because the offset the server passes in counts packed
      // ones and would give the wrong place in the pattern.
      auto unpacked = std::make_shared<std::uint64_t>(0);
      response.set_chunked_content_provider("application/octet-stream",
                                            [stream, unpacked](size_t, httplib::DataSink& sink) {
                                              if (*unpacked >= kEndlessGivesUp) return false;
                                              // Each piece is flushed, so the client can unpack it
                                              // on arrival and reach its limit while the stream is
                                              // still open.
                                              const std::string piece = stream->pack(pattern(*unpacked, 64 * 1024));
                                              *unpacked += 64 * 1024;
                                              return sink.write(piece.data(), piece.size());
                                            });
    });
    // Empty gzip members one after another: bytes arrive, nothing unpacks.
    s.Get("/endless-empty-gzip", [](const httplib::Request&, httplib::Response& response) {
      response.set_header("Content-Encoding", "gzip");
      response.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
        if (offset >= kEndlessGivesUp) return false;
        std::string piece;
        // An empty member is 20 bytes, so a piece is 20,000 bytes and a limit of 1 MiB is passed
        // in the 53rd. A limit on unpacked bytes alone would not end this body.
        for (int i = 0; i < 1000; ++i) piece += gzip("");
        return sink.write(piece.data(), piece.size());
      });
    });
    // Called last, because it starts the server and the routes above must be in place by then.
    HttpClientTest::SetUp();
  }
};

TEST_F(HttpBodyTest, AnswersPastTheRequestsLimitFail) {
  // Bytes as received and bytes once unpacked have separate limits, and the message says which one
  // was passed. The bomb is small on the wire and breaks the second; the empty members unpack to
  // nothing and break the first. A body of exactly the limit is accepted, and one byte more is
  // not.
  const struct {
    const char* name;
    std::string path;
    std::uint64_t received;
    std::uint64_t unpacked;
    const char* error;  // nullptr: an answer of `unpacked` pattern bytes
  } cases[] = {
      {"gzip bomb past the default", "/bomb", kApiAnswerBytes, kApiAnswerBytes, "larger than 32 MiB once unpacked"},
      {"endless body", "/endless", kMiB, kMiB, "larger than 1 MiB"},
      {"endless gzip", "/endless-gzip", kMiB, kMiB, "larger than 1 MiB once unpacked"},
      {"endless gzip that unpacks to nothing", "/endless-empty-gzip", kMiB, kApiAnswerBytes,
       "larger than 1 MiB as received"},
      {"the limit exactly", "/sized/1048576", kMiB, kMiB, nullptr},
      {"the limit exactly, packed", "/sized-gzip/1048576", kMiB, kMiB, nullptr},
      {"a byte past", "/sized/1048577", kMiB, kMiB, "larger than 1 MiB"},
      {"a byte past, packed", "/sized-gzip/1048577", kMiB, kMiB, "larger than 1 MiB once unpacked"},
  };
  // Time enough that only a limit can end the endless ones.
  HttpClient client = make_client(60);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequest request{"GET", server_.url(c.path), {}, ""};
    request.max_received_bytes = c.received;
    request.max_body_bytes = c.unpacked;
    const auto result = client.send(request);
    if (c.error == nullptr) {
      ASSERT_TRUE(result.ok()) << describe(result);
      EXPECT_EQ(result->body, pattern(0, c.unpacked));
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error_kind(), HttpErrorKind::too_large) << describe(result);
      EXPECT_NE(result.error().find(c.error), std::string::npos) << result.error();
    }
    // A stopped transfer leaves nothing behind for the next request.
    const auto next = client.get(server_.url("/sized/10"));
    ASSERT_TRUE(next.ok()) << describe(next);
    EXPECT_EQ(next->body, pattern(0, 10));
  }
}

TEST_F(HttpBodyTest, KeepFirstEndsAtTheLimitWithTheFirstBytes) {
  // The first kMiB bytes are expected exactly, counted after unpacking. The bomb unpacks to zeros,
  // and the redirected case shows that the option holds for the final answer.
  const struct {
    const char* name;
    std::string url;
    std::string body;
  } cases[] = {
      {"endless body", server_.url("/endless"), pattern(0, kMiB)},
      {"endless gzip", server_.url("/endless-gzip"), pattern(0, kMiB)},
      {"gzip bomb", server_.url("/bomb"), std::string(kMiB, '\0')},
      {"after a redirect", to(server_, 302, "/endless-gzip"), pattern(0, kMiB)},
      {"shorter than the limit", server_.url("/sized-gzip/1000"), pattern(0, 1000)},
  };
  HttpClient client = make_client(60);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequest request{"GET", c.url, {}, ""};
    request.max_body_bytes = kMiB;
    // Reaching the limit now gives a normal answer with its status. A body that ends earlier, like
    // the one of 1000 bytes, comes back whole.
    request.keep_first = true;
    const auto result = client.send(request);
    ASSERT_TRUE(result.ok()) << describe(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->body, c.body);
  }
}

TEST_F(HttpBodyTest, CutPackedBodiesAreErrors) {
  HttpClient client = make_client(5);
  // One cut body has a matching length and the other proper chunk framing, so in both the missing
  // end of the gzip stream is what must be noticed.
  for (const char* path : {"/half-gzip", "/half-gzip-chunked"}) {
    SCOPED_TRACE(path);
    const auto result = client.get(server_.url(path));
    ASSERT_FALSE(result.ok()) << describe(result);
    EXPECT_EQ(result.error_kind(), HttpErrorKind::incomplete) << describe(result);
  }
}

// What a chunk callback saw of one answer.
struct Watched {
  std::vector<HttpChunk> chunks;
  std::uint64_t total() const {
    std::uint64_t sum = 0;
    for (const auto& c : chunks) sum += c.size;
    return sum;
  }
};

class HttpChunkTest : public HttpBodyTest {
 protected:
  void SetUp() override {
    httplib::Server& s = server_.routes();
    s.Get(R"(/chunked/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
      const std::uint64_t size = std::stoull(request.matches[1]);
      // Takes the size by value, since the provider is called after the handler has returned.
      response.set_chunked_content_provider("application/octet-stream", [size](size_t offset, httplib::DataSink& sink) {
        // Pieces of 4096 bytes and then the rest: 300,000 bytes are 73 full pieces and one of 992.
        const std::string piece = pattern(offset, std::min<std::uint64_t>(size - offset, 4096));
        sink.write(piece.data(), piece.size());
        if (offset + piece.size() >= size) sink.done();
        return true;
      });
    });
    // A redirect with a body of its own, which is no part of the answer.
    s.Get("/moved", [](const httplib::Request&, httplib::Response& response) {
      response.status = 302;
      response.set_header("Location", "/sized/1000");
      response.set_content("this body belongs to the redirect", "text/plain");
    });
    HttpBodyTest::SetUp();
  }

  // Sends the request with a callback that notes each chunk and lets the transfer go on. The
  // callback refers to the caller's object, which must live until send() has returned.
  HttpResult watch(const std::string& url, Watched& seen, std::uint64_t seconds = 10) {
    HttpClient client = make_client(seconds);
    HttpRequest request{"GET", url, {}, ""};
    request.on_chunk = [&seen](const HttpChunk& chunk) {
      seen.chunks.push_back(chunk);
      return true;
    };
    return client.send(request);
  }
};

TEST_F(HttpChunkTest, EachPieceOfTheFinalBodyIsShownWithStatusAndLength) {
  // The route packs the same text with the same function, so this is the size that goes over the
  // wire.
  const std::uint64_t packed_size = gzip(pattern(0, 1000)).size();
  // Sizes count bytes on the wire, before unpacking. A chunked answer announces no length, so none
  // is shown. The redirect's own body must not appear, and a 404 is shown like other answers:
  // "status 404" is 10 bytes.
  const struct {
    const char* name;
    std::string url;
    long status;
    std::uint64_t total;                     // bytes shown, as received
    std::optional<std::uint64_t> announced;  // the Content-Length shown with each piece
  } cases[] = {
      {"a sized body", server_.url("/sized/300000"), 200, 300000, 300000},
      {"a body sent in chunks has no length", server_.url("/chunked/300000"), 200, 300000, std::nullopt},
      {"only the body after a redirect", server_.url("/moved"), 200, 1000, 1000},
      {"a status outside 2xx", server_.url("/status/404"), 404, 10, 10},
      {"a packed body counts as received", server_.url("/sized-gzip/1000"), 200, packed_size, packed_size},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Watched seen;
    const auto result = watch(c.url, seen);
    ASSERT_TRUE(result.ok()) << describe(result);
    ASSERT_FALSE(seen.chunks.empty());
    EXPECT_EQ(seen.total(), c.total);
    for (const auto& chunk : seen.chunks) {
      EXPECT_EQ(chunk.status, c.status);
      EXPECT_EQ(chunk.content_length, c.announced);
      EXPECT_GT(chunk.size, 0u);
    }
  }
}

TEST_F(HttpChunkTest, ABodyOfKnownLengthIsHeldOnce) {
  Watched seen;
  const auto result = watch(server_.url("/sized/3000000"), seen);
  ASSERT_TRUE(result.ok()) << describe(result);
  // More than one piece is needed for the check below to mean something, as a body that came in
  // one piece would not have had to grow.
  EXPECT_GT(seen.chunks.size(), 1u);
  EXPECT_EQ(result->body, pattern(0, 3000000));
  // Its room was made once, at the announced size, never regrown.
  EXPECT_EQ(result->body.capacity(), result->body.size());
}

TEST_F(HttpChunkTest, TheCallerStopsTheTransfer) {
  HttpClient client = make_client(60);
  // A callback that says no: an endless body ends after its first piece.
  HttpRequest request{"GET", server_.url("/endless"), {}, ""};
  // Four times what the endless route sends, so neither limit can end this transfer before the
  // callback does.
  request.max_received_bytes = request.max_body_bytes = 4 * kEndlessGivesUp;
  int pieces = 0;
  // Says no on its first call, as 1 is not below 1. A second call would raise the count and fail
  // the check below.
  request.on_chunk = [&pieces](const HttpChunk&) { return ++pieces < 1; };
  auto result = client.send(request);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error_kind(), HttpErrorKind::stopped) << describe(result);
  EXPECT_EQ(pieces, 1);

  // A stop flag set while the server sends nothing ends the wait: the body
  // here would finish only when the gate opens at the end of the test.
  std::atomic<bool> stop{false};
  HttpRequest stalled{"GET", server_.url("/stall-body"), {}, ""};
  // The request holds a pointer to the flag, so the flag must stay alive as long as the request is
  // used.
  stalled.stop = &stop;
  std::mutex mutex;
  std::condition_variable arrived;
  bool early = false;
  stalled.on_chunk = [&](const HttpChunk&) {
    {
      std::lock_guard lock(mutex);
      early = true;
    }
    arrived.notify_all();
    return true;
  };
  // Waits until the first piece has come in before setting the flag, so the stop falls into the
  // server's silence and not before the request. The predicate covers a piece that arrives before
  // the wait begins.
  std::thread stopper([&] {
    std::unique_lock lock(mutex);
    arrived.wait(lock, [&] { return early; });
    stop = true;
  });
  result = client.send(stalled);
  // Joined before the assertion, because a failed one returns from the test, and destroying a
  // thread that is still joinable ends the whole program.
  stopper.join();
  ASSERT_FALSE(result.ok()) << describe(result);
  EXPECT_EQ(result.error_kind(), HttpErrorKind::stopped) << describe(result);

  // A flag already set sends nothing; the client is fine afterwards.
  const auto before = seen_.size();
  result = client.send(stalled);
  EXPECT_EQ(result.error_kind(), HttpErrorKind::stopped);
  EXPECT_EQ(seen_.size(), before);
  // The flag belongs to the other request, so the same client can go on with this one.
  const auto next = client.get(server_.url("/sized/10"));
  ASSERT_TRUE(next.ok()) << describe(next);
  EXPECT_EQ(next->body, pattern(0, 10));
}

TEST(HttpClientWire, BodiesMustMatchTheirLengthAndPacking) {
  const std::string packed = gzip(kPlainText);
  // The first length exceeds the largest 64-bit number, 18446744073709551615, and must not wrap
  // round to a small one. A gzip body may consist of several members, whose texts are joined.
  // Bytes after a member that start no new one are an error, and so is an encoding the client did
  // not ask for.
  const struct {
    const char* name;
    std::string answer;
    std::optional<HttpErrorKind> error;  // none: an answer with `body`
    std::string body;
  } cases[] = {
      {"Content-Length past 64 bits", raw_answer("Content-Length: 99999999999999999999\r\n", "hello"),
       HttpErrorKind::incomplete, ""},
      {"Content-Length longer than the body", raw_answer("Content-Length: 100\r\n", "hello"), HttpErrorKind::incomplete,
       ""},
      {"Content-Length matching", raw_answer("Content-Length: 5\r\n", "hello"), std::nullopt, "hello"},
      {"gzip cut at the close", raw_answer("Content-Encoding: gzip\r\n", packed.substr(0, 20)),
       HttpErrorKind::incomplete, ""},
      {"two gzip members", raw_answer("Content-Encoding: gzip\r\n", packed + gzip("!")), std::nullopt,
       std::string(kPlainText) + "!"},
      {"not gzip at all", raw_answer("Content-Encoding: gzip\r\n", "plain text"), HttpErrorKind::other, ""},
      {"gzip followed by other bytes", raw_answer("Content-Encoding: gzip\r\n", packed + "tail"), HttpErrorKind::other,
       ""},
      {"packed as the client did not ask", raw_answer("Content-Encoding: br\r\n", "packed"), HttpErrorKind::other, ""},
  };
  HttpClient client = make_client(5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each case, since its answer is fixed when it is built.
    RawHttpServer raw(c.answer);
    ASSERT_GT(raw.port(), 0);
    const auto result = client.get(raw.url());
    if (c.error) {
      ASSERT_FALSE(result.ok()) << describe(result);
      EXPECT_EQ(result.error_kind(), *c.error) << describe(result);
    } else {
      ASSERT_TRUE(result.ok()) << describe(result);
      EXPECT_EQ(result->body, c.body);
    }
  }
}

// A length announced past the limit fails with the first bytes, not once
// the limit's worth has come in (the server here sends five bytes and closes).
TEST(HttpClientWire, ABodyAnnouncedPastTheLimitFailsAtOnce) {
  // A length of exactly the limit is allowed, so that case goes on to read the body and fails for
  // its missing bytes instead. This places the boundary between kMiB and kMiB + 1.
  const struct {
    const char* name;
    std::uint64_t announced;
    std::optional<HttpErrorKind> error;
  } cases[] = {
      {"one byte past the limit", kMiB + 1, HttpErrorKind::too_large},
      {"far past the limit", std::uint64_t{1} << 40, HttpErrorKind::too_large},
      {"the limit exactly, cut short", kMiB, HttpErrorKind::incomplete},
  };
  HttpClient client = make_client(5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawHttpServer raw(raw_answer("Content-Length: " + std::to_string(c.announced) + "\r\n", "hello"));
    ASSERT_GT(raw.port(), 0);
    HttpRequest request{"GET", raw.url(), {}, ""};
    request.max_received_bytes = kMiB;
    request.max_body_bytes = kMiB;
    const auto result = client.send(request);
    ASSERT_FALSE(result.ok()) << describe(result);
    EXPECT_EQ(result.error_kind(), *c.error) << describe(result);
    if (c.error == HttpErrorKind::too_large) {
      // The words "as announced" set this failure apart from one found by counting bytes as they
      // come in.
      EXPECT_NE(result.error().find("larger than 1 MiB as announced"), std::string::npos) << result.error();
    }
  }
}

// ---------------------------------------------------------------------------

class HttpClientProxyTest : public HttpClientTest {
 protected:
  void SetUp() override {
    // The target server is started first with the common routes. The proxy is a second server with
    // its own recorder, so a request shows up at the one it was sent to.
    HttpClientTest::SetUp();
    // Answers for the target itself; a forwarding proxy is not needed to see
    // that the request went to it.
    proxy_.routes().set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
      proxy_seen_.add(request);
      // Refuses the tunnel, since there is nothing behind this proxy. The request has been
      // recorded by then, which is what the https test looks at.
      if (request.method == "CONNECT") {
        response.status = 403;
      } else {
        response.set_content("from proxy", "application/octet-stream");
      }
      // Ends the handling here for every path, so the proxy needs no routes and does not answer
      // 404 for addresses meant for another server.
      return httplib::Server::HandlerResponse::Handled;
    });
    ASSERT_NO_FATAL_FAILURE(proxy_.start());
  }

  std::string proxy_url() const { return proxy_.origin(); }

  // Declared before the proxy server and so destroyed after it, as the handler writes to it.
  Recorder proxy_seen_;
  LocalServer proxy_;
};

TEST_F(HttpClientProxyTest, HttpRequestsFollowTheProxyVariables) {
  const std::string proxy = proxy_url();
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> env;
    bool via_proxy;
  } cases[] = {
      {"HTTP_PROXY", {{"HTTP_PROXY", proxy}}, true},
      {"http_proxy", {{"http_proxy", proxy}}, true},
      {"ALL_PROXY", {{"ALL_PROXY", proxy}}, true},
      {"all_proxy without scheme", {{"all_proxy", proxy.substr(7)}}, true},
      {"HTTPS_PROXY is for https", {{"HTTPS_PROXY", proxy}}, false},
      {"NO_PROXY", {{"HTTP_PROXY", proxy}, {"NO_PROXY", "127.0.0.1"}}, false},
      {"no_proxy", {{"http_proxy", proxy}, {"no_proxy", "example.org,127.0.0.1"}}, false},
      {"NO_PROXY star", {{"HTTP_PROXY", proxy}, {"NO_PROXY", "*"}}, false},
      {"NO_PROXY elsewhere", {{"HTTP_PROXY", proxy}, {"NO_PROXY", "example.org"}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Lives for one round of the loop, so the next case starts again with no proxy variables.
    ScopedEnv env;
    for (const auto& [name, value] : c.env) env.set(name, value);
    // The recorders keep filling over the cases, so each case compares with the counts from before
    // its request.
    const size_t proxied_before = proxy_seen_.size();
    const size_t direct_before = seen_.size();

    // Built after the variables are set, so the test holds whether the client reads them when it
    // is built or when it sends.
    HttpClient client = make_client(5);
    const auto result = client.get(server_.url("/echo"));
    ASSERT_TRUE(result.ok()) << describe(result);
    EXPECT_EQ(result->body, c.via_proxy ? "from proxy" : "echo");
    // Both recorders are checked: the request must reach the expected server and must not reach
    // the other one as well.
    EXPECT_EQ(proxy_seen_.size(), proxied_before + (c.via_proxy ? 1 : 0));
    EXPECT_EQ(seen_.size(), direct_before + (c.via_proxy ? 0 : 1));
    if (c.via_proxy) {
      const Seen seen = proxy_seen_.last();
      EXPECT_EQ(seen.target, server_.url("/echo"));  // absolute form, as proxies get it
      EXPECT_EQ(seen.header("User-Agent"), user_agent());
    }
  }
}

TEST_F(HttpClientProxyTest, HttpsRequestsTunnelThroughTheHttpsProxy) {
  // Nothing listens at the target: only a tunnel request to the proxy can
  // tell the two routes apart, and nothing leaves 127.0.0.1 either way.
  const std::string target = "127.0.0.1:" + std::to_string(closed_port());
  const struct {
    const char* name;
    const char* variable;
    bool via_proxy;
  } cases[] = {
      {"HTTPS_PROXY", "HTTPS_PROXY", true},
      {"https_proxy", "https_proxy", true},
      {"HTTP_PROXY is for http", "HTTP_PROXY", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv env;
    env.set(c.variable, proxy_url());
    const size_t before = proxy_seen_.size();
    HttpClient client = make_client(5);
    const auto result = client.get("https://" + target + "/");
    // Fails on both routes, as the proxy refuses the tunnel and nothing listens at the target.
    // What the proxy recorded is what tells them apart.
    ASSERT_FALSE(result.ok());
    if (c.via_proxy) {
      ASSERT_EQ(proxy_seen_.size(), before + 1);
      const Seen seen = proxy_seen_.last();
      EXPECT_EQ(seen.method, "CONNECT");
      // A tunnel request names just the host and port, without scheme or path.
      EXPECT_EQ(seen.target, target);
    } else {
      EXPECT_EQ(proxy_seen_.size(), before);
      // An attempt refused at the closed port shows that the client went to the target directly.
      EXPECT_EQ(result.error_kind(), HttpErrorKind::connect) << describe(result);
    }
  }
}

}  // namespace
}  // namespace brindlet
