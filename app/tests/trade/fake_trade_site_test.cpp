// Under ThreadSanitizer: FakeTradeSite

#include "fake_trade_site.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "net/http_client.h"

namespace brindlet {
namespace {

using fake_trade::Endpoint;
using fake_trade::FakeTradeSite;

// Polls `done` for up to 10 s: a held request reaches the site in its own time.
bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One last look after the final sleep, so a condition that came true during it still counts.
  return done();
}

TEST(FakeTradeSite, RulesAreReadLikeTheSiteWritesThem) {
  // Five entries go in and two come out: "1:2" is a field short, "x:1:1" does not start with a
  // number and "3:4:5:6" has a field too many. The space before 15 does no harm.
  auto rules = fake_trade::parse_site_rules("8:10:60, 15:60:120,1:2,x:1:1,3:4:5:6");
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[1].hits, 15u);
  EXPECT_EQ(rules[1].period, 60u);
  EXPECT_EQ(rules[1].penalty, 120u);
}

TEST(FakeTradeSite, BreakingARuleLocksTheClientOutForThePenalty) {
  // The site's clock, in milliseconds while the rules and headers count seconds. It stands still
  // until the test moves it, so the first three searches fall inside one 10 s window however
  // slowly they run.
  std::atomic<std::uint64_t> now{0};
  FakeTradeSite site("2:10:30", [&] { return now.load(); });
  auto client = *build_http_client(5);
  auto search = [&] {
    return client.send(HttpRequest{"POST", site.base() + "/api/trade2/search/poe2/Standard", {}, "{}"});
  };
  auto first = search();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  EXPECT_EQ(first->header("x-rate-limit-rules"), "Ip");
  EXPECT_EQ(first->header("x-rate-limit-ip"), "2:10:30");
  EXPECT_EQ(first->header("x-rate-limit-ip-state"), "1:10:0");
  EXPECT_EQ(search()->status, 200);
  auto broken = search();
  EXPECT_EQ(broken->status, 429);
  EXPECT_EQ(broken->header("retry-after"), "30");
  EXPECT_EQ(broken->header("x-rate-limit-ip-state"), "3:10:30");
  // The 30 s penalty began at 0, so 10 s are left at 20,000 ms. The search refused here does not
  // extend it: at exactly 30,000 the next one gets a 200.
  now = 20'000;
  EXPECT_EQ(search()->header("retry-after"), "10");
  now = 30'000;
  EXPECT_EQ(search()->status, 200);
  // Other kinds count on their own.
  EXPECT_EQ(client.get(site.base() + "/api/trade2/fetch/none?query=q")->body, R"({"result":[null]})");

  auto log = site.requests(Endpoint::search);
  // Refused searches are logged too, while the fetch above is not counted under this endpoint.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[3].at, 20'000u);
  EXPECT_EQ(log[3].status, 429);
  EXPECT_EQ(log[0].target, "/api/trade2/search/poe2/Standard");
}

TEST(FakeTradeSite, AHeldEndpointAnswersOnlyOnceReleasedWhileTheOthersGoOn) {
  FakeTradeSite site;
  site.set_data("stats", R"({"result":[]})");
  site.hold(Endpoint::data);
  auto stats = std::async(std::launch::async,
                          [&] { return build_http_client(10)->get(site.base() + "/api/trade2/data/stats"); });
  // Without this wait the checks below could pass merely because the request had not arrived yet.
  ASSERT_TRUE(eventually([&] { return site.waiting(Endpoint::data) == 1; }));
  auto client = *build_http_client(5);
  EXPECT_EQ(client.send(HttpRequest{"POST", site.base() + "/api/trade2/search/poe2/Standard", {}, "{}"})->status, 200);
  EXPECT_EQ(stats.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  // A held request counts as waiting and joins the log once it is answered.
  EXPECT_TRUE(site.requests(Endpoint::data).empty());
  site.release(Endpoint::data);
  auto answer = stats.get();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, R"({"result":[]})");
  EXPECT_EQ(site.requests(Endpoint::data).size(), 1u);
  EXPECT_EQ(site.waiting(Endpoint::data), 0u);
}

TEST(FakeTradeSite, StoppingLetsAHeldRequestGo) {
  auto site = std::make_unique<FakeTradeSite>();
  site->hold(Endpoint::fetch);
  // Taken beforehand and copied into the thread, so the request does not touch the site object
  // while reset() destroys it.
  const std::string url = site->base() + "/api/trade2/fetch/a?query=q";
  auto fetch = std::async(std::launch::async, [url] { return build_http_client(10)->get(url); });
  ASSERT_TRUE(eventually([&] { return site->waiting(Endpoint::fetch) == 1; }));
  site.reset();
  EXPECT_EQ(fetch.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

}  // namespace
}  // namespace brindlet
