// How the worker shows its progress: a state stored for the job it serves,
// and a rate-limit wait shown on every waiting check and on the market
// search, with the events each sends, against the real shared state.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "support/stepped_clock.h"
#include "support/temp_folder.h"
#include "trade/trade_views.h"
#include "trade/trade_worker.h"

namespace brindlet {
namespace {

using Kind = CheckState::Kind;

// A state as the table gives it: a "limited" one's until in milliseconds
// from the moment the case starts. After the step, kRenewed stands for the
// wait's own end, now + wait.
constexpr std::int64_t kRenewed = INT64_MIN;

struct Shown {
  Kind kind;
  std::int64_t until = 0;
};

// The step of a case: a wait of so many milliseconds, or a state stored for
// a job.
struct Wait {
  std::uint64_t ms;
};
struct Store {
  JobKey job;
  Shown state;
};

struct Case {
  const char* what;
  std::optional<Shown> market;  // none: no search yet
  bool adding;
  std::vector<Shown> checks;  // ids 1, 2, ..., each in its second run
  std::variant<Wait, Store> step;
  std::optional<Shown> market_after;
  bool offers_kept;  // the two offers and three pending ids
  std::vector<Shown> checks_after;
  std::vector<std::string> events;
};

constexpr std::uint64_t kGeneration = 5;
constexpr std::uint64_t kRun = 2;

CheckState state_of(Shown shown, std::uint64_t start) {
  if (shown.kind == Kind::limited) return CheckState::limited(start + shown.until);
  if (shown.kind == Kind::refused) return CheckState::refused("It is limiting searches. Try again later.");
  return CheckState::of(shown.kind);
}

// The until a shown state must have; a renewed one lies between the ends of
// waits that began at the case's start and at its step's end.
void expect_state(const CheckState& got, Shown want, std::uint64_t start, std::uint64_t end, std::uint64_t wait,
                  const std::string& whose) {
  EXPECT_EQ(got.kind, want.kind) << whose;
  if (want.kind != Kind::limited) return;
  if (want.until == kRenewed) {
    EXPECT_GE(got.until, start + wait) << whose;
    EXPECT_LE(got.until, end + wait) << whose;
  } else {
    EXPECT_EQ(got.until, start + want.until) << whose;
  }
}

TEST(WorkerStatus, StatesAndWaitsReachOnlyTheirSubjects) {
  const Shown searching{Kind::searching}, passed{Kind::limited, -1000}, ahead{Kind::limited, 3000};
  const Shown renewed{Kind::limited, kRenewed};
  const Shown empty{Kind::empty}, offline{Kind::offline}, refused{Kind::refused}, listed{Kind::listed};
  const JobKey market_job = JobKey::market(kGeneration);
  const Case cases[] = {
      {"a wait of 1200 ms shows no new wait but renews one that passed",
       searching,
       false,
       {searching, passed},
       Wait{1200},
       searching,
       true,
       {searching, renewed},
       {"price"}},
      {"a wait of 5000 ms turns every search into a wait and keeps an until still ahead",
       searching,
       false,
       {searching, ahead, empty},
       Wait{5000},
       renewed,
       true,
       {renewed, ahead, empty},
       {"price", "market"}},
      {"a market wait that passed is renewed by a short wait",
       passed,
       false,
       {},
       Wait{1200},
       renewed,
       true,
       {},
       {"market"}},
      {"a market wait still ahead is kept", ahead, false, {}, Wait{5000}, ahead, true, {}, {}},
      {"a listed market search does not turn into a wait", listed, false, {}, Wait{5000}, listed, true, {}, {}},
      {"before the first search a wait shows nothing", std::nullopt, false, {}, Wait{5000}, std::nullopt, true, {}, {}},
      {"a final state while adding keeps the offers",
       searching,
       true,
       {},
       Store{market_job, refused},
       refused,
       true,
       {},
       {"market"}},
      {"a final state of a new search empties the offers",
       searching,
       false,
       {},
       Store{market_job, offline},
       offline,
       false,
       {},
       {"market"}},
      {"an empty answer of a new search empties the offers",
       searching,
       false,
       {},
       Store{market_job, empty},
       empty,
       false,
       {},
       {"market"}},
      {"storing a wait keeps the offers", searching, false, {}, Store{market_job, ahead}, ahead, true, {}, {"market"}},
      {"storing searching keeps the offers",
       passed,
       false,
       {},
       Store{market_job, searching},
       searching,
       true,
       {},
       {"market"}},
      {"a stale generation is silent",
       searching,
       false,
       {},
       Store{JobKey::market(kGeneration - 1), empty},
       searching,
       true,
       {},
       {}},
      {"the current check takes its state",
       searching,
       false,
       {searching},
       Store{JobKey::price(1, kRun), empty},
       searching,
       true,
       {empty},
       {"price"}},
      {"a closed check is silent",
       searching,
       false,
       {searching},
       Store{JobKey::price(9, kRun), empty},
       searching,
       true,
       {searching},
       {}},
      {"a check searched again since is silent",
       searching,
       false,
       {searching},
       Store{JobKey::price(1, kRun - 1), empty},
       searching,
       true,
       {searching},
       {}},
      {"no job stores nothing",
       searching,
       false,
       {searching},
       Store{JobKey::none(), empty},
       searching,
       true,
       {searching},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempFolder folder;
    Shared shared(folder.path() / "config.json");
    RecordingEventSender events;
    EventTradeViews views(trade_reach(shared), events);
    testing::SteppedClock clock;
    TradeWorker worker(trade_reach(shared), events, views, std::nullopt, clock);

    const std::uint64_t start = now_ms();
    shared.market.market_state.with([&](MarketState& m) {
      m.generation = kGeneration;
      m.adding = c.adding;
      if (c.market) m.state = state_of(*c.market, start);
      m.offers.resize(2);
      m.offers[0].listing.id = "a";
      m.offers[1].listing.id = "b";
      m.pending_ids = {"c", "d", "e"};
    });
    shared.trade.price_window.with([&](PriceWindow& w) {
      for (std::size_t i = 0; i < c.checks.size(); ++i) {
        Check check;
        check.id = i + 1;
        check.search_serial = kRun;
        check.state = state_of(c.checks[i], start);
        w.checks.push_back(std::move(check));
      }
    });

    std::uint64_t wait = 0;
    if (const auto* w = std::get_if<Wait>(&c.step)) {
      wait = w->ms;
      mark_limited(views, trade_reach(shared), wait);
    } else {
      const auto& store = std::get<Store>(c.step);
      worker.set_current_job(store.job);
      worker.update_market_status(state_of(store.state, start));
    }
    const std::uint64_t end = now_ms();

    MarketState m = shared.market.market_state.copy();
    ASSERT_EQ(m.state.has_value(), c.market_after.has_value());
    if (m.state) expect_state(*m.state, *c.market_after, start, end, wait, "market");
    EXPECT_EQ(m.offers.size(), c.offers_kept ? 2u : 0u);
    // The ids not fetched yet survive every report: a request for more can
    // still fetch them after a failed batch.
    EXPECT_EQ(m.pending_ids.size(), 3u);
    PriceWindow w = shared.trade.price_window.copy();
    ASSERT_EQ(w.checks.size(), c.checks_after.size());
    for (std::size_t i = 0; i < w.checks.size(); ++i) {
      expect_state(w.checks[i].state, c.checks_after[i], start, end, wait, "check " + std::to_string(i + 1));
    }
    std::vector<std::string> sent;
    for (const PostedEvent& e : events.events()) sent.push_back(e.name);
    EXPECT_EQ(sent, c.events);
  }
}

}  // namespace
}  // namespace brindlet
