// Under ThreadSanitizer: MarketCommands MarketCommandsRace
//
// The market search commands against the shared state, the job channel the
// worker reads and, where it matters, a worker serving the fake trade site:
// what each command changes, the view it posts, the job it sends, and the
// calls that change nothing.
#include "market/market_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <set>
#include <thread>

#include "fake_trade_site.h"
#include "market/market_query.h"
#include "support/command_call.h"
#include "support/fake_shell.h"
#include "support/stepped_clock.h"
#include "support/temp_folder.h"
#include "support/test_files.h"
#include "trade/trade_views.h"
#include "trade/trade_worker.h"

namespace brindlet {
namespace {

using fake_trade::Endpoint;
using fake_trade::FakeTradeSite;
using Kind = CheckState::Kind;

std::string sample(const std::string& name) {
  return testing::read_file(std::string(BRINDLET_TEST_DATA) + "/trade2/samples/" + name);
}

const Json kLife = {{"id", "explicit.stat_3299347043"},
                    {"text", "+# to maximum Life"},
                    {"kind", "explicit"},
                    {"min", 50},
                    {"enabled", true}};

Json search_of(const std::string& text, Json filters = Json::object(), Json stats = Json::array()) {
  return {{"text", text}, {"filters", std::move(filters)}, {"stats", std::move(stats)}};
}

// A search that was listed: two offers shown, four ids left.
MarketState listed(Kind kind = Kind::listed, bool adding = false, std::size_t ids = 4) {
  MarketState m;
  m.state = kind == Kind::limited ? CheckState::limited(4'000'000'000'000) : CheckState::of(kind);
  // Generation and list are equal, as after a finished search. A command that starts raises the
  // generation to 4, while the list stays at 3 until new results arrive.
  m.generation = 3;
  m.list = 3;
  m.adding = adding;
  m.search.text = "old";
  m.league = "Standard";
  m.query_id = "q1";
  m.total = 12;
  m.offers.resize(2);
  m.offers[0].listing.id = "a";
  m.offers[1].listing.id = "b";
  // Four ids give id0 to id3. With `ids` at 0 the queue is empty and `left` is 0, the case in
  // which there is nothing more to fetch.
  for (std::size_t i = 0; i < ids; ++i) m.pending_ids.push_back("id" + std::to_string(i));
  m.left = ids;
  m.currencies["divine"] = Currency{"Divine Orb", std::nullopt};
  return m;
}

// A limited search counts as still running, because the worker waits out the limit and then goes
// on. No state at all means no search yet, which is not waiting either, so market_end checks for
// that itself.
bool waiting(const MarketState& m) {
  return m.state && (m.state->kind == Kind::searching || m.state->kind == Kind::limited);
}

// Commands run through host_ against shared_, post to events_ and send jobs into the channel. A
// test either reads that channel itself through sent_jobs or hands its receiving end to a worker
// with start_worker, not both.
class MarketCommands : public ::testing::Test {
 protected:
  MarketCommands() {
    auto [sender, receiver] = make_channel<TradeJob>();
    shared_->trade.price_requests = std::move(sender);
    jobs_.emplace(std::move(receiver));
    shared_->settings.app_settings.with([](AppConfig& c) { c.price.league = "Standard"; });
    host_.manage(shared_);
  }
  // The worker uses the members of this class, so it must be joined before they are destroyed, and
  // destroying a joinable std::thread would end the program. Quitting is set first, so a worker
  // woken by the closed channel or the released clock already finds it set.
  ~MarketCommands() override {
    shared_->quitting = true;
    shared_->trade.price_requests.close();
    clock_.release();
    if (worker_.joinable()) worker_.join();
  }

  CommandAnswer call(const std::string& name, Json args = Json::object()) {
    return testing::call_command(host_, name, std::move(args), "main");
  }

  void set_market(MarketState m) {
    shared_->market.market_state.replace(std::move(m));
    events_.clear();
  }
  MarketState market() { return shared_->market.market_state.copy(); }

  std::vector<TradeJob> sent_jobs() {
    // Takes what is in the channel without blocking, so a second call gives only the jobs sent
    // since the first. It needs jobs_ to hold a receiver, which it no longer does after
    // start_worker or a reset.
    std::vector<TradeJob> out;
    while (auto job = jobs_->try_recv()) out.push_back(*job);
    return out;
  }
  std::vector<PostedEvent> market_events() {
    std::vector<PostedEvent> out;
    for (const PostedEvent& e : events_.events()) {
      if (e.name == "market") out.push_back(e);
    }
    return out;
  }

