// Under ThreadSanitizer: TradeWorker

#include "trade/trade_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fake_trade_site.h"
#include "support/stepped_clock.h"
#include "support/temp_folder.h"
#include "support/test_files.h"
#include "trade/search_history.h"

namespace brindlet {
namespace {

using fake_trade::Endpoint;
using fake_trade::FakeTradeSite;
using fake_trade::ForcedReply;
using Kind = CheckState::Kind;

using testing::SteppedClock;

// The worker calls these from its own thread, so the counters are atomic.
class CountingViews : public TradeViews {
 public:
  void show_price() override { ++prices; }
  void emit_market() override { ++markets; }
  std::atomic<int> prices{0};
  std::atomic<int> markets{0};
};

std::string fixture(const std::string& name) {
  return testing::read_file(std::string(BRINDLET_TEST_DATA) + "/trade2/samples/" + name);
}

// A worker on its own thread, talking to a fake site on the worker's clock.
struct Fixture {
  explicit Fixture(std::string_view rules = "8:10:60,15:60:120", bool with_client = true, TradeSteps steps = {})
      : site(rules, [this] { return clock.now(); }), shared(folder.path() / "config.json") {
    // Seven listings, which is where the sevens in the tests below come from.
    site.add_listings(fixture("ee2/fetch-standard-7-items.json"));
    shared.trade.trade_site = site.base();
    shared.settings.app_settings.with([](AppConfig& c) { c.price.league = "Standard"; });
    // The sending end goes into the shared state, where tests post jobs; the receiving end moves
    // into the worker's thread.
    auto [sender, receiver] = make_channel<TradeJob>();
    shared.trade.price_requests = std::move(sender);
    std::optional<HttpClient> client;
    if (with_client) client.emplace(*build_http_client(5));
    // Started last, when the site address, league and sender are in place, because the worker may
    // read them at once. The client and the receiver can only be moved, so the lambda takes them
    // over and is mutable to pass the client on.
    thread = std::thread(
        [this, client = std::move(client), receiver = std::move(receiver), steps = std::move(steps)]() mutable {
          TradeWorker worker(trade_reach(shared), events, views, std::move(client), clock, std::move(steps));
          worker.run(receiver);
          ended = true;
        });
  }
  ~Fixture() {
    // The order matters. The quit flag comes first, so a worker that wakes finds it raised;
    // closing the channel wakes one that waits for a job, and releasing the clock frees one held
    // in a sleep. Only then can join return.
    shared.quitting = true;
    shared.trade.price_requests.close();
    clock.release();
    thread.join();
  }

