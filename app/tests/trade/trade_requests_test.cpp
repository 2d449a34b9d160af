// Under ThreadSanitizer: TradeRequests

#include "trade/trade_requests.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace brindlet {
namespace {

// Time passes only when the worker sleeps.
class FakeClock : public TradeClock {
 public:
  // The clock needs no lock: send_limited runs on the test's thread, and the site's server thread
  // never touches it.
  std::uint64_t now() override { return now_; }
  void sleep_ms(std::uint64_t ms) override {
    now_ += ms;
    ++sleeps;
  }
  std::uint64_t now_ = 0;
  int sleeps = 0;
};

struct Reply {
  int status;
  httplib::Headers headers;
  std::string body;
};

// A stand-in trade site that answers from a script, then with 200 "{}".
class Site {
 public:
  Site() {
    // Both routes match any path, so the script alone decides the answer. Only POST bodies are
    // recorded.
    server_.Get(".*", [this](const httplib::Request&, httplib::Response& res) { answer(res); });
    server_.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
      {
        // The inner scope releases the lock before answer() takes it again. The mutex is not
        // recursive, so holding it across that call would deadlock.
        std::lock_guard g(lock_);
        bodies.push_back(req.body);
      }
      answer(res);
    });
    // Binding happens before the thread starts, so url() has a real port as soon as the
    // constructor ends. The loop below then waits until the server accepts requests.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Site() {
    // Stopping makes listen_after_bind return; without it the join would wait for ever.
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path = "/api/trade2/fetch/a") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  void script(std::vector<Reply> replies) {
    std::lock_guard g(lock_);
    replies_ = std::move(replies);
  }
  int hits() const { return hits_; }
  // Written under the lock by the server thread. The tests read it after send_limited has
  // returned, when the handler has already stored the body.
  std::vector<std::string> bodies;

 private:
  void answer(httplib::Response& res) {
    ++hits_;
    std::lock_guard g(lock_);
    Reply r{200, {}, "{}"};
    // Replies are used up from the front, one for each request, and the default 200 "{}" takes
    // over once the script is empty.
    if (!replies_.empty()) {
      r = replies_.front();
      replies_.erase(replies_.begin());
    }
    res.status = r.status;
    for (auto& [k, v] : r.headers) res.set_header(k, v);
    res.set_content(r.body, "application/json");
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex lock_;
  std::vector<Reply> replies_;
  std::atomic<int> hits_{0};
};

HttpRequest get(std::string url) {
  HttpRequest r;
  r.url = std::move(url);
  return r;
}

struct Fixture {
  Fixture() : requester(*build_http_client(5), clock) {}
  // Declared before requester, which is constructed with it.
  FakeClock clock;
  TradeRequester requester;
  Site site;
  int limited_calls = 0;
  int searching_again = 0;
  // The first hook tells whether the job is still wanted, here always; the other two count how
  // often a wait is announced and how often the search is reported as resumed.
  LimitHooks hooks{[] { return true; }, [this](std::uint64_t) { ++limited_calls; }, [this] { ++searching_again; }};
};

TEST(TradeRequests, AFreshWorkerSendsOneRequestOfAKindEverySixSeconds) {
  Fixture f;
  auto first = f.requester.send_limited(RequestKind::fetch, get(f.site.url()), f.hooks);
  ASSERT_TRUE(std::holds_alternative<std::string>(first));
  EXPECT_EQ(f.clock.now_, 0u);
  auto second = f.requester.send_limited(RequestKind::fetch, get(f.site.url()), f.hooks);
  ASSERT_TRUE(std::holds_alternative<std::string>(second));
  // The first request went out at 0, so the second may go at 6000, which takes 60 sleeps of 100
  // ms.
  EXPECT_EQ(f.clock.now_, 6000u);
  EXPECT_EQ(f.clock.sleeps, 60);  // never more than 100 ms at a time
  EXPECT_EQ(f.searching_again, 1);
  // Another kind has its own budget.
  ASSERT_TRUE(std::holds_alternative<std::string>(
      f.requester.send_limited(RequestKind::search, HttpRequest{"POST", f.site.url("/s"), {}, "{\"q\":1}"}, f.hooks)));
  EXPECT_EQ(f.clock.now_, 6000u);
  EXPECT_EQ(f.site.bodies.back(), "{\"q\":1}");
}