  // A worker on its own thread, taking the channel's jobs, against the fake
  // site with `rules` for every kind of request.
  void start_worker(TradeClock& clock, std::string_view rules) {
    // Site and worker read the same clock, so the site's rate limit and the worker's waiting for
    // it pass at the same pace. The lambda keeps a reference, so the clock must outlive the site.
    site_.emplace(rules, [&clock] { return clock.now(); });
    site_->add_listings(sample("ee2/fetch-standard-7-items.json"));
    site_->add_listings(sample("ee2/fetch-fate-of-the-vaal-20-items.json"));
    shared_->trade.trade_site = site_->base();
    worker_ = std::thread([this, &clock, receiver = std::move(*jobs_)]() mutable {
      TradeWorker worker(trade_reach(*shared_), events_, views_, *build_http_client(5), clock);
      worker.run(receiver);
    });
    jobs_.reset();
  }
  // Waits, against a hang, for the search of the current generation to end.
  MarketState market_end() {
    // 3000 rounds of 10 ms make about 30 s. Call this only after the command has returned: by then
    // the state is searching, whereas an earlier look could take the previous listed state for the
    // end.
    for (int i = 0; i < 3000; ++i) {
      MarketState m = market();
      if (m.state && !waiting(m)) return m;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the market search never ended";
    return market();
  }
  // The searches the site was asked for, as their posted bodies.
  std::vector<Json> posted_searches() {
    std::vector<Json> out;
    for (const auto& r : site_->requests(Endpoint::search)) out.push_back(read_json(r.body).value());
    return out;
  }
  // The expected body comes from build_market_query with the status set now, so comparing with it
  // shows which search was posted, not whether the query format is right.
  Json query_of(const MarketSearch& search) {
    ListingStatus status = shared_->settings.app_settings.with([](const AppConfig& c) { return c.price.status; });
    return build_market_query(search, status);
  }

  testing::TempFolder folder_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>(folder_.path() / "config.json");
  RecordingEventSender events_;
  FakeShell shell_;
  TaskPool tasks_{4};
  CommandHost host_{events_, shell_, tasks_};
  EventTradeViews views_{trade_reach(*shared_), events_};
  std::optional<Receiver<TradeJob>> jobs_;
  testing::SteppedClock clock_;
  SteadyTradeClock steady_;
  std::optional<FakeTradeSite> site_;
  std::thread worker_;
};

// Each row gives a state, a command and whether that starts a new search, more of the old one or
// nothing. The loop checks the state, the posted view and the sent job against that, since the
// answer is null in every row.
TEST_F(MarketCommands, SearchAndMoreFollowTheStateTable) {
  enum class Starts { nothing, search, more };
  struct Case {
    const char* what;
    MarketState before;
    std::string command;
    Json args;
    Starts starts;
  };
  const Json switched_off = {
      {"id", "explicit.stat_3299347043"}, {"text", "+# to maximum Life"}, {"kind", "explicit"}, {"enabled", false}};
  // More starts from a listed state, or from a failed one that was already adding, and only with
  // ids left. It does nothing while searching or limited. A new search is taken even while one
  // runs, but needs words, a filter or an enabled stat; spaces and tabs do not count as words.
  const Case cases[] = {
      {"blank text, no filters and only switched-off stats",
       listed(),
       "market_search",
       {{"search", search_of(" \t ", Json::object(), {switched_off})}},
       Starts::nothing},
      {"nothing at all before the first search",
       MarketState{},
       "market_search",
       {{"search", search_of("")}},
       Starts::nothing},
      {"only a filter starts",
       MarketState{},
       "market_search",
       {{"search", search_of("", {{"ilvl", {{"min", 80}}}})}},
       Starts::search},
      {"only an enabled stat starts",
       listed(),
       "market_search",
       {{"search", search_of("  ", Json::object(), {kLife})}},
       Starts::search},
      {"words start while old offers are shown",
       listed(),
       "market_search",
       {{"search", search_of("Bone Ring")}},
       Starts::search},
      {"a new search while one runs",
       listed(Kind::searching),
       "market_search",
       {{"search", search_of("Bone Ring")}},
       Starts::search},
      {"more of a listed search", listed(), "market_more", Json::object(), Starts::more},
      {"more while searching", listed(Kind::searching), "market_more", Json::object(), Starts::nothing},
      {"more while limited", listed(Kind::limited), "market_more", Json::object(), Starts::nothing},
      {"more with no ids left", listed(Kind::listed, false, 0), "market_more", Json::object(), Starts::nothing},
      {"more before the first search", MarketState{}, "market_more", Json::object(), Starts::nothing},
      {"more again after a failed more", listed(Kind::offline, true), "market_more", Json::object(), Starts::more},
      {"more again after a refused more", listed(Kind::refused, true), "market_more", Json::object(), Starts::more},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_market(c.before);
    EXPECT_EQ(call(c.command, c.args).body, "null");
    const MarketState after = market();
    const std::string before_view = write_market_view(c.before);
    if (c.starts == Starts::nothing) {
      EXPECT_EQ(write_market_view(after), before_view);
      // The view holds neither the generation nor the pending ids, so an equal view alone would
      // not show that they are unchanged.
      EXPECT_EQ(after.generation, c.before.generation);
      EXPECT_EQ(after.pending_ids, c.before.pending_ids);
      EXPECT_TRUE(market_events().empty());
      EXPECT_TRUE(sent_jobs().empty());
      continue;
    }
    const bool more = c.starts == Starts::more;
    const std::uint64_t generation = c.before.generation + 1;
    EXPECT_EQ(after.generation, generation);
    ASSERT_TRUE(after.state);
    EXPECT_EQ(after.state->kind, Kind::searching);
    EXPECT_EQ(after.adding, more);
    // Starting from four ids, a more keeps all four and `left` at 4; a new search drops them and
    // sets `left` to 0, because they belong to the old query.
    EXPECT_EQ(after.pending_ids, more ? c.before.pending_ids : std::vector<std::string>{});
    EXPECT_EQ(after.left, more ? c.before.left : 0u);
    EXPECT_EQ(after.search, more ? c.before.search : read_market_search(c.args["search"]).value());
    // The old results stay on screen until the new ones arrive.
    EXPECT_EQ(after.offers, c.before.offers);
    EXPECT_EQ(after.list, c.before.list);
    EXPECT_EQ(after.total, c.before.total);
    EXPECT_EQ(after.league, c.before.league);
    EXPECT_EQ(after.query_id, c.before.query_id);
    EXPECT_EQ(after.currencies, c.before.currencies);

    auto posted = market_events();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].payload, write_market_view(after));
    Json event = read_json(posted[0].payload).value();
    EXPECT_EQ(event["state"], "searching");
    EXPECT_EQ(event["offers"].size(), c.before.offers.size());
    EXPECT_EQ(event["list"], c.before.list);

