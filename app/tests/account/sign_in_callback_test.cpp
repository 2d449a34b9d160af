// The sign-in's wait for the browser, over real sockets on 127.0.0.1: the
// port it takes, what it answers to everything that is not this attempt's
// callback while the wait goes on, and each way the wait ends.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "account/callback_server.h"
#include "account/sign_in.h"
#include "account/sign_in_parts.h"
#include "platform/desktop_open.h"
#include "platform/loopback_listener.h"
#include "support/sign_in_rig.h"
#include "support/stub_opener.h"

namespace brindlet {
namespace {

using namespace std::chrono_literals;
using testing::SeenView;
using testing::SignInRig;
using testing::StubOpener;

// A stand-in sign-in service that is never there: a code's exchange fails
// at once.
account::AccountConfig closed_service() { return {"http://127.0.0.1:9", "Ab12Cd34Ef56Gh78", "http://127.0.0.1:9"}; }

// A browser's side of one connection.
class Peer {
 public:
  // A failed connection is only noted in connected_, so that each caller can decide what it means.
  // Tests that need the connection assert on it themselves.
  explicit Peer(std::uint16_t port) {
    // SOCK_CLOEXEC keeps the socket out of programs started meanwhile. One that inherited it would
    // hold the connection open after this side had closed it.
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    // Ten seconds for each recv. A server that neither answers nor closes then makes a test fail
    // instead of blocking it for good.
    timeval limit{10, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }
  ~Peer() { close(fd_); }
  bool connected() const { return connected_; }
  bool send_text(std::string_view bytes) {
    // MSG_NOSIGNAL turns a send to a closed connection into an error. Without it the SIGPIPE would
    // end the test program, and several tests go on sending until the server closes. A partial
    // send counts as a failure too.
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // Everything until the server closes (or ten seconds pass).
  std::string answer() {
    std::string all;
    char buffer[4096];
    for (;;) {
      const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      // 0 means the server closed, a negative value an error or the time limit. Both end the loop
      // with what has come so far, so a cut-off answer shows up in the comparison.
      if (n <= 0) return all;
      all.append(buffer, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

std::string ask(std::uint16_t port, std::string_view request) {
  Peer peer(port);
  // The text matches no page, so a refused connection fails the caller's comparison with a
  // readable reason.
  if (!peer.connected()) return "(no connection)";
  peer.send_text(request);
  return peer.answer();
}

// `count` connections that send nothing; fewer when one could not connect.
std::vector<std::unique_ptr<Peer>> idle_peers(std::uint16_t port, std::size_t count) {
  // Held by pointer because Peer closes its socket in its destructor: a copy made while the vector
  // grows would close the same socket.
  std::vector<std::unique_ptr<Peer>> idle;
  for (std::size_t i = 0; i < count; ++i) {
    auto peer = std::make_unique<Peer>(port);
    // Stops at the first failure, so callers have to check the size before they rely on the count.
    if (!peer->connected()) break;
    idle.push_back(std::move(peer));
  }
  return idle;
}

// Without a line end, find gives npos and the whole answer comes back, so an odd answer is shown
// in full.
std::string status_line(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

// What the sign-in handed the browser.
struct Opened {
  std::string address;
  std::uint16_t port = 0;
  std::string state;
};

// Waits for the address handed to the browser and takes from it the port and state a callback
// needs. The sign-in publishes neither elsewhere in these tests, so almost every one of them
// starts here.
std::optional<Opened> opened_address(StubOpener& opener) {
  const std::optional<std::string> call = opener.wait_next(10s);
  if (!call) return std::nullopt;
  // "1\n<address>\n"
  const std::size_t first = call->find('\n');
  Opened opened;
  // The address lies between the two line ends. For a call of 1, line end, abc, line end, first is
  // 1 and the second one is at 5, so 5 - 1 - 1 = 3 characters are taken from position 2.
  opened.address = call->substr(first + 1, call->find('\n', first + 1) - first - 1);
  const std::string query = opened.address.substr(opened.address.find('?') + 1);
  // query_value hands back the decoded value, so it can be compared with the plain prefix below
  // although the address carries it percent-encoded.
  const std::string redirect = account::query_value(query, "redirect_uri").value_or("");
  const std::string prefix = "http://127.0.0.1:";
  if (!redirect.starts_with(prefix)) return std::nullopt;
  // stoi stops at the first character that is no digit, so the /callback behind the port needs no
  // cutting off.
  opened.port = static_cast<std::uint16_t>(std::stoi(redirect.substr(prefix.size())));
  opened.state = account::query_value(query, "state").value_or("");
  return opened;
}

// The blank line at the end is what marks the request as complete. Without it the server would go
// on reading until its limit.
std::string request_for(std::string_view target) {
  return "GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// Builds the expected bytes with the program's own page functions and the English words. The tests
// thus check which page was sent, down to the header, but not how that page is worded.
std::string page_bytes(account::CallbackAnswer answer) {
  const account::CallbackPage& page = account::callback_page(answer);
  const std::string body = account::callback_answer_body(page.heading, page.message);
  return account::callback_answer_header(page.status, body) + body;
}

class SignInCallback : public ::testing::Test {
 protected:
  // Has to stand before opener, which is built from its path.
  testing::TempFolder home{"sign-in-browser"};
  StubOpener opener{home.path()};
};

TEST_F(SignInCallback, TakesTheNextPortWhenTheFirstIsTaken) {
  SignInRig rig(closed_service());
  const account::CallbackPorts ports = rig.service.config.callback_ports;
  // Held until the end of the test, so the port stays taken while the sign-in looks for one.
  auto taken = listen_on_loopback(ports[0]);
  // Tells a port in use by some other program apart from a fault in the sign-in.
  ASSERT_TRUE(taken) << ports[0] << " is in use by someone else";
  rig.start();
  const auto opened = opened_address(opener);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->port, ports[1]);
  // The address must name the port really taken. The & at the end shows that the redirect stops at
  // /callback.
  EXPECT_NE(opened->address.find("redirect_uri=http%3A%2F%2F127.0.0.1%3A" + std::to_string(ports[1]) + "%2Fcallback&"),
            std::string::npos);
  // Ends the wait, which would otherwise go on until its own time limit. It is set only after the
  // browser was opened, since a stop from before the attempt is ignored.
  rig.shared.account.sign_in_stop = true;
  ASSERT_TRUE(rig.finish());
}

TEST_F(SignInCallback, AllPortsTakenTellsThePlayerAndOpensNothing) {
  SignInRig rig(closed_service());
  std::vector<std::unique_ptr<LoopbackListener>> taken;
  for (std::uint16_t port : rig.service.config.callback_ports) {
    taken.push_back(listen_on_loopback(port));
    ASSERT_TRUE(taken.back()) << port;
  }
  rig.start();
  ASSERT_TRUE(rig.finish(5s));
  const std::vector<SeenView> views = rig.views();
  // One view only: without a port the sign-in never reaches the waiting state, so the person sees
  // the problem straight away.
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0].person, "out");
  EXPECT_EQ(views[0].problem, kPortsTakenText);
  EXPECT_EQ(opener.take(), std::nullopt);
}

TEST_F(SignInCallback, AnswersNotHereWhileTheWaitGoesOn) {
  SignInRig rig(closed_service());
  rig.start();
  const auto opened = opened_address(opener);
  ASSERT_TRUE(opened);
  const std::string& state = opened->state;
  const std::string code_and_state = "code=c1&state=" + state;
  // Each request but the icon's is close to a valid callback and differs in one respect: the
  // state, the path's exact spelling, the method or the size. The match is exact, so a lower-case
  // get fails as well.
  const std::string requests[] = {
      request_for("/favicon.ico"),
      request_for("/callback?code=c1"),
      request_for("/callback?code=c1&state=another"),
      request_for("/callback/?" + code_and_state),
      request_for("/Callback?" + code_and_state),
      "POST /callback?" + code_and_state + " HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
      "HEAD /callback?" + code_and_state + " HTTP/1.1\r\n\r\n",
      "get /callback?" + code_and_state + " HTTP/1.1\r\n\r\n",
      // No blank line within the most a request may hold.
      "GET /callback?" + code_and_state + std::string(9000, 'a'),
      // The first state is the one that counts.
      request_for("/callback?state=another&" + code_and_state),
  };
  for (const std::string& request : requests) {
    // Each request uses a connection of its own, so the server has to keep accepting after every
    // refusal. The message is cut to 80 characters because one request is over 9000 long.
    EXPECT_EQ(ask(opened->port, request), page_bytes(account::CallbackAnswer::not_here)) << request.substr(0, 80);
  }
  // Still waiting: the browser's refusal for this attempt ends it.
  EXPECT_EQ(ask(opened->port, request_for("/callback?state=" + state + "&error=access_denied")),
            page_bytes(account::CallbackAnswer::not_signed_in));
  ASSERT_TRUE(rig.finish());
  const std::vector<SeenView> views = rig.views();
  // Two views for all those requests: a stray one must not publish anything, or the person would
  // see their sign-in change because of a favicon.
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[0].person, "waiting");
  EXPECT_EQ(views[0].problem, std::nullopt);
  EXPECT_EQ(views[1].person, "out");
  EXPECT_EQ(views[1].problem, kSignInStoppedInBrowserText);
  EXPECT_EQ(rig.shell.shown, 0);
}

TEST_F(SignInCallback, SilentAndTricklingConnectionsGetNotHereAfterTheirWait) {
  SignInRig rig(closed_service());
  rig.start();
  const auto opened = opened_address(opener);
  ASSERT_TRUE(opened);
  {
    Peer silent(opened->port);
    ASSERT_TRUE(silent.connected());
    // The silent peer sends no byte, so this answer can only come from the server running out of
    // patience with the connection.
    EXPECT_EQ(status_line(silent.answer()), "HTTP/1.1 404 Not Found");
  }
  {
    Peer trickle(opened->port);
    ASSERT_TRUE(trickle.connected());
    // The request is 58 bytes plus the state, so at 30 ms a byte it needs over 1.7 seconds. If
    // each byte renewed the limit, it would be completed and answered with 200. The 404 shows that
    // the limit covers the request as a whole.
    std::thread sender([&] {
      const std::string request = request_for("/callback?state=" + opened->state + "&error=x");
      for (char c : request) {
        // The send fails once the server has closed the connection, which ends the thread early.
        if (!trickle.send_text(std::string(1, c))) return;
        std::this_thread::sleep_for(30ms);
      }
    });
    EXPECT_EQ(status_line(trickle.answer()), "HTTP/1.1 404 Not Found");
    // Joined inside the block because the thread uses trickle, which is destroyed at its end.
    sender.join();
  }
  // The wait went on after both.
  EXPECT_FALSE(rig.done);
  rig.shared.account.sign_in_stop = true;
  ASSERT_TRUE(rig.finish());
}

TEST_F(SignInCallback, ARequestInPiecesIsAssembled) {
  SignInRig rig(closed_service());
  rig.start();
  const auto opened = opened_address(opener);
  ASSERT_TRUE(opened);
  Peer peer(opened->port);
  ASSERT_TRUE(peer.connected());
  const std::string request = request_for("/callback?state=" + opened->state + "&error=access_denied");
  // Pieces of seven bytes, the last one shorter if need be. The pauses make it likely that the
  // server reads them one by one and has to find the blank line across several reads.
  for (std::size_t at = 0; at < request.size(); at += 7) {
    ASSERT_TRUE(peer.send_text(request.substr(at, 7)));
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(peer.answer(), page_bytes(account::CallbackAnswer::not_signed_in));
  ASSERT_TRUE(rig.finish());
  EXPECT_EQ(rig.views().back().problem, kSignInStoppedInBrowserText);
}

TEST_F(SignInCallback, TakesARequestOfExactlyTheMostBytes) {
  SignInRig rig(closed_service());
  rig.start();
  const auto opened = opened_address(opener);
  ASSERT_TRUE(opened);
  std::string request = "GET /callback?state=" + opened->state + "&error=x HTTP/1.1\r\nX-Pad: ";
  // The 4 is for the two line ends that close the request. With a limit of 1000 and 100 bytes so
  // far, 896 letters are added and 1000 come out.
  request += std::string(account::kCallbackRequestBytes - request.size() - 4, 'p') + "\r\n\r\n";
  ASSERT_EQ(request.size(), account::kCallbackRequestBytes);
  // The browser's error still gets a page with status 200. A limit that was off by one would give
  // a 404 here.
  EXPECT_EQ(status_line(ask(opened->port, request)), "HTTP/1.1 200 OK");
  ASSERT_TRUE(rig.finish());
}

TEST_F(SignInCallback, ACodeGetsTheSignedInPageInTheShownWords) {
  SignInRig rig(closed_service());
  // Set before the start, so the words are in place when the first page is made.
  rig.shared.words.with([](auto& words) {
    words["You're signed in"] = "Du bist angemeldet";
    words["Nothing here"] = "Hier ist nichts";
  });
  rig.start();
  const auto opened = opened_address(opener);
  ASSERT_TRUE(opened);
  // This page is expected in its English words, although a translation of Nothing here is set
  // above. Only the page that ends this attempt is looked at for translated words.
  EXPECT_EQ(ask(opened->port, request_for("/nothing")), page_bytes(account::CallbackAnswer::not_here));
  const std::string answer = ask(opened->port, request_for("/callback?code=c1&state=" + opened->state));
  EXPECT_EQ(status_line(answer), "HTTP/1.1 200 OK");
  // The heading has a translation and the message has none, so the message stays in English beside
  // it.
  EXPECT_NE(answer.find("<h1>Du bist angemeldet</h1><p>You can close this page and go back to Brindlet.</p>"),
            std::string::npos);
  ASSERT_TRUE(rig.finish());
  // The page was sent before the exchange, which found no service.
  EXPECT_EQ(rig.views().back().problem, kSignInFailedText);
  // A code alone is not a sign-in: with the exchange failed, no credential may be left in the
  // store.
  EXPECT_EQ(rig.credentials.stored(rig.service.credential_target), std::nullopt);
}

TEST_F(SignInCallback, AStopEndsTheWaitWithoutAProblem) {
  SignInRig rig(closed_service());
  // A stop left from before does not end the next attempt.
  rig.shared.account.sign_in_stop = true;
  rig.start();
  ASSERT_TRUE(opened_address(opener));
  // Three times the 100 ms between two looks at the stop, so an old stop that still counted would
  // have ended the wait by now.
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(rig.done);
  // Looked at every 100 ms while nobody is connected.
  const auto stopped_at = std::chrono::steady_clock::now();
  rig.shared.account.sign_in_stop = true;
  ASSERT_TRUE(rig.finish());
  // Far above the 100 ms between looks, to leave room for a slow machine, yet short enough to show
  // that the stop ended the wait.
  EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, 1500ms);
  const std::vector<SeenView> views = rig.views();
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[0].person, "waiting");
  EXPECT_EQ(views[1].person, "out");
  // The person stopped the sign-in themselves, so the view goes back to signed out without a
  // sentence.
  EXPECT_EQ(views[1].problem, std::nullopt);
}

TEST_F(SignInCallback, QuittingEndsTheWaitWithNothingPublished) {
  SignInRig rig(closed_service());
  rig.start();
  ASSERT_TRUE(opened_address(opener));
  rig.shared.quitting = true;
  ASSERT_TRUE(rig.finish());
  const std::vector<SeenView> views = rig.views();
  // Unlike a stop, quitting publishes no closing view: the last one stays at waiting.
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0].person, "waiting");
}

TEST_F(SignInCallback, TheWaitRunsOut) {
  SignInRig rig(closed_service());
  // Set before the start, so that this attempt runs with the short wait.
  rig.service.host.waits.sign_in_wait = 300ms;
  rig.start();
  ASSERT_TRUE(opened_address(opener));
  ASSERT_TRUE(rig.finish());
  EXPECT_EQ(rig.views().back().person, "out");
  EXPECT_EQ(rig.views().back().problem, kSignInTookTooLongText);
}

TEST_F(SignInCallback, AConnectionHasTwoSecondsToSendItsRequest) {
  SignInRig rig(closed_service());
  // Puts the program's default waits in place of the rig's, as the default limit for a request is
  // what gets measured here.
  rig.service.host.waits = AccountWaits{};
  rig.start();
  const auto opened = opened_address(opener);
  ASSERT_TRUE(opened);
  Peer trickle(opened->port);
  ASSERT_TRUE(trickle.connected());
  // Taken just after connecting, by when the server's count may already be running. The lower
  // bound of 1900 ms allows for that.
  const auto connected_at = std::chrono::steady_clock::now();
  std::atomic<bool> go_on{true};
  std::thread sender([&] {
    // Never a whole request: one byte every 100 ms.
    while (go_on && trickle.send_text("x")) std::this_thread::sleep_for(100ms);
  });
  EXPECT_EQ(status_line(trickle.answer()), "HTTP/1.1 404 Not Found");
  // Read before the join, which would add up to 100 ms of the sender's sleep.
  const auto waited = std::chrono::steady_clock::now() - connected_at;
  go_on = false;
  sender.join();
  EXPECT_GE(waited, 1900ms);
  EXPECT_LT(waited, 5s);
  rig.shared.account.sign_in_stop = true;
  ASSERT_TRUE(rig.finish());
}

// The listener on a real socket, its connections refusing their time-outs as
// a system may refuse them.
class NoTimeOutsListener : public LoopbackListener {
 public:
  explicit NoTimeOutsListener(std::unique_ptr<LoopbackListener> real) : real_(std::move(real)) {}
  std::optional<std::uint16_t> port() override { return real_->port(); }
  bool set_non_blocking() override { return real_->set_non_blocking(); }
  std::unique_ptr<LoopbackConnection> accept_within(std::chrono::milliseconds wait) override {
    std::unique_ptr<LoopbackConnection> accepted = real_->accept_within(wait);
    // No connection within the wait is a normal result and has to stay a null pointer. Wrapped, it
    // would look like a connection and fail at the first read.
    if (!accepted) return nullptr;
    return std::make_unique<Refusing>(std::move(accepted));
  }
  // Only the real listener's own connections are ever waited on.
  LoopbackReady wait_for_any(const std::vector<LoopbackConnection*>& connections,
                             std::chrono::milliseconds wait) override {
    return real_->wait_for_any(connections, wait);
  }

