/*
 * Runs the trade worker's data refresh against a fake site and checks where each of the four kinds
 * of data comes from: the site, a cache file or nowhere. Most tests build a Fixture, which drives
 * the worker on the test's own thread with a clock set by hand, so that next_refresh can be
 * compared to the millisecond. They lay out cache files and replies first, call refresh, then
 * compare requests, files, published data and the time of the next pass. One test gives the worker
 * a thread and a job channel, and the last two need no worker.
 */
#include "trade/trade_data_refresh.h"
#include "program/command_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <thread>

#include "fake_trade_site.h"
#include "support/fake_shell.h"
#include "support/temp_folder.h"
#include "support/test_data.h"
#include "support/test_files.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using fake_trade::Endpoint;
using fake_trade::FakeTradeSite;
using fake_trade::ForcedReply;
using Names = std::vector<std::string>;

// Also the order in which a pass asks for them; the tests compare it with asked(), so the order
// matters.
const Names kKinds = {"leagues", "items", "stats", "static"};

// Small answers of the four kinds, as the site sends them...
const std::map<std::string, std::string> kSiteData = {
    {"leagues",
     R"({"result":[{"id":"Dawn","realm":"poe2"},{"id":"Old","realm":"pc"},{"id":"Standard","realm":"poe2"}]})"},
    {"items", R"({"result":[{"id":"armour","entries":[{"type":"Expert Waxed Jacket"}]}]})"},
    {"stats", R"({"result":[{"id":"explicit","entries":[{"id":"explicit.stat_1","text":"+# to maximum Life"}]}]})"},
    {"static",
     R"({"result":[{"id":"Currency","entries":[{"id":"divine","text":"Divine Orb","image":"/gen/d.png"}]}]})"},
};
// ...and older ones, as the cache files hold them.
const std::map<std::string, std::string> kOldData = {
    {"leagues", R"({"result":[{"id":"Before","realm":"poe2"}]})"},
    {"items", R"({"result":[{"id":"armour","entries":[{"type":"Old Jacket"}]}]})"},
    {"stats", R"({"result":[{"id":"explicit","entries":[{"id":"explicit.stat_9","text":"# old stat"}]}]})"},
    {"static", R"({"result":[{"entries":[{"id":"chaos","text":"Chaos Orb","image":null}]}]})"},
};

std::string real_data(const std::string& kind) {
  return testing::read_file(std::string(BRINDLET_TEST_DATA) + "/trade2/en/" + kind + ".json");
}

// The worker's clock, set by the test.
class SetClock : public TradeClock {
 public:
  std::uint64_t now() override { return now_.load(); }
  // Moves the time on by the whole wait but really sleeps only 200 microseconds, so long waits
  // cost nothing and other threads still get their turn.
  void sleep_ms(std::uint64_t ms) override {
    now_ += ms;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  void set(std::uint64_t at) { now_ = at; }

 private:
  // Atomic because the fake site reads this clock too, through the function the fixture gives it,
  // while the worker may be adding to it.
  std::atomic<std::uint64_t> now_{0};
};

// Records the events; runs a step of the test when "leagues" is sent.
class HookedEvents : public EventSender {
 public:
  Result<void> post(std::string_view window, std::string_view name, std::string payload) override {
    // The hook runs on the sender's thread, in the middle of the pass and before the event is
    // recorded, so a test can change the state between the leagues and the next kind.
    if (name == "leagues" && on_leagues) on_leagues();
    return recorded.post(window, name, std::move(payload));
  }
  int count(std::string_view name) const {
    int n = 0;
    for (const auto& e : recorded.events()) n += e.name == name;
    return n;
  }

  std::function<void()> on_leagues;
  RecordingEventSender recorded;
};

class NoViews : public TradeViews {
 public:
  void show_price() override {}
  void emit_market() override {}
};

// A worker that the test drives on its own thread, a fake site, and a
// trade data folder of its own.
struct Fixture {
  // The order of the members matters: the site's function reads `clock`, and the worker is built
  // last, in the body, because it reaches into shared, events, views and clock. Being declared
  // last, it is also destroyed first.
  explicit Fixture(const std::map<std::string, std::string>& served = kSiteData)
      : site("8:10:60", [this] { return clock.now(); }), shared(folder.path() / "config.json") {
    site.set_rules(Endpoint::data, "1000:1:1");
    for (const auto& [kind, body] : served) site.set_data(kind, body);
    shared.trade.trade_site = site.base();
    TradeDataSetup setup{trade, [this] { ++mod_pool_starts; }};
    // The start of time for the tests with this fixture: their expected values of next_refresh are
    // counted from this 1'000'000.
    clock.set(1'000'000);
    worker.emplace(trade_reach(shared), events, views, *build_http_client(5), clock,
                   trade_data_steps(std::move(setup)));
  }

  fs::path file(const std::string& kind) const { return trade / (kind + ".json"); }
  std::string file_text(const std::string& kind) const {
    return fs::exists(file(kind)) ? testing::read_file(file(kind).string()) : "(none)";
  }
  // Cache files with the given contents, written `age` ago.
  void cache(const std::map<std::string, std::string>& files, std::chrono::hours age = std::chrono::hours(48)) {
    // A file's age is read from its time of last change, so that is set back after the write. The
    // tests show 23 hours still counting as fresh, and the default of 48 as old.
    for (const auto& [kind, body] : files) {
      testing::write_file(file(kind), body);
      fs::last_write_time(file(kind), fs::file_time_type::clock::now() - age);
    }
  }
  // The kinds asked of the site, in order.
  Names asked() const {
    Names out;
    for (const auto& r : site.requests(Endpoint::data)) {
      EXPECT_EQ(r.method, "GET");
      out.push_back(r.target.substr(std::string_view("/api/trade2/data/").size()));
    }
    return out;
  }
  Names leagues() { return shared.trade.league_list.copy(); }
  std::shared_ptr<const TradeData> data() { return shared.trade.trade_data.copy(); }
  Names bases() {
    auto d = data();
    return d ? Names(d->bases.all.begin(), d->bases.all.end()) : Names{"(no data)"};
  }
  void refresh() { worker->refresh_trade_data(); }

  testing::TempFolder folder;
  fs::path trade = folder.path() / "cache" / "trade";
  SetClock clock;
  FakeTradeSite site;
  Shared shared;
  HookedEvents events;
  NoViews views;
  int mod_pool_starts = 0;
  std::optional<TradeWorker> worker;
};

TEST(TradeDataRefresh, AFirstRunDownloadsTheFourKindsAndKeepsTheirBodies) {
  BRINDLET_NEEDS_SHARED_DATA();
  std::map<std::string, std::string> real;
  for (const auto& kind : kKinds) real[kind] = real_data(kind);
  Fixture f(real);
  f.refresh();
  EXPECT_EQ(f.asked(), kKinds);
  // Compared with == inside EXPECT_TRUE so that a failure names the kind and does not print the
  // long bodies.
  for (const auto& kind : kKinds) EXPECT_TRUE(f.file_text(kind) == real[kind]) << kind;
  auto events = f.events.recorded.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "leagues");
  EXPECT_EQ(events[0].window, "");
  EXPECT_EQ(events[0].payload, "null");
  EXPECT_EQ(f.leagues(), (Names{"Runes of Aldur", "HC Runes of Aldur", "Standard", "Hardcore"}));
  auto data = f.data();
  ASSERT_TRUE(data);
  EXPECT_EQ(data->bases.all.size(), 3087u);
  EXPECT_FALSE(data->stats.entries.empty());
  EXPECT_EQ(data->currencies.size(), 749u);
  EXPECT_EQ(f.worker->next_refresh, 1'000'000 + kTradeDataRefreshMs);

  // Before that time a call only starts the mod pool's load.
  f.clock.set(1'000'000 + kTradeDataRefreshMs - 1);
  f.refresh();
  EXPECT_EQ(f.mod_pool_starts, 2);
  EXPECT_EQ(f.site.requests().size(), 4u);
  EXPECT_EQ(f.events.count("leagues"), 1);
  // Compares pointers: the data must be the same object, not an equal one built again.
  EXPECT_EQ(f.data(), data);
}

TEST(TradeDataRefresh, FreshFilesServeWithoutARequest) {
  BRINDLET_NEEDS_SHARED_DATA();
  Fixture f(std::map<std::string, std::string>{});
  f.cache(kSiteData, std::chrono::hours(23));
  f.refresh();
  EXPECT_TRUE(f.site.requests().empty());
  EXPECT_EQ(f.events.count("leagues"), 1);
  // Old is left out because its realm is pc; only the leagues of poe2 are listed.
  EXPECT_EQ(f.leagues(), (Names{"Dawn", "Standard"}));
  EXPECT_EQ(f.bases(), Names{"Expert Waxed Jacket"});
  EXPECT_EQ(f.data()->currencies.at("divine"), (Currency{"Divine Orb", "https://web.poecdn.com/gen/d.png"}));
  EXPECT_EQ(f.worker->next_refresh, 1'000'000 + kTradeDataRefreshMs);
  EXPECT_EQ(f.mod_pool_starts, 1);
}

TEST(TradeDataRefresh, FreshFilesThatGiveNothingAreDownloadedAgain) {
  BRINDLET_NEEDS_SHARED_DATA();
  Fixture f;
  auto files = kSiteData;
  // Two files that are fresh but useless in different ways: this one reads well and has no poe2
  // league, the stats break off in the middle of the JSON. Both kinds are asked for again, while
  // items and static, just as fresh, are not.
  files["leagues"] = R"({"result":[{"id":"Old","realm":"pc"}]})";
  files["stats"] = R"({"result":[)";
  f.cache(files, std::chrono::hours(1));
  f.refresh();
  EXPECT_EQ(f.asked(), (Names{"leagues", "stats"}));
  EXPECT_EQ(f.file_text("leagues"), kSiteData.at("leagues"));
  EXPECT_EQ(f.file_text("stats"), kSiteData.at("stats"));
  EXPECT_EQ(f.leagues(), (Names{"Dawn", "Standard"}));
  EXPECT_EQ(f.worker->next_refresh, 1'000'000 + kTradeDataRefreshMs);
}

// An error status costs only its own kind: the later kinds are still asked.
TEST(TradeDataRefresh, AnErrorStatusFallsBackToTheOldFileOfItsKind) {
  BRINDLET_NEEDS_SHARED_DATA();
  for (int status : {400, 404, 429, 500, 503, 599}) {
    SCOPED_TRACE(status);
    Fixture f;
    f.cache(kOldData);
    // Forced replies are used up in the order of the requests: leagues gets the good one, items
    // the error, and stats and static then get the site's own data.
    f.site.force(Endpoint::data, {ForcedReply{200, kSiteData.at("leagues"), {}}, ForcedReply{status, "busy", {}}});
    f.refresh();
    EXPECT_EQ(f.asked(), kKinds);
    EXPECT_EQ(f.file_text("items"), kOldData.at("items"));
    EXPECT_EQ(f.file_text("stats"), kSiteData.at("stats"));
    EXPECT_EQ(f.bases(), Names{"Old Jacket"});
    EXPECT_EQ(f.data()->stats.entries.at(0).id, "explicit.stat_1");
    // Usable data stand: the next try is five minutes away.
    EXPECT_EQ(f.worker->next_refresh, 1'000'000 + kTradeDataRetryMs);
  }
}

TEST(TradeDataRefresh, AFailureWithoutAnAnswerEndsThePassesRequests) {
  BRINDLET_NEEDS_SHARED_DATA();
  Fixture f;
  f.cache(kOldData);
  // More than any answer the client takes: the body cannot be had.
  f.site.force(Endpoint::data, {ForcedReply{200, kSiteData.at("leagues"), {}},
                                ForcedReply{200, std::string(kApiAnswerBytes + 1, ' '), {}}});
  f.refresh();
  // Unlike an error status, an answer that cannot be had ends the asking: stats and static are not
  // tried and their old files serve, although the site would have had both.
  EXPECT_EQ(f.asked(), (Names{"leagues", "items"}));
  EXPECT_EQ(f.leagues(), (Names{"Dawn", "Standard"}));
  for (const char* kind : {"items", "stats", "static"}) EXPECT_EQ(f.file_text(kind), kOldData.at(kind)) << kind;
  EXPECT_EQ(f.bases(), Names{"Old Jacket"});
  EXPECT_EQ(f.data()->currencies.count("chaos"), 1u);
  EXPECT_EQ(f.worker->next_refresh, 1'000'000 + kTradeDataRetryMs);
}

TEST(TradeDataRefresh, WithoutTheSiteOldFilesServeAndTheNextPassFollowsByTheirUse) {
  BRINDLET_NEEDS_SHARED_DATA();
  // A site that is gone: its port refuses connections.
  std::string gone = [] {
    // The site is destroyed when the function returns, and its address is all that is left.
    FakeTradeSite closed;
    return closed.base();
  }();

  // Old files and a configured league: five minutes.
  {
    Fixture f;
    // Set after the fixture has built its worker, which works because the address is looked up
    // during the refresh.
    f.shared.trade.trade_site = gone;
    f.shared.settings.app_settings.with([](AppConfig& c) { c.price.league = "Standard"; });
    f.cache(kOldData);
    f.refresh();
    EXPECT_EQ(f.leagues(), Names{"Before"});
    EXPECT_EQ(f.bases(), Names{"Old Jacket"});
    for (const auto& kind : kKinds) EXPECT_EQ(f.file_text(kind), kOldData.at(kind)) << kind;
    EXPECT_EQ(f.worker->next_refresh, 1'000'000 + kTradeDataRetryMs);
  }
  // No files: nothing is published, and the next call tries again at once.
  Fixture f;
  std::string live = f.shared.trade.trade_site;
  f.shared.trade.trade_site = gone;
  f.refresh();
  EXPECT_TRUE(f.leagues().empty());
  EXPECT_FALSE(f.data());
  EXPECT_EQ(f.events.count("leagues"), 0);
  // Equal to the clock's time, so the next call is due without the clock moving; that is what the
  // second refresh below relies on.
  EXPECT_EQ(f.worker->next_refresh, 1'000'000u);
  EXPECT_FALSE(fs::exists(f.trade));
  f.shared.trade.trade_site = live;
  f.refresh();
  EXPECT_EQ(f.asked(), kKinds);
  EXPECT_TRUE(f.data());
}

// An answer that does not read never replaces the file; the file serves.
TEST(TradeDataRefresh, AnAnswerThatDoesNotReadKeepsTheOldFile) {
  BRINDLET_NEEDS_SHARED_DATA();
  struct Case {
    std::string kind;
    std::string answer;
  };
  // Each answer fails in its own way: an error object beside a usable list, no poe2 league, a
  // missing last brace, the key `text` twice in one object, an error with an empty list, and a
  // byte that is not valid UTF-8.
  const Case cases[] = {
      {"leagues", R"({"error":{"code":1,"message":"Resource not found"},"result":[{"id":"New","realm":"poe2"}]})"},
      {"leagues", R"({"result":[{"id":"New","realm":"pc"}]})"},
      {"items", R"({"result":[{"id":"armour","entries":[{"type":"New"}]}])"},
      {"stats", R"({"result":[{"id":"explicit","entries":[{"id":"explicit.stat_2","text":"a","text":"b"}]}]})"},
      {"static", R"({"error":{"message":"Rate limit exceeded"},"result":[]})"},
      {"static", "{\"result\":[{\"entries\":[{\"id\":\"x\",\"text\":\"\xff\"}]}]}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind + ": " + c.answer);
    auto served = kSiteData;
    served[c.kind] = c.answer;
    Fixture f(served);
    f.cache(kOldData);
    f.refresh();
    EXPECT_EQ(f.asked(), kKinds);
    for (const auto& kind : kKinds) {
      EXPECT_EQ(f.file_text(kind), kind == c.kind ? kOldData.at(kind) : kSiteData.at(kind)) << kind;
    }
    EXPECT_EQ(f.leagues(), (c.kind == "leagues" ? Names{"Before"} : Names{"Dawn", "Standard"}));
    EXPECT_EQ(f.bases(), c.kind == "items" ? Names{"Old Jacket"} : Names{"Expert Waxed Jacket"});
    EXPECT_EQ(f.worker->next_refresh, 1'000'000 + kTradeDataRetryMs);
  }
}

TEST(TradeDataRefresh, AJobThatEndsDuringThePassAsksNoMore) {
  Fixture f;
  f.cache(kOldData);
  f.shared.trade.price_window.with([](PriceWindow& s) {
    Check check;
    check.id = 1;
    check.search_serial = 1;
    s.checks.push_back(std::move(check));
  });
  // Ties the pass to check 1 with search serial 1, the pair set above. When the check is gone the
  // job has ended, and the pass must notice that between two kinds.
  f.worker->set_current_job(JobKey::price(1, 1));
  // Before the clock's 1'000'000, so the pass is due, and different from the times that a finished
  // pass sets, so the last line can tell that it was left alone.
  f.worker->next_refresh = 999'000;
  // The check is closed once the leagues are in.
  f.events.on_leagues = [&] { f.shared.trade.price_window.with([](PriceWindow& s) { s.checks.clear(); }); };
  f.refresh();
  EXPECT_EQ(f.asked(), Names{"leagues"});
  EXPECT_EQ(f.leagues(), (Names{"Dawn", "Standard"}));
  EXPECT_EQ(f.bases(), Names{"Old Jacket"});
  EXPECT_EQ(f.worker->next_refresh, 999'000u);
}

// After a pass that missed a kind the next one is five minutes away while
// data and a league stand, and due at once otherwise.
TEST(TradeDataRefresh, APassThatMissesAKindIsTriedAgainByWhatStands) {
  BRINDLET_NEEDS_SHARED_DATA();
  struct Case {
    std::string missing;  // the kind the site does not have
    std::string league;   // configured
    bool published;
    bool retry_later;
  };
  // Items and stats are both needed for any data, so without one of them nothing is published and
  // the next pass is due at once, even with Standard configured. Without the leagues it depends on
  // the settings: with Standard configured the next pass waits, with none it is due at once.
  const Case cases[] = {
      // Without currencies the data is still published, with none.
      {"static", "", true, true},          {"leagues", "", true, false},        {"leagues", "Standard", true, true},
      {"items", "Standard", false, false}, {"stats", "Standard", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missing + " " + c.league);
    auto served = kSiteData;
    served.erase(c.missing);
    Fixture f(served);
    f.shared.settings.app_settings.with([&](AppConfig& config) { config.price.league = c.league; });
    f.refresh();
    EXPECT_EQ(f.asked(), kKinds);
    EXPECT_EQ(f.file_text(c.missing), "(none)");
    ASSERT_EQ(f.data() != nullptr, c.published);
    if (c.published) {
      EXPECT_EQ(f.data()->currencies.empty(), c.missing == "static");
    }
    EXPECT_EQ(f.worker->next_refresh, c.retry_later ? 1'000'000 + kTradeDataRetryMs : 1'000'000u);
  }
}

TEST(TradeDataRefresh, AStackCheckOnTheWorkerGetsTheSitesData) {
  BRINDLET_NEEDS_SHARED_DATA();
  testing::TempFolder folder;
  FakeTradeSite site;
  site.set_rules(Endpoint::data, "1000:1:1");
  for (const auto& kind : kKinds) site.set_data(kind, real_data(kind));
  site.set_exchange_answer(
      R"({"id":"x","result":{"a":{"listing":{"indexed":"2026-12-30T10:00:00Z","account":{"name":"s"},)"
      R"("offers":[{"exchange":{"currency":"exalted","amount":3},"item":{"currency":"divine","amount":1,)"
      R"("stock":5,"id":"o1"}}]}}}})");
  Shared shared(folder.path() / "config.json");
  shared.trade.trade_site = site.base();
  RecordingEventSender events;
  NoViews views;
  auto [sender, receiver] = make_channel<TradeJob>();
  shared.trade.price_requests = std::move(sender);
  // The worker and its clock live on this thread, and the receiver is moved in, so the test talks
  // to them through `shared` alone.
  std::thread worker([&, receiver = std::move(receiver)]() mutable {
    SetClock clock;
    TradeWorker w(trade_reach(shared), events, views, *build_http_client(5), clock,
                  trade_data_steps(TradeDataSetup{folder.path() / "trade", {}}));
    w.run(receiver);
  });
  // The check goes in before the job is sent: the worker finds it by the id and the search serial
  // that TradeJob::price(1, 1) carries.
  shared.trade.price_window.with([](PriceWindow& s) {
    Check check;
    check.id = 1;
    check.search_serial = 1;
    check.item = Item{};
    check.item->name = "Divine Orb";
    check.item->stack_size = 2;
    s.checks.push_back(std::move(check));
  });
  shared.trade.price_requests.send(TradeJob::price(1, 1));
  CheckState state;
  // Waits at most 3000 times 10 ms, which is 30 seconds. Searching and limited are states on the
  // way; any other one is taken as the end.
  for (int i = 0; i < 3000; ++i) {
    state = shared.trade.price_window.with([](PriceWindow& s) { return s.checks[0].state; });
    if (state.kind != CheckState::Kind::searching && state.kind != CheckState::Kind::limited) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The worker is told to stop before the join, which would otherwise wait for a run() that has no
  // reason to return. The requests are read only afterwards, when none can be added.
  shared.quitting = true;
  shared.trade.price_requests.close();
  worker.join();
  EXPECT_EQ(state.kind, CheckState::Kind::stack) << state.message;
  Names asked;
  for (const auto& r : site.requests(Endpoint::data)) asked.push_back(r.target);
  EXPECT_EQ(asked, (Names{"/api/trade2/data/leagues", "/api/trade2/data/items", "/api/trade2/data/stats",
                          "/api/trade2/data/static"}));
  auto exchanges = site.requests(Endpoint::exchange);
  ASSERT_EQ(exchanges.size(), 1u);
  // No league configured: the site's first.
  EXPECT_EQ(exchanges[0].target, "/api/trade2/exchange/poe2/Runes%20of%20Aldur");
}

TEST(TradeDataRefresh, LeaguesAnswersTheListInItsOrder) {
  RecordingEventSender events;
  FakeShell shell;
  TaskPool tasks{1};
  CommandHost host{events, shell, tasks};
  testing::TempFolder folder;
  auto shared = std::make_shared<Shared>(folder.path() / "config.json");
  host.manage(shared);
  auto leagues = [&] {
    // Filled by reference from the callback, which works only because `leagues` answers before
    // dispatch_command returns; an answer that came later would find this variable gone.
    std::optional<CommandAnswer> answer;
    // A synchronous command answers before the dispatch returns.
    EXPECT_TRUE(dispatch_command(host, CommandCall{"leagues", Json::object(), std::nullopt, "main",
                                                   [&](CommandAnswer a) { answer = std::move(a); }}));
    EXPECT_TRUE(answer);
    return answer ? answer->body : "(no answer)";
  };
  EXPECT_EQ(leagues(), "[]");
  shared->trade.league_list.replace({"Dawn", "Standard", "HC \"Dawn\""});
  EXPECT_EQ(leagues(), R"(["Dawn","Standard","HC \"Dawn\""])");
}

TEST(TradeDataRefresh, TheTradeSiteFromTheEnvironmentMustBeAWebAddress) {
  struct Case {
    std::optional<std::string> value;
    std::optional<std::string> site;  // none: no other site
    bool refused;
  };
  // Unset and empty both mean that there is no other site, and that is no error. Slashes at the
  // end are cut off, all of them, while a path and the case of the scheme stay as given. Refused
  // are other schemes, a missing host, a query, a fragment and a space.
  const Case cases[] = {
      {std::nullopt, std::nullopt, false},
      {"", std::nullopt, false},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080", false},
      {"https://trade.test/", "https://trade.test", false},
      {"HTTPS://trade.test//", "HTTPS://trade.test", false},
      {"https://trade.test/stand-in", "https://trade.test/stand-in", false},
      {"ftp://trade.test", std::nullopt, true},
      {"trade.test", std::nullopt, true},
      {"http://", std::nullopt, true},
      {"https:///api", std::nullopt, true},
      {"http://trade.test/?q=1", std::nullopt, true},
      {"http://trade.test#top", std::nullopt, true},
      {"http://trade .test", std::nullopt, true},
      {"javascript:alert(1)", std::nullopt, true},
      {"file:///etc/passwd", std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.value_or("(unset)"));
    // Answers for this one name only, so reading the setting under another name would look unset
    // and fail the cases with a site.
    EnvLookup env = [&](const char* name) -> std::optional<std::string> {
      return std::string_view(name) == "BRINDLET_TRADE_SITE" ? c.value : std::nullopt;
    };
    auto site = trade_site_from_env(env);
    ASSERT_EQ(!site.ok(), c.refused);
    if (site.ok()) {
      EXPECT_EQ(*site, c.site);
    }
  }
}

}  // namespace
}  // namespace brindlet