  // A check with a search of its own, posted to the worker.
  void add_check(std::uint64_t id, std::uint64_t serial = 1) {
    Search search;
    search.base = "Expert Waxed Jacket";
    add_item_check(id, Item{}, search, serial);
  }
  void add_item_check(std::uint64_t id, Item item, std::optional<Search> search, std::uint64_t serial = 1) {
    shared.trade.price_window.with([&](PriceWindow& s) {
      Check check;
      check.id = id;
      check.search_serial = serial;
      check.item = std::move(item);
      check.search = std::move(search);
      s.checks.push_back(std::move(check));
    });
    // Sent after the check is in the window. The job carries only the id and serial, so a worker
    // that received it earlier would find no such check.
    shared.trade.price_requests.send(TradeJob::price(id, serial));
  }
  // Check 1 is searched; then check 2 must wait ten minutes for the limit
  // of `slow` and the clock is held during that wait.
  void second_check_waits(Endpoint slow) {
    // One request in 600 seconds. The rule is set before check 1, whose answer teaches it to the
    // worker and whose request also uses it up.
    site.set_rules(slow, "1:600:600");
    add_check(1);
    EXPECT_EQ(final_state(1).kind, Kind::found);
    // 100 seconds ahead lies well inside the 600 second wait, so the clock stops in the middle of
    // it. The hold is set before check 2 is posted, or the worker could sleep straight past that
    // point.
    clock.hold_at(clock.now() + 100'000);
    add_check(2);
    ASSERT_TRUE(clock.reached_hold());
  }
  void close_check(std::uint64_t id) {
    shared.trade.price_window.with(
        [&](PriceWindow& s) { std::erase_if(s.checks, [&](const Check& c) { return c.id == id; }); });
  }
  // Returns a copy taken under the lock, or nullopt once the check has been closed.
  std::optional<CheckState> state_of(std::uint64_t id) {
    return shared.trade.price_window.with([&](PriceWindow& s) -> std::optional<CheckState> {
      for (auto& c : s.checks) {
        if (c.id == id) return c.state;
      }
      return std::nullopt;
    });
  }
  // Waits (with a generous deadline against a hang) for a check to end.
  CheckState final_state(std::uint64_t id) {
    // 6000 rounds of 10 ms give up to a minute of real time; the stepped clock plays no part here.
    // Searching and limited are the two states a run passes through, so any other state is its
    // end.
    for (int i = 0; i < 6000; ++i) {
      auto state = state_of(id);
      if (state && state->kind != Kind::searching && state->kind != Kind::limited) return *state;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "check " << id << " never ended";
    return {};
  }

  // What the market commands do: a new search (or a request for more) raises
  // the generation and posts a market job.
  // `sort` goes with the search, before the worker can read it.
  std::uint64_t start_market(const std::string& text, bool more = false, std::optional<Sort> sort = std::nullopt) {
    // The new generation and the searching state are set under one lock. Otherwise market_end
    // could see the new generation together with the finished state of the search before it.
    std::uint64_t generation = shared.market.market_state.with([&](MarketState& m) {
      ++m.generation;
      // A request for more continues the present search, so it keeps that search and ignores the
      // text.
      if (!more) m.search = MarketSearch{text, {}, {}, std::nullopt};
      if (sort) m.search.sort = *sort;
      m.adding = more;
      m.state = CheckState::of(Kind::searching);
      return m.generation;
    });
    shared.trade.price_requests.send(TradeJob::market(more, generation));
    return generation;
  }
  MarketState market() { return shared.market.market_state.copy(); }
  // Waits for the market search of a generation to end.
  MarketState market_end(std::uint64_t generation) {
    for (int i = 0; i < 6000; ++i) {
      auto m = market();
      bool waiting = m.state && (m.state->kind == Kind::searching || m.state->kind == Kind::limited);
      // The generation must match too, or the end of an earlier search would be taken for this
      // one's.
      if (m.generation == generation && m.state && !waiting) return m;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "market search " << generation << " never ended";
    return {};
  }

  testing::TempFolder folder;
  // Declared before site and thread, which both read it, so it is built before them and destroyed
  // after them.
  SteppedClock clock;
  FakeTradeSite site;
  Shared shared;
  RecordingEventSender events;
  CountingViews views;
  std::atomic<bool> ended{false};  // the worker's run returned
  std::thread thread;
};

std::vector<int> statuses(const std::vector<fake_trade::LoggedRequest>& requests) {
  std::vector<int> out;
  for (const auto& r : requests) out.push_back(r.status);
  return out;
}

TEST(TradeWorker, FiftySearchesStayInsideTheSiteRules) {
  Fixture f;
  for (std::uint64_t id = 1; id <= 50; ++id) f.add_check(id);
  for (std::uint64_t id = 1; id <= 50; ++id) {
    CheckState state = f.final_state(id);
    ASSERT_EQ(state.kind, Kind::found) << id << " " << state.message;
    ASSERT_TRUE(state.found);
    EXPECT_EQ(state.found->total, 7u);
    EXPECT_EQ(state.found->listings.size(), 7u);
  }
  auto searches = f.site.requests(Endpoint::search);
  auto fetches = f.site.requests(Endpoint::fetch);
  EXPECT_EQ(searches.size(), 50u);
  // One fetch for each search, since seven listings fit into a single batch of ten.
  EXPECT_EQ(fetches.size(), 50u);
  EXPECT_EQ(statuses(searches), std::vector<int>(50, 200));
  EXPECT_EQ(statuses(fetches), std::vector<int>(50, 200));
  // The first search goes at once; the rules, learned from its answer, then
  // let no more than 15 go in a minute.
  EXPECT_EQ(searches.front().at, 0u);
  // At 15 a minute the searches can go out as 15 at 0 s, 15 at 60 s and 15 at 120 s, which leaves
  // the last five for 180 s at the earliest.
  EXPECT_GE(searches.back().at, 180'000u);
  // The search carries the check's query; the fetch names the listings.
  EXPECT_NE(searches.front().body.find("\"Expert Waxed Jacket\""), std::string::npos);
  EXPECT_EQ(searches.front().target, "/api/trade2/search/poe2/Standard");
  EXPECT_EQ(fetches.front().target.rfind("/api/trade2/fetch/7f42e4abaea0b892", 0), 0u);
}

TEST(TradeWorker, AFoundCheckCarriesEachListingsRolls) {
  Fixture f;
  Search search;
  search.base = "Expert Waxed Jacket";
  StatFilter life;
  life.ids = {"explicit.stat_3299347043"};
  StatFilter resistance;
  resistance.ids = {"pseudo.pseudo_total_elemental_resistance"};
  // The order set here is the order of stat_rolls in each listing: life first, then the resistance
  // total.
  search.stats = {life, resistance};
  f.add_item_check(1, Item{}, search);
  CheckState state = f.final_state(1);
  ASSERT_EQ(state.kind, Kind::found);
  ASSERT_EQ(state.found->listings.size(), 7u);
  // The first listing: +48 life, +24% lightning; the third: +92 life, +38% fire, +35% lightning.
  using Rolls = std::vector<std::optional<double>>;
  EXPECT_EQ(state.found->listings[0].listing.id.rfind("7f42e4abae", 0), 0u);
  EXPECT_EQ(state.found->listings[0].stat_rolls, (Rolls{48.0, 24.0}));
  // The second value is a sum, 38 fire + 35 lightning = 73. The first listing has lightning alone,
  // hence its 24.
  EXPECT_EQ(state.found->listings[2].stat_rolls, (Rolls{92.0, 73.0}));
  for (const auto& rolled : state.found->listings) {
    EXPECT_EQ(rolled.total_rolls.size(), state.found->totals.size());
  }
}

TEST(TradeWorker, ThreeTooManyRequestsEndTheSearchAndTheNextWaitsOutTheBlock) {
  Fixture f;
  // Three refusals are as many as one search accepts before it gives up, so the site is back to
  // normal answers for check 2.
  std::vector<ForcedReply> refusals(3, ForcedReply{429, "", {{"Retry-After", "60"}}});
  f.site.force(Endpoint::search, refusals);
  f.add_check(1);
  CheckState state = f.final_state(1);
  EXPECT_EQ(state.kind, Kind::refused);
  EXPECT_EQ(state.message, "It is limiting searches. Try again later.");
  auto searches = f.site.requests(Endpoint::search);
  ASSERT_EQ(searches.size(), 3u);
  EXPECT_TRUE(f.site.requests(Endpoint::fetch).empty());
  // Each try waited out the lock-out the one before announced.
  EXPECT_GE(searches[1].at, searches[0].at + 60'000);
  EXPECT_GE(searches[2].at, searches[1].at + 60'000);

  f.add_check(2);
  EXPECT_EQ(f.final_state(2).kind, Kind::found);
  searches = f.site.requests(Endpoint::search);
  ASSERT_EQ(searches.size(), 4u);
  // The lock-out outlives the job that met it: the worker keeps its limits between checks, so
  // check 2 waits although it was never refused itself.
  EXPECT_GE(searches[3].at, searches[2].at + 60'000);
  EXPECT_EQ(searches[3].status, 200);
}

TEST(TradeWorker, AClosedCheckSendsNothingMoreFromItsWait) {
  Fixture f;
  // The second check's search goes; its fetch waits.
  f.second_check_waits(Endpoint::fetch);
  EXPECT_EQ(f.state_of(2)->kind, Kind::limited);
  f.close_check(2);
  f.clock.release();
  // A third check shows the worker went on; the second never fetched.
  f.add_check(3);
  EXPECT_EQ(f.final_state(3).kind, Kind::found);
  // Checks 1, 2 and 3 each searched, but only 1 and 3 fetched.
  EXPECT_EQ(f.site.requests(Endpoint::search).size(), 3u);
  EXPECT_EQ(f.site.requests(Endpoint::fetch).size(), 2u);
}

// The worker sleeps until a job comes; at the program's end the requests
// let the channel go, which ends it though nobody raised the quit.
TEST(TradeWorker, AWorkerWaitingForJobsEndsWhenTheRequestsLetGo) {
  Fixture f;
  f.add_check(1);
  EXPECT_EQ(f.final_state(1).kind, Kind::found);
  // Only the channel is closed; quitting stays false, so the end of the channel alone has to stop
  // the worker.
  f.shared.trade.price_requests.close();
  for (int i = 0; i < 500 && !f.ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(f.ended.load());
  EXPECT_FALSE(f.shared.trade.price_requests.send(TradeJob::refresh())) << "a job after the end is dropped";
}

TEST(TradeWorker, WithoutAClientEveryJobIsOffline) {
  // No HTTP client is given to the worker, as when one could not be built. Price and market jobs
  // must still reach an end state instead of staying in searching.
  Fixture f("8:10:60", false);
  f.add_check(1);
  f.add_check(2);
  auto generation = f.start_market("x");
  EXPECT_EQ(f.final_state(1).kind, Kind::offline);
  EXPECT_EQ(f.final_state(2).kind, Kind::offline);
  EXPECT_EQ(f.market_end(generation).state->kind, Kind::offline);
  EXPECT_TRUE(f.site.requests().empty());
}

std::vector<std::string> offer_ids(const MarketState& m) {
  std::vector<std::string> out;
  for (const auto& offer : m.offers) out.push_back(offer.listing.id);
  return out;
}

TEST(TradeWorker, AMarketSearchListsTenAtATimeAndMoreAppends) {
  Fixture f;
  // These 20 join the fixture's seven, so the search finds 27 listings, which come in batches of
  // 10, 10 and 7.
  f.site.add_listings(fixture("ee2/fetch-fate-of-the-vaal-20-items.json"));
  // The spaces around the text are dropped before it becomes the search term, as the request below
  // shows.
  auto m = f.market_end(f.start_market("  Waxed Jacket "));
  ASSERT_EQ(m.state->kind, Kind::listed);
  EXPECT_EQ(m.total, 27u);
  EXPECT_EQ(m.offers.size(), 10u);
  EXPECT_EQ(m.left, 17u);
  // The list carries the number of the generation that produced it.
  EXPECT_EQ(m.list, m.generation);
  EXPECT_EQ(m.league, "Standard");
  EXPECT_EQ(m.request["query"]["term"], "Waxed Jacket");
  EXPECT_TRUE(m.currencies.empty());  // no static data: no currency is known
  auto first = offer_ids(m);

  m = f.market_end(f.start_market("", true));
  EXPECT_EQ(m.offers.size(), 20u);
  EXPECT_EQ(m.left, 7u);
  m = f.market_end(f.start_market("", true));
  ASSERT_EQ(m.state->kind, Kind::listed);
  EXPECT_EQ(m.offers.size(), 27u);
  EXPECT_EQ(m.left, 0u);
  EXPECT_FALSE(m.adding);
  auto ids = offer_ids(m);
  // Later batches are appended, so the offers already shown keep their places.
  EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 10), first);
  // One search, then one fetch per batch, each of the ids not fetched yet.
  auto fetches = f.site.requests(Endpoint::fetch);
  ASSERT_EQ(fetches.size(), 3u);
  EXPECT_EQ(f.site.requests(Endpoint::search).size(), 1u);
  // Offer 20 is the first of the third batch and offer 19 the last of the second, so together
  // these lines show that the batches neither overlap nor repeat.
  EXPECT_NE(fetches[2].target.find(m.offers[20].listing.id), std::string::npos);
  EXPECT_EQ(fetches[2].target.find(m.offers[19].listing.id), std::string::npos);
}

TEST(TradeWorker, AMarketSearchWithoutListingsIsEmptyAndKeepsItsRequest) {
  Fixture f;
  // The search succeeds with no ids and a total of 0, so there is nothing to fetch.
  f.site.set_search_ids({}, 0);
  auto m = f.market_end(f.start_market("nothing"));
  EXPECT_EQ(m.state->kind, Kind::empty);
  EXPECT_TRUE(m.offers.empty());
  EXPECT_EQ(m.request["query"]["term"], "nothing");
  EXPECT_TRUE(f.site.requests(Endpoint::fetch).empty());
}

TEST(TradeWorker, AReplacedMarketSearchEndsQuietlyAndLeavesTheNewerAlone) {
  Fixture f;
  // The single fetch this rule allows is spent on "alpha", which is why "beta" gets its search
  // answered and then stops before its fetch.
  f.site.set_rules(Endpoint::fetch, "1:600:600");
  EXPECT_EQ(f.market_end(f.start_market("alpha")).state->kind, Kind::listed);
  // The next search's first batch must wait ten minutes for the fetch limit.
  f.clock.hold_at(f.clock.now() + 100'000);
  f.start_market("beta");
  ASSERT_TRUE(f.clock.reached_hold());
  EXPECT_EQ(f.market().state->kind, Kind::limited);
  // Raises the generation while "beta" is still waiting; once the clock runs again, that wait
  // finds itself out of date and ends without touching the new state.
  auto newer = f.start_market("gamma");
  f.clock.release();
  auto m = f.market_end(newer);
  ASSERT_EQ(m.state->kind, Kind::listed);
  EXPECT_EQ(m.list, newer);
  EXPECT_EQ(m.search.text, "gamma");
  EXPECT_EQ(m.offers.size(), 7u);
  auto searches = f.site.requests(Endpoint::search);
  ASSERT_EQ(searches.size(), 3u);
  EXPECT_NE(searches[1].body.find("beta"), std::string::npos);
  EXPECT_NE(searches[2].body.find("gamma"), std::string::npos);
  // The replaced search never fetched.
  EXPECT_EQ(f.site.requests(Endpoint::fetch).size(), 2u);
}

}  // namespace
namespace {

Item stack_of(std::string name, std::uint32_t count) {
  Item item;
  item.name = std::move(name);
  item.stack_size = count;
  return item;
}

TEST(TradeWorker, AStackIsPricedOnTheExchangeAfterTheDataIsRefreshed) {
  // Raised on the worker's thread and read by the test, hence atomic.
  std::atomic<int> refreshes{0};
  TradeSteps steps;
  // Takes the place of loading the currencies and leagues. It runs on the worker's thread and
  // writes through the worker's own view of the shared state.
  steps.refresh_trade_data = [&](TradeWorker& worker) {
    ++refreshes;
    auto data = std::make_shared<TradeData>();
    data->currencies = {{"exalted", {"Exalted Orb", std::nullopt}},
                        {"divine", {"Divine Orb", "https://img.test/d.png"}},
                        {"divine-b", {"Divine Orb", std::nullopt}}};
    worker.reach().trade.trade_data.replace(std::move(data));
    worker.reach().trade.league_list.replace({"Standard"});
  };
  Fixture f("8:10:60,15:60:120", true, std::move(steps));
  // With no league configured, the check depends on the league list that the refresh step brings.
  f.shared.settings.app_settings.with([](AppConfig& c) { c.price.league.clear(); });
  f.site.set_exchange_answer(
      R"({"id":"x","result":{"a":{"listing":{"indexed":"2026-12-30T10:00:00Z","account":{"name":"s"},)"
      R"("offers":[{"exchange":{"currency":"exalted","amount":3},"item":{"currency":"divine","amount":1,)"
      R"("stock":5,"id":"o1"}}]}}}})");
  f.add_item_check(1, stack_of("Divine Orb", 4), std::nullopt);
  CheckState state = f.final_state(1);
  ASSERT_EQ(state.kind, Kind::stack) << state.message;
  // The data was loaded before the check was prepared.
  EXPECT_GE(refreshes.load(), 1);
  EXPECT_EQ(state.stack->count, 4u);
  ASSERT_EQ(state.stack->prices.size(), 1u);
  EXPECT_EQ(state.stack->prices[0].currency, "exalted");
  // The offer asks 3 exalted for 1 divine, and the stack holds 4, so the whole stack comes to 4 x
  // 3 = 12.
  EXPECT_EQ(state.stack->prices[0].whole, 12);
  // Only the currency that appears in the prices is passed on, not all three that the data knows.
  EXPECT_EQ(state.stack->currencies, (CurrencyMap{{"exalted", {"Exalted Orb", std::nullopt}}}));
  auto exchanges = f.site.requests(Endpoint::exchange);
  ASSERT_EQ(exchanges.size(), 1u);
  EXPECT_EQ(exchanges[0].target, "/api/trade2/exchange/poe2/Standard");
  // Of two currencies of that name the smaller id is asked for.
  EXPECT_NE(exchanges[0].body.find(R"("want":["divine"])"), std::string::npos) << exchanges[0].body;
  f.shared.trade.price_window.with([&](PriceWindow& s) {
    EXPECT_EQ(s.checks[0].currency, "divine");
    EXPECT_EQ(s.checks[0].league, "Standard");
    // The request kept with the check is the very text that was posted, so a link made from it
    // later opens the same search.
    EXPECT_EQ(write_json(s.checks[0].request), exchanges[0].body);
  });
  EXPECT_TRUE(f.site.requests(Endpoint::search).empty());
}

TEST(TradeWorker, ChecksThatCannotBeSearchedEndInThePreparation) {
  Fixture f;
  // A league is configured, but the site's data never came.
  f.add_item_check(1, stack_of("Divine Orb", 1), std::nullopt);
  EXPECT_EQ(f.final_state(1).kind, Kind::offline);
  auto data = std::make_shared<TradeData>();
  data->currencies = {{"chaos", {"Chaos Orb", std::nullopt}}};
  // Now the data is there but does not name the item, which turns the result from offline into
  // unknown_item.
  f.shared.trade.trade_data.replace(std::move(data));
  f.add_item_check(2, stack_of("Mirror of Kalandra", 1), std::nullopt);
  EXPECT_EQ(f.final_state(2).kind, Kind::unknown_item);
  // Neither a league configured nor one listed.
  f.shared.settings.app_settings.with([](AppConfig& c) { c.price.league.clear(); });
  f.add_check(3);
  EXPECT_EQ(f.final_state(3).kind, Kind::offline);
  EXPECT_TRUE(f.site.requests().empty());
}

TEST(TradeWorker, ACheckRunAgainWhileItWaitsIsSearchedOnceForItsNewRun) {
  Fixture f;
  // The second check waits at the worker's gate.
  f.second_check_waits(Endpoint::search);
  f.shared.trade.price_window.with([](PriceWindow& s) {
    // A rerun raises the serial and puts the check back to searching, both under one lock. The
    // waiting run still carries serial 1 and therefore no longer counts.
    s.checks[1].search_serial = 2;
    s.checks[1].state = CheckState::of(Kind::searching);
  });
  f.shared.trade.price_requests.send(TradeJob::price(2, 2));
  f.clock.release();
  EXPECT_EQ(f.final_state(2).kind, Kind::found);
  // One search for check 1 and one for the new run of check 2; the run that was waiting at the
  // gate sent nothing.
  EXPECT_EQ(f.site.requests(Endpoint::search).size(), 2u);
}

}  // namespace
namespace {

TEST(TradeWorker, FinishedSearchesAreKeptWithTheirAnswers) {
  Fixture f;
  auto data = std::make_shared<TradeData>();
  data->currencies = {{"divine", {"Divine Orb", std::nullopt}}, {"regal", {"Regal Orb", std::nullopt}}};
  // Set before the check is posted, so the answer can be given the names of its currencies.
  f.shared.trade.trade_data.replace(std::move(data));
  f.add_check(1);
  CheckState found = f.final_state(1);
  ASSERT_EQ(found.kind, Kind::found);
  ASSERT_TRUE(found.found->estimate);
  // The middle of the seven prices; the currencies the data knows.
  EXPECT_EQ(found.found->estimate->price, (Price{1, "regal"}));
  EXPECT_EQ(found.found->currencies.size(), 2u);
  f.market_end(f.start_market("by price"));
  // Sorted by age, the first listings say nothing about the cheapest price, so this search is the
  // one kept without a price.
  f.market_end(f.start_market("by age", false, Sort{"indexed", false}));

  f.shared.trade.price_history.with([&](PriceHistory& store) {
    ASSERT_EQ(store.recent.size(), 1u);
    const auto& last = *store.recent[0].last;
    EXPECT_EQ(last.league, "Standard");
    EXPECT_EQ(last.total, 7u);
    EXPECT_EQ(last.price, found.found->estimate->price);
    EXPECT_EQ(last.currency, (Currency{"Regal Orb", std::nullopt}));
  });
  f.shared.market.market_history.with([](MarketHistory& store) {
    ASSERT_EQ(store.recent.size(), 2u);
    // Newest first: sorted by age it keeps no price; by price it does.
    EXPECT_EQ(store.recent[0].kept.text, "by age");
    EXPECT_FALSE(store.recent[0].last->price);
    EXPECT_EQ(store.recent[1].kept.text, "by price");
    EXPECT_EQ(store.recent[1].last->price, (Price{1, "regal"}));
    EXPECT_EQ(store.recent[1].last->currency, (Currency{"Regal Orb", std::nullopt}));
    EXPECT_EQ(store.recent[1].last->total, 7u);
  });
}

}  // namespace
namespace {

TEST(TradeWorker, OfTwoWaitingMarketJobsTheNewerGenerationRuns) {
  Fixture f;
  f.second_check_waits(Endpoint::fetch);
  // Both arrive while the worker is busy: a new search, then a late request
  // for more of an older one.
  auto generation = f.start_market("newer");
  // One generation behind the search just posted. If the worker simply took the latest job to
  // arrive, this one would push the new search aside.
  f.shared.trade.price_requests.send(TradeJob::market(true, generation - 1));
  f.clock.release();
  EXPECT_EQ(f.final_state(2).kind, Kind::found);
  auto m = f.market_end(generation);
  EXPECT_EQ(m.state->kind, Kind::listed);
  EXPECT_EQ(m.list, generation);
  // Two searches from the checks and one from the market.
  EXPECT_EQ(f.site.requests(Endpoint::search).size(), 3u);
}

}  // namespace
namespace {

Item named(std::string name) {
  Item item;
  item.name = std::move(name);
  return item;
}

Search on_base(std::string base) {
  Search search;
  search.base = std::move(base);
  return search;
}

// A check whose search is answered while the check has gone (closed) or
// runs again with another search: the late answer is recorded nowhere.
struct LateAnswer {
  const char* name;
  bool empty_answer;  // the site lists nothing: recorded straight after the search
  bool closed;        // else searched again
};

class LateAnswers : public ::testing::TestWithParam<LateAnswer> {};

TEST_P(LateAnswers, LeaveTheSearchesFileAlone) {
  const LateAnswer& c = GetParam();
  Fixture f;
  // Loads the stores from the fixture's folder, the same place the end of the test reads the file
  // back from.
  load_search_stores(f.shared);
  PriceEntry kept;
  // Same item and same search as the check posted below, so a late answer that was recorded by
  // mistake would show up in this entry's last result.
  kept.kept = CheckFields{named("Held Ring"), on_base("Expert Waxed Jacket")};
  f.shared.trade.price_history.with([&](PriceHistory& store) { store.saved.push_back(kept); });
  if (c.empty_answer) f.site.set_search_ids({}, 0);
  // An empty answer leads to no fetch, so in those cases the search itself is the last request
  // that can be held back.
  Endpoint held = c.empty_answer ? Endpoint::search : Endpoint::fetch;
  // Held before the check is posted, so its answer cannot get through early.
  f.site.hold(held);
  f.add_item_check(1, named("Held Ring"), on_base("Expert Waxed Jacket"));
  for (int i = 0; i < 3000 && f.site.waiting(held) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(f.site.waiting(held), 1u);

  if (c.closed) {
    f.close_check(1);
  } else {
    f.shared.trade.price_window.with([](PriceWindow& s) {
      // A new serial and a different search, as when the user searches again: the answer being
      // held belongs to neither.
      s.checks[0].search_serial = 2;
      s.checks[0].search = on_base("Other Jacket");
    });
    f.shared.trade.price_requests.send(TradeJob::price(1, 2));
  }
  f.site.release(held);
  if (c.closed) {
    // A check of another item shows that the worker has gone past the late answer.
    f.add_item_check(2, named("Other Ring"), on_base("Expert Waxed Jacket"));
    f.final_state(2);
  } else {
    f.final_state(1);
  }

  // The saved entry must have no result, and the one recent entry must come from the later run or
  // the other check, never from the late answer.
  auto expect_untouched = [&](const PriceHistory& store) {
    ASSERT_EQ(store.saved.size(), 1u);
    EXPECT_FALSE(store.saved[0].last);
    ASSERT_EQ(store.recent.size(), 1u);
    if (c.closed) {
      EXPECT_EQ(store.recent[0].kept.item.name, "Other Ring");
    } else {
      EXPECT_EQ(store.recent[0].kept.search.base, "Other Jacket");
    }
  };
  f.shared.trade.price_history.with([&](PriceHistory& store) { expect_untouched(store); });
  // Reads the file as well, since a late answer could be dropped from memory and still have been
  // written to disk.
  expect_untouched(load_search_store<CheckFields>(price_history_path(f.shared.settings.settings_path)));
}

// The lambda at the end names each case after its name field; gtest accepts only letters, digits
// and underscores there, so the names have no spaces.
INSTANTIATE_TEST_SUITE_P(TradeWorker, LateAnswers,
                         ::testing::Values(LateAnswer{"ClosedWhileFetching", false, true},
                                           LateAnswer{"SearchedAgainWhileFetching", false, false},
                                           LateAnswer{"ClosedWhileSearchingNothing", true, true},
                                           LateAnswer{"SearchedAgainWhileSearchingNothing", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TradeWorker, AFailedFirstBatchKeepsTheIdsForMore) {
  Fixture f;
  // A 200 whose body is not JSON: the request itself succeeds and reading the answer fails, so the
  // batch is refused after the search has already delivered its ids.
  f.site.force(Endpoint::fetch, {ForcedReply{200, "not an answer", {}}});
  auto m = f.market_end(f.start_market("Waxed Jacket"));
  ASSERT_EQ(m.state->kind, Kind::refused);
  EXPECT_TRUE(m.offers.empty());
  // The ids leave the pending list only when their listings arrive, so all seven are still there
  // after the failure.
  EXPECT_EQ(m.pending_ids.size(), 7u);
  EXPECT_EQ(m.total, 7u);

  m = f.market_end(f.start_market("", true));
  ASSERT_EQ(m.state->kind, Kind::listed);
  EXPECT_EQ(m.offers.size(), 7u);
  EXPECT_EQ(m.left, 0u);
  auto fetches = f.site.requests(Endpoint::fetch);
  ASSERT_EQ(fetches.size(), 2u);
  // The same target means the same ids in the same order: asking for more repeats the failed batch
  // instead of skipping it.
  EXPECT_EQ(fetches[1].target, fetches[0].target);
}

}  // namespace
}  // namespace brindlet