 private:
  // Owns the accepted connection and passes reads and writes on, so the server can still answer
  // it. Only setting the time limits fails.
  class Refusing : public LoopbackConnection {
   public:
    explicit Refusing(std::unique_ptr<LoopbackConnection> real) : real_(std::move(real)) {}
    bool set_time_outs(std::chrono::milliseconds) override { return false; }
    std::optional<std::size_t> read(char* buffer, std::size_t size) override { return real_->read(buffer, size); }
    bool write(std::string_view bytes) override { return real_->write(bytes); }

   private:
    std::unique_ptr<LoopbackConnection> real_;
  };
  std::unique_ptr<LoopbackListener> real_;
};

TEST(CallbackWait, AConnectionWhoseTimeOutsCannotBeSetIsAnsweredNotHere) {
  // Port 0 lets the system choose a free one, which is read back below, so this test does not
  // compete for the sign-in's own ports.
  NoTimeOutsListener listener(listen_on_loopback(0));
  ASSERT_TRUE(listener.set_non_blocking());
  const std::optional<std::uint16_t> port = listener.port();
  ASSERT_TRUE(port);
  AccountClock clock;
  std::atomic<bool> stop{false};
  std::atomic<bool> quitting{false};
  // Calls the wait directly, without a rig: abc is the state it looks for, 60 seconds the whole
  // wait and two seconds the time for a connection. The last member hands each text back
  // untranslated.
  const CallbackWait wait{
      "abc", clock.monotonic() + 60s, 2s, clock, stop, quitting, [](const std::string& english) { return english; }};
  CallbackResult result;
  // result is written by this thread and read only after the join, so it needs no lock.
  std::thread waiter([&] { result = wait_for_callback(listener, wait); });
  // Nothing is sent: the page is the answer to the connection alone.
  Peer browser(*port);
  // Kept in a variable and asserted after the join, since an ASSERT that returned here would leave
  // the thread running on objects being destroyed.
  const bool connected = browser.connected();
  const std::string answer = connected ? browser.answer() : std::string();
  stop = true;
  waiter.join();
  ASSERT_TRUE(connected);
  EXPECT_EQ(answer, page_bytes(account::CallbackAnswer::not_here));
  // The unanswerable connection did not end the wait. It went on until the stop.
  EXPECT_EQ(result.end, CallbackEnd::stopped);
}

// Any local program may open connections to the port and send nothing:
// they are waited on beside the browser's, never before it.
TEST_F(SignInCallback, IdleConnectionsDoNotHoldUpTheBrowsersReturn) {
  SignInRig rig(closed_service());
  rig.service.host.waits = AccountWaits{};  // two seconds for each connection's request
  rig.start();
  const auto opened = opened_address(opener);
  ASSERT_TRUE(opened);
  // Kept alive to the end of the test, as destroying a peer closes its connection and it would no
  // longer be idle.
  const std::vector<std::unique_ptr<Peer>> idle = idle_peers(opened->port, 100);
  ASSERT_EQ(idle.size(), 100u);
  // The browser's return comes after all of them.
  const auto asked_at = std::chrono::steady_clock::now();
  const std::string answer =
      ask(opened->port, request_for("/callback?state=" + opened->state + "&error=access_denied"));
  const auto answered_in = std::chrono::steady_clock::now() - asked_at;
  EXPECT_EQ(answer, page_bytes(account::CallbackAnswer::not_signed_in));
  std::cout << "answered behind 100 idle connections in "
            << std::chrono::duration_cast<std::chrono::milliseconds>(answered_in).count() << " ms\n";
  // Served one after another at two seconds each, 100 silent connections would hold the browser up
  // for 200 seconds. The bound is below even a single one's limit.
  EXPECT_LT(answered_in, 1000ms);
  ASSERT_TRUE(rig.finish());
  EXPECT_EQ(rig.views().back().problem, kSignInStoppedInBrowserText);
}

// More idle connections than are waited on at once: the oldest make room,
// answered "not here", and the newest is still read.
TEST_F(SignInCallback, TheOldestIdleConnectionMakesRoomForANewOne) {
  SignInRig rig(closed_service());
  rig.service.host.waits = AccountWaits{};
  rig.start();
  const auto opened = opened_address(opener);
  ASSERT_TRUE(opened);
  // Ten more than can be pending, so the first ones have to give way. front() is the oldest, as
  // the peers connect in order.
  const std::vector<std::unique_ptr<Peer>> idle = idle_peers(opened->port, kCallbackPendingMost + 10);
  ASSERT_EQ(idle.size(), kCallbackPendingMost + 10);
  const auto asked_at = std::chrono::steady_clock::now();
  EXPECT_EQ(status_line(idle.front()->answer()), "HTTP/1.1 404 Not Found");
  // A second is half of what a connection is given to send its request, so an answer this soon
  // speaks for making room rather than for running out of time.
  EXPECT_LT(std::chrono::steady_clock::now() - asked_at, 1000ms);
  EXPECT_EQ(ask(opened->port, request_for("/callback?state=" + opened->state + "&error=access_denied")),
            page_bytes(account::CallbackAnswer::not_signed_in));
  ASSERT_TRUE(rig.finish());
}

TEST_F(SignInCallback, ABrowserThatCannotBeOpenedIsThePlayersProblem) {
  SignInRig rig(closed_service());
  const char* path = getenv("PATH");
  const std::string saved = path ? path : "";
  // Points PATH at a folder without any opener in it, so starting the browser fails.
  setenv("PATH", (home.path() / "empty").c_str(), 1);
  rig.start();
  // Kept in a variable so that PATH is put back before the first ASSERT. A failing one returns at
  // once and would leave the changed PATH to the tests that follow.
  const bool ended = rig.finish(5s);
  setenv("PATH", saved.c_str(), 1);
  ASSERT_TRUE(ended);
  const std::vector<SeenView> views = rig.views();
  ASSERT_EQ(views.size(), 2u);
  // The waiting view comes out before the browser is tried, so a failed start shows up as a second
  // view.
  EXPECT_EQ(views[0].person, "waiting");
  EXPECT_EQ(views[1].person, "out");
  EXPECT_EQ(views[1].problem, std::string(browser_failed_text()));
  // The pages translate it by these very words.
  std::ifstream keys(std::string(BRINDLET_SOURCE_DIR) + "/tools/lang-keys.json");
  const std::string all((std::istreambuf_iterator<char>(keys)), std::istreambuf_iterator<char>());
  // The quotes are part of what is looked for, so the sentence has to be a whole string in the
  // file and not a piece of a longer one. If the file can't be read, all is empty and this fails
  // too.
  EXPECT_NE(all.find("\"" + std::string(browser_failed_text()) + "\""), std::string::npos);
}

TEST_F(SignInCallback, AnAddressThatIsNotHttpsIsNeverOpened) {
  // The other tests use plain http on the loopback address and do get their browser opened. Here
  // the host is not this machine, so the same scheme is refused before anything is opened.
  SignInRig rig({"http://id.example.com", "Ab12Cd34Ef56Gh78", "https://api.example.com"});
  rig.start();
  ASSERT_TRUE(rig.finish(5s));
  EXPECT_EQ(opener.take(), std::nullopt);
  EXPECT_EQ(rig.views().back().problem, kSignInFailedText);
}

TEST_F(SignInCallback, WhileSignedInOnlyASyncIsDue) {
  SignInRig rig(closed_service());
  account::Saved record;
  record.user = "u-1";
  // Set before the start, so the attempt finds somebody signed in already and has no need of a
  // browser.
  rig.service.current = record;
  // An hour ahead, so that the two checks below can tell that the attempt brought the sync
  // forward: its new time must lie between before and now.
  rig.service.sync_due = std::chrono::steady_clock::now() + 1h;
  const auto before = std::chrono::steady_clock::now();
  rig.start();
  ASSERT_TRUE(rig.finish(5s));
  EXPECT_LE(rig.service.sync_due, std::chrono::steady_clock::now());
  EXPECT_GE(rig.service.sync_due, before);
  ASSERT_TRUE(rig.service.fast_window_end);
  // The fast window reaches at least 900 seconds, a quarter of an hour, past the start of the
  // attempt.
  EXPECT_GE(*rig.service.fast_window_end, before + 900s);
  EXPECT_EQ(opener.take(), std::nullopt);
  EXPECT_TRUE(rig.views().empty());
}

}  // namespace
}  // namespace brindlet