TEST(TradeRequests, LearnedRulesShapeTheNextWaits) {
  Fixture f;
  f.site.script({{200,
                  {{"X-Rate-Limit-Rules", "Ip"}, {"X-Rate-Limit-Ip", "5:10:60"}, {"X-Rate-Limit-Ip-State", "1:10:0"}},
                  "{}"}});
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(
        std::holds_alternative<std::string>(f.requester.send_limited(RequestKind::search, get(f.site.url()), f.hooks)));
  }
  EXPECT_EQ(f.clock.now_, 0u);  // five in the window are allowed at once
  // The header's "5:10:60" allows five requests in 10 seconds; the learned window is 11000 ms, one
  // second longer than announced.
  EXPECT_EQ(f.requester.limiter(RequestKind::search).rules, (std::vector<LimitRule>{{5, 11000}}));
  ASSERT_TRUE(
      std::holds_alternative<std::string>(f.requester.send_limited(RequestKind::search, get(f.site.url()), f.hooks)));
  // All five earlier requests were sent at 0, so the sixth has to wait until they leave the 11000
  // ms window.
  EXPECT_EQ(f.clock.now_, 11000u);
}

TEST(TradeRequests, TooManyRequestsIsSentAgainThenRefused) {
  Fixture f;
  f.site.script({{429, {{"Retry-After", "2"}}, ""}, {200, {}, "{\"id\":\"q\"}"}});
  auto ok = f.requester.send_limited(RequestKind::search, get(f.site.url()), f.hooks);
  ASSERT_TRUE(std::holds_alternative<std::string>(ok));
  EXPECT_EQ(std::get<std::string>(ok), "{\"id\":\"q\"}");
  EXPECT_EQ(f.site.hits(), 2);
  EXPECT_EQ(f.clock.now_, 6000u);  // the initial rule's 6 s outlast the 2 s of retry-after

  Fixture g;
  // The fourth reply would succeed, but it is never asked for: the third 429 ends the attempts,
  // which the count of 3 hits confirms.
  g.site.script({{429, {}, ""}, {429, {}, ""}, {429, {}, ""}, {200, {}, "{}"}});
  auto refused = g.requester.send_limited(RequestKind::fetch, get(g.site.url()), g.hooks);
  ASSERT_TRUE(std::holds_alternative<TradeRefused>(refused));
  EXPECT_EQ(std::get<TradeRefused>(refused).text, "It is limiting searches. Try again later.");
  EXPECT_EQ(g.site.hits(), 3);
}

TEST(TradeRequests, ErrorStatusesGoToTheReader) {
  Fixture f;
  // A 400 still returns its body as a plain string, not as TradeRefused, so that whoever parses
  // the answer can find the site's own message in it.
  f.site.script({{400, {}, R"({"error":{"code":2,"message":"Invalid query"}})"}});
  auto r = f.requester.send_limited(RequestKind::search, get(f.site.url()), f.hooks);
  ASSERT_TRUE(std::holds_alternative<std::string>(r));
  EXPECT_NE(std::get<std::string>(r).find("Invalid query"), std::string::npos);
}

TEST(TradeRequests, AJobThatIsGoneStopsTheWaitWithoutSending) {
  Fixture f;
  ASSERT_TRUE(
      std::holds_alternative<std::string>(f.requester.send_limited(RequestKind::fetch, get(f.site.url()), f.hooks)));
  int checks = 0;
  LimitHooks closing = f.hooks;
  // True for four checks and false at the fifth. With one check before each 100 ms sleep, that is
  // four sleeps and a clock at 400.
  closing.current = [&] { return ++checks < 5; };
  auto r = f.requester.send_limited(RequestKind::fetch, get(f.site.url()), closing);
  EXPECT_TRUE(std::holds_alternative<TradeStopped>(r));
  EXPECT_EQ(f.site.hits(), 1);
  EXPECT_EQ(f.clock.now_, 400u);  // stopped within one 100 ms step
}

TEST(TradeRequests, ShortWaitsAreNotShownAndNoAnswerIsOffline) {
  Fixture f;
  // Replaces the initial rule by hand with one request in 800 ms, so the second request waits far
  // less than the usual six seconds.
  f.requester.limiter(RequestKind::fetch).rules = {{1, 800}};
  ASSERT_TRUE(
      std::holds_alternative<std::string>(f.requester.send_limited(RequestKind::fetch, get(f.site.url()), f.hooks)));
  ASSERT_TRUE(
      std::holds_alternative<std::string>(f.requester.send_limited(RequestKind::fetch, get(f.site.url()), f.hooks)));
  EXPECT_EQ(f.clock.now_, 800u);
  EXPECT_EQ(f.searching_again, 0);
  // The limited hook does run for this wait; only the report of searching again is left out.
  EXPECT_GT(f.limited_calls, 0);

  // Nothing is expected to listen on port 1, so the connection fails. The exchange kind has not
  // been used yet and adds no wait of its own.
  auto gone = f.requester.send_limited(RequestKind::exchange, get("http://127.0.0.1:1/none"), f.hooks);
  EXPECT_TRUE(std::holds_alternative<TradeOffline>(gone));
}

}  // namespace
}  // namespace brindlet