    auto jobs = sent_jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].kind, TradeJob::Kind::market);
    EXPECT_EQ(jobs[0].more, more);
    EXPECT_EQ(jobs[0].generation, generation);
  }
}

TEST_F(MarketCommands, ASearchThatDoesNotReadChangesNothing) {
  struct Case {
    const char* what;
    Json args;
    std::string error_start;
  };
  const std::string invalid = "invalid args `search` for command `market_search`: ";
  const Case cases[] = {
      {"no search", Json::object(), "command market_search missing required key search"},
      {"a number", {{"search", 5}}, invalid},
      {"text that is a number", {{"search", {{"text", 7}}}}, invalid},
      {"a stat without its id", {{"search", search_of("ring", Json::object(), {{{"text", "x"}}})}}, invalid},
      {"a filter that is text", {{"search", search_of("ring", {{"ilvl", "high"}})}}, invalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_market(listed());
    CommandAnswer answer = call("market_search", c.args);
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::error);
    // rfind with position 0 can match only at the start, so this is a prefix check: 0 when the
    // body begins with error_start, npos otherwise. The rest of the message is left open.
    EXPECT_EQ(answer.body.rfind(c.error_start, 0), 0u) << answer.body;
    EXPECT_EQ(write_market_view(market()), write_market_view(listed()));
    EXPECT_EQ(market().generation, 3u);
    EXPECT_TRUE(market_events().empty());
    EXPECT_TRUE(sent_jobs().empty());
  }
}

// No worker takes the jobs here, so both stay in the channel: the second command does not withdraw
// the first one's job. With numbers 4 and 5, only the second matches the state's generation of 5.
TEST_F(MarketCommands, TwoQuickSearchesRaiseTheGenerationTwice) {
  set_market(listed());
  EXPECT_EQ(call("market_search", {{"search", search_of("Bone Ring")}}).body, "null");
  EXPECT_EQ(call("market_search", {{"search", search_of("Gold Ring")}}).body, "null");
  EXPECT_EQ(market().generation, 5u);
  EXPECT_EQ(market().search.text, "Gold Ring");
  auto posted = market_events();
  ASSERT_EQ(posted.size(), 2u);
  for (const PostedEvent& e : posted) EXPECT_EQ(read_json(e.payload).value()["state"], "searching");
  auto jobs = sent_jobs();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].generation, 4u);
  EXPECT_EQ(jobs[1].generation, 5u);
}

