// Under ThreadSanitizer: StatListAsks
//
// The stat list's read side: the kept static data, the asks for it over the
// worker's real channel with an injected monotonic clock, and the entries as
// the pickers get them.
#include "trade/stat_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace brindlet {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;

// Holds the sending end inside a TradePart and keeps the receiving end, so a test can count the
// jobs that a worker would get. No worker runs, so the data stays missing until a test puts it in.
class StatListAsks : public ::testing::Test {
 protected:
  StatListAsks() {
    auto [sender, receiver] = make_channel<TradeJob>();
    trade.price_requests = std::move(sender);
    jobs = std::move(receiver);
  }

  // The refresh jobs sent since the last look; any other job fails.
  int refreshes() {
    int n = 0;
    // Empties the channel, so each call counts only what was sent after the previous one.
    while (auto job = jobs.try_recv()) {
      EXPECT_EQ(job->kind, TradeJob::Kind::refresh);
      ++n;
    }
    return n;
  }

  TradePart trade;
  Receiver<TradeJob> jobs;
  // Times are passed in as offsets from this point, so thirty seconds go by without waiting.
  const steady_clock::time_point start = steady_clock::now();
};

// Through the Market tab's list: null while the data is missing.
TEST_F(StatListAsks, AsksAtMostOnceInThirtySecondsWhileTheDataIsMissing) {
  struct Step {
    const char* what;
    milliseconds at;  // after `start`
    int asks;
  };
  // The steps share one fixture and must stay in order. An ask needs more than 30 s since the last
  // one: at 30 s exactly there is none, at 31 s there is, and 61.001 s is 30.001 s after that. A
  // time before the last ask sends nothing.
  const Step steps[] = {
      {"the first call", milliseconds(0), 1},         {"10 s later", seconds(10), 0},
      {"exactly 30 s after the ask", seconds(30), 0}, {"31 s after it", seconds(31), 1},
      {"a clock that went back", seconds(20), 0},     {"30.001 s after the second ask", milliseconds(61'001), 1},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(write_market_mods(market_mod_list(trade, start + s.at)), "null");
    EXPECT_EQ(refreshes(), s.asks);
  }
  auto data = std::make_shared<TradeData>();
  data->stats.entries = {{"explicit.stat_1", {}, "# to maximum Life", ModKind::explicit_},
                         {"explicit.stat_2", {"explicit.stat_3"}, "# to maximum Life", ModKind::crafted}};
  trade.trade_data.replace(data);
  // Once data is there no age makes it stale: even after 100,000 s the same object comes back and
  // no job is sent.
  for (auto later : {seconds(62), seconds(200), seconds(100'000)}) {
    EXPECT_EQ(trade_stats_cached(trade, start + later), data);
    EXPECT_EQ(market_mod_list(trade, start + later), data->stats.entries);
  }
  EXPECT_EQ(refreshes(), 0);
}

TEST_F(StatListAsks, CallersAtOneMomentSendOneAsk) {
  std::vector<std::thread> callers;
  std::atomic<int> nothing{0};
  for (int t = 0; t < 8; ++t) {
    callers.emplace_back([&] {
      // All 400 calls pass the same moment, so checking the last ask and recording the new one
      // must be a single step; otherwise two threads could both send.
      for (int i = 0; i < 50; ++i) nothing += trade_stats_cached(trade, start) == nullptr;
    });
  }
  // Joined before counting, so no caller can still add a job.
  for (auto& c : callers) c.join();
  EXPECT_EQ(nothing.load(), 400);
  EXPECT_EQ(refreshes(), 1);
}

TEST_F(StatListAsks, AnAskTheWorkerCannotTakeStillWaitsItsTime) {
  { Receiver<TradeJob> gone = std::move(jobs); }
  // The receiver is gone, yet the ask returns true and starts the wait. The result says that an
  // ask was due, not that it arrived, and a dead worker is not asked on each call.
  EXPECT_TRUE(trade.price_requests.ask_for_static_data(start));
  EXPECT_FALSE(trade.price_requests.ask_for_static_data(start + seconds(10)));
  EXPECT_TRUE(trade.price_requests.ask_for_static_data(start + seconds(31)));
  // Other jobs go as before.
  EXPECT_FALSE(trade.price_requests.send(TradeJob::price(1, 1)));
}

TEST(MarketMods, WritesTheEntriesInTheirOrder) {
  struct Case {
    const char* what;
    // No list and an empty list are different answers: null while the data is missing, [] when
    // there are no entries.
    std::optional<std::vector<MarketMod>> mods;
    const char* json;
  };
  const Case cases[] = {
      {"no list", std::nullopt, "null"},
      {"an empty list", std::vector<MarketMod>{}, "[]"},
      {"entries",
       std::vector<MarketMod>{
           {"explicit.stat_1", {}, "# to maximum Life", ModKind::explicit_},
           {"pseudo.total_life", {"pseudo.other"}, "+# total maximum Life", ModKind::pseudo},
           {"explicit.stat_2", {"explicit.stat_3", "explicit.stat_4"}, "# to maximum Life", ModKind::crafted}},
       R"([{"id":"explicit.stat_1","also":[],"text":"# to maximum Life","kind":"explicit"},)"
       R"({"id":"pseudo.total_life","also":["pseudo.other"],"text":"+# total maximum Life","kind":"pseudo"},)"
       R"({"id":"explicit.stat_2","also":["explicit.stat_3","explicit.stat_4"],"text":"# to maximum Life","kind":"crafted"}])"},
  };
  // The entries case repeats one text under two kinds; both are written, in the given order and
  // without merging.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(write_market_mods(c.mods), c.json);
  }
}

}  // namespace
}  // namespace brindlet