TEST_F(MarketCommands, WithTheWorkerGoneTheSearchStaysSearching) {
  // Dropping the receiver leaves the sender without anyone to read. The command still answers
  // null, raises the generation from 3 to 4 and posts its view, so a failed send is not reported
  // to the page.
  jobs_.reset();
  set_market(listed());
  EXPECT_EQ(call("market_search", {{"search", search_of("Bone Ring")}}).body, "null");
  EXPECT_EQ(market().state->kind, Kind::searching);
  EXPECT_EQ(market().generation, 4u);
  EXPECT_EQ(market_events().size(), 1u);
}

// The worker waits out the site's limit of one search in ten minutes; two
// searches made meanwhile leave only the newer one to post.
TEST_F(MarketCommands, OnlyTheNewerOfTwoQuickSearchesReachesTheSite) {
  start_worker(clock_, "1:600:600");
  ASSERT_EQ(call("market_search", {{"search", search_of("Bone Ring")}}).body, "null");
  EXPECT_EQ(market_end().state->kind, Kind::listed);

  // The hold is set before the command is sent, so the worker cannot wait past that point before
  // the test is ready.
  clock_.hold_at(clock_.now() + 100'000);
  ASSERT_EQ(call("market_search", {{"search", search_of("Gold Ring")}}).body, "null");
  // Reaching the hold shows that the worker already has the Gold Ring job and is waiting with it;
  // only then does the newer search replace it in mid-wait.
  ASSERT_TRUE(clock_.reached_hold());
  ASSERT_EQ(call("market_search", {{"search", search_of("Iron Ring", {{"ilvl", {{"min", 80}}}})}}).body, "null");
  const MarketSearch newer = market().search;
  clock_.release();

  MarketState end = market_end();
  EXPECT_EQ(end.state->kind, Kind::listed);
  EXPECT_EQ(end.generation, 3u);
  EXPECT_EQ(end.list, 3u);
  EXPECT_EQ(end.offers.size(), 10u);
  std::vector<Json> searches = posted_searches();
  // Three searches were made but two posted: Bone Ring, then Iron Ring.
  ASSERT_EQ(searches.size(), 2u);
  EXPECT_EQ(searches[1], query_of(newer));
}

// Commands from several tasks at once while the worker serves the site:
// the last search posted is the newest, and the last view posted is the
// state as it ended.
class MarketCommandsRace : public MarketCommands {};

TEST_F(MarketCommandsRace, CommandsFromSeveralTasksWhileTheWorkerServes) {
  start_worker(steady_, "1000:1:1");
  constexpr int kTasks = 4;
  constexpr int kRounds = 5;
  std::vector<std::thread> tasks;
  for (int t = 0; t < kTasks; ++t) {
    tasks.emplace_back([this, t] {
      for (int i = 0; i < kRounds; ++i) {
        std::string text = "Ring " + std::to_string(t) + "-" + std::to_string(i);
        EXPECT_EQ(call("market_search", {{"search", search_of(text)}}).body, "null");
        EXPECT_EQ(call("market_more").body, "null");
        EXPECT_EQ(call("market_view").kind, CommandAnswer::Kind::json);
      }
    });
  }
  for (auto& t : tasks) t.join();

  MarketState end = market_end();
  EXPECT_EQ(end.state->kind, Kind::listed);
  std::vector<Json> searches = posted_searches();
  ASSERT_FALSE(searches.empty());
  // Four tasks with five rounds make at most 20 searches; fewer are posted when a newer one
  // overtakes one still waiting.
  EXPECT_LE(searches.size(), static_cast<std::size_t>(kTasks * kRounds));
  EXPECT_EQ(searches.back(), query_of(end.search));
  std::set<std::string> ids;
  // insert gives false for an id already in the set, so an offer added twice by a more fails here.
  for (const auto& offer : end.offers) EXPECT_TRUE(ids.insert(offer.listing.id).second) << offer.listing.id;

  // Views are posted in the order they were written: the last one shows the
  // state as it ended, once the worker's own post is out.
  bool last_is_end = false;
  for (int i = 0; i < 1000 && !last_is_end; ++i) {
    auto posted = market_events();
    // The worker may change the state before its post is recorded, so both sides are read again in
    // each round, for up to about 10 s. The empty check keeps back() off an empty list.
    last_is_end = !posted.empty() && posted.back().payload == write_market_view(market());
    if (!last_is_end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(last_is_end);
}

}  // namespace
}  // namespace brindlet
