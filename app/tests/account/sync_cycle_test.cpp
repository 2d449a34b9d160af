// Under ThreadSanitizer: SyncCycle
//
// The sync cycle against the stand-in maker's service: what goes up, what
// comes down, how saved searches are joined or replaced, how a cycle ends
// when the main thread is late, a store cannot be written or the sign-in is
// refused, and that nothing is sent when both sides agree.
#include "account/sync_cycle.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "account/account_store.h"
#include "account/backend_call.h"
#include "account/body_print.h"
#include "account/sync_push.h"
#include "account/synced_bodies.h"
#include "account/synced_searches.h"
#include "account/tokens.h"
#include "fake_account_service.h"
#include "market/market_past.h"
#include "settings/settings_load.h"
#include "support/english_stats.h"
#include "support/fake_credentials.h"
#include "support/fake_shell.h"
#include "support/item_copies.h"
#include "support/temp_folder.h"
#include "support/test_data.h"
#include "support/test_files.h"
#include "trade/default_search.h"
#include "trade/price_past.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using account::Known;
using account::SyncKind;
using fake_account::FakeAccountService;
using fake_account::Synced;
using std::chrono::seconds;

// Runs sync_now, one call at a time, on a real AccountService wired to a fake service, fake
// credentials and a clock moved by hand. A case places bodies on the account as another PC would,
// changes the shared stores as the player would, and then runs a cycle. It checks the calls the
// fake logged, the version and print recorded for a kind, and the view shown to the player. The
// service is built on first use, so anything it reads while being built has to be set before that.
// Whether a later call does any work depends on how far the clock has been moved.
constexpr std::int64_t kStartMs = 1'700'000'000'000;
// The signed-in record and the bodies put on the account both use this user; with two different
// ones a cycle would not find what a case had placed there.
constexpr const char* kUser = "user-1";

// Time passes only when a test moves it.
class TestClock : public AccountClock {
 public:
  std::chrono::steady_clock::time_point monotonic() override {
    return std::chrono::steady_clock::time_point(std::chrono::milliseconds(mono_ms_.load()));
  }
  std::int64_t system_ms() override { return system_ms_.load(); }
  // Moves both clocks by the same amount, so pass(seconds(300)) adds 300'000 ms to each. The
  // steady one decides when a cycle is due; the system one gives change times and the age of the
  // id token.
  void pass(seconds s) {
    mono_ms_ += s.count() * 1000;
    system_ms_ += s.count() * 1000;
  }

 private:
  // Atomic because a cycle may read the clock on another thread than the test's, as in the case
  // that holds the shell's lock.
  std::atomic<std::int64_t> mono_ms_{1'000'000};
  std::atomic<std::int64_t> system_ms_{kStartMs};
};

// Gives price checks that differ only in their note, so the tests can tell them apart as "note 1",
// "note 2" and so on. The item is parsed and its search built once, on the first call; each call
// changes its own copy.
CheckFields check(int n) {
  static const CheckFields crossbow = [] {
    auto bases = read_base_names(testing::read_data_file(std::string(BRINDLET_TEST_DATA) + "/trade2/en/items.json"));
    EXPECT_TRUE(bases);
    auto item = parse_item_text(testing::kRareCrossbow);
    EXPECT_TRUE(item);
    auto search = build_default_search(*item, testing::english_stat_index(), *bases);
    EXPECT_TRUE(search);
    return CheckFields{*item, *search};
  }();
  CheckFields out = crossbow;
  out.item.note = "note " + std::to_string(n);
  return out;
}

std::vector<KeptCheck> checks(std::initializer_list<int> ns) {
  std::vector<KeptCheck> out;
  for (int n : ns) out.push_back(KeptCheck{std::nullopt, check(n)});
  return out;
}

std::vector<KeptMarket> searches(std::initializer_list<int> ns) {
  std::vector<KeptMarket> out;
  for (int n : ns) {
    MarketSearch s;
    s.text = "Gold Ring " + std::to_string(n);
    out.push_back(KeptMarket{std::nullopt, s});
  }
  return out;
}

std::vector<std::string> notes(const std::vector<PriceEntry>& entries) {
  std::vector<std::string> out;
  // An entry without a note shows up as "?" instead of being skipped, so it is visible in a failed
  // comparison.
  for (const auto& e : entries) out.push_back(e.kept.item.note.value_or("?"));
  return out;
}

std::vector<std::string> texts(const std::vector<MarketEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.kept.text);
  return out;
}

// The arguments of a logged call.
Json args_of(const fake_account::LoggedRequest& request) {
  // The arguments sit under args in the call's JSON envelope, beside the function's path.
  return Json::parse(request.body, nullptr, false).value("args", Json());
}

// Stands for one signed-in PC whose files live in a temporary folder. The loop argument decides
// what becomes of work meant for the main thread: it is run on a thread, queued until the test
// runs it, or not run at all. The derived fixtures at the end use the last two.
class SyncCycle : public ::testing::Test {
 protected:
  explicit SyncCycle(FakeShell::MainLoop loop = FakeShell::MainLoop::thread)
      : shell_(loop), shared_(folder_.path() / "config.json") {
    bool owed = false;
    // A real config.json has to exist before the first cycle, because cases compare its bytes with
    // the copy kept when settings are pulled.
    EXPECT_FALSE(save_settings(shared_.settings.settings_path, default_config(), owed).has_value());
    PriceHistory checks_store;
    checks_store.path = folder_.path() / "searches.json";
    shared_.trade.price_history.replace(std::move(checks_store));
    MarketHistory market_store;
    market_store.path = folder_.path() / "market-searches.json";
    shared_.market.market_history.replace(std::move(market_store));
    // The same token the service is given below, so a renewal succeeds unless a case makes the
    // fake refuse it.
    fake_.add_refresh_token("rt-test");
  }

  // Built on the first call and reused after that. apply_wait_ and the address are read at that
  // moment, so a change to apply_wait_ has no effect later; cases then change service().config or
  // service().host.waits instead.
  AccountService& service() {
    if (!service_) {
      auto client = build_http_client(kAccountHttpSeconds);
      EXPECT_TRUE(client);
      AccountWaits waits;
      waits.apply_wait = apply_wait_;
      service_ = std::make_unique<AccountService>(AccountHost{events_, shell_, credentials_, clock_, waits}, shared_,
                                                  std::move(*client));
      service_->config = account::AccountConfig{base(), fake_account::kClientId, base()};
      service_->file_path = account_file_path(shared_.settings.settings_path);
      service_->credential_target = "brindlet-test/account";
      // Due at once, so the first sync_now of a case runs without the clock being moved.
      service_->sync_due = clock_.monotonic();
      account::Saved record;
      record.app = "test";
      record.user = kUser;
      record.name = "Ada Lovelace";
      service_->current = record;
      service_->refresh_token = "rt-test";
      service_->id_token = fake_.issue_id_token();
      // An hour on the test clock, which is longer than any case here lets pass, so the id token
      // does not run out on its own.
      service_->id_token_expiry = clock_.system_seconds() + 3600;
    }
    return *service_;
  }
  virtual std::string base() { return fake_.base(); }

  // Usable only while signed in. After a refused sign-in current is empty, and the cases look at
  // service().kept instead.
  account::Saved& record() { return *service().current; }

  // Also called from a hook while a cycle is running, so the list goes in through a single with
  // call on the shared store.
  void save_checks(std::vector<KeptCheck> list) {
    shared_.trade.price_history.with([&](PriceHistory& store) {
      for (auto& kept : list) add_saved(store, std::move(kept), std::nullopt);
    });
  }
  void save_market(std::vector<KeptMarket> list) {
    shared_.market.market_history.with([&](MarketHistory& store) {
      for (auto& kept : list) add_saved(store, std::move(kept), std::nullopt);
    });
  }
  PriceHistory checks_store() { return shared_.trade.price_history.copy(); }
  MarketHistory market_store() { return shared_.market.market_history.copy(); }

  // Puts a body on the account as another PC would have pushed it.
  void on_account(SyncKind kind, std::string body, std::uint64_t version) {
    // The version is the case's choice. One above the recorded version is how a change made by
    // another PC shows itself to the next cycle.
    fake_.set_synced(kUser, std::string(enum_name(kind)), Synced{version, std::move(body), 1000});
  }

  // Requests without a function name are left out, so what remains can be compared as the sequence
  // of sync calls.
  std::vector<std::string> functions() {
    std::vector<std::string> out;
    for (const auto& r : fake_.requests()) {
      if (!r.function.empty()) out.push_back(r.function);
    }
    return out;
  }

  int events_named(std::string_view name) {
    int n = 0;
    for (const auto& e : events_.events()) n += e.name == name;
    return n;
  }

  account::AccountView view() { return shared_.account.view.copy(); }

  // Starts from the default settings and changes two of them; the cases look for volume 25 to see
  // that this body was applied.
  static std::string pulled_settings_body() {
    account::Settings settings = account::settings_from_config(default_config());
    settings.volume = 25;
    settings.game_picture = true;
    return account::write_settings_body(settings);
  }

  // The order of the members matters. shared_ takes its settings path from folder_, and service_
  // stands last so that it is destroyed first, while the fakes and the shared state it was given
  // still exist.
  testing::TempFolder folder_;
  FakeAccountService fake_;
  RecordingEventSender events_;
  FakeShell shell_;
  testing::FakeCredentials credentials_;
  TestClock clock_;
  // Far longer than an apply should take, so the wait runs out only in the cases that shorten it
  // to 50 ms.
  std::chrono::milliseconds apply_wait_{20000};
  Shared shared_;
  std::unique_ptr<AccountService> service_;
};

TEST_F(SyncCycle, ANewAccountTakesEveryKindOnBaseZero) {
  // The service's clock runs 100 s ahead of this PC's.
  fake_.set_date_at(fake_account::DateForm::fixdate, kStartMs / 1000 + 100);
  sync_now(service());

  const auto pushes = fake_.requests("sync:push");
  ASSERT_EQ(pushes.size(), 4u);
  // The order in which the pushes must arrive, and also the order of the SyncKind values, since
  // the loop turns its index into a kind.
  const std::vector<std::string> kinds = {"settings", "triggers", "searches", "market"};
  for (std::size_t i = 0; i < pushes.size(); ++i) {
    SCOPED_TRACE(kinds[i]);
    // Searches the raw text because the written form of the number matters here: once parsed, 0
    // and 0.0 compare equal, and a base sent as a whole number would go unnoticed.
    EXPECT_NE(pushes[i].body.find(R"("base":0.0)"), std::string::npos) << pushes[i].body;
    const Json args = args_of(pushes[i]);
    EXPECT_EQ(args["kind"], kinds[i]);
    // The change time here, on the service's clock, in milliseconds.
    EXPECT_EQ(args["changed"].get<double>(), static_cast<double>(kStartMs + 100'000));
    auto synced = fake_.synced(kUser, kinds[i]);
    ASSERT_TRUE(synced);
    EXPECT_EQ(synced->version, 1u);
    EXPECT_EQ(record().known.at(static_cast<SyncKind>(i)), (Known{1, account::body_print(synced->body)}));
  }
  // An empty store is pushed too, as a body with an empty list, so the kind gets a version on the
  // account.
  EXPECT_EQ(fake_.synced(kUser, "searches")->body, R"({"form":1,"what":[]})");
  EXPECT_EQ(view().syncing, account::SyncState::done);
  EXPECT_EQ(view().synced_at, clock_.system_seconds());
  EXPECT_FALSE(view().problem);
  // Saved to disk as well.
  EXPECT_EQ(read_account_file(service().file_path), record());

  // Nothing is due again until the quiet period has passed.
  fake_.clear_requests();
  // At 299 seconds not even the status is asked; the one second more makes 300, and the cycle
  // runs.
  clock_.pass(seconds(299));
  sync_now(service());
  EXPECT_TRUE(functions().empty());
  clock_.pass(seconds(1));
  sync_now(service());
  EXPECT_EQ(functions(), (std::vector<std::string>{"sync:status"}));
}

TEST_F(SyncCycle, ASecondPcTakesTheAccountsSettingsAndJoinsItsSavedSearches) {
  BRINDLET_NEEDS_SHARED_DATA();
  // settings, searches and market are on the account at versions 4, 6 and 2, while triggers are
  // not. Nothing is recorded on this PC yet, so the saved lists are joined with the account's
  // rather than replaced by them.
  on_account(SyncKind::settings, pulled_settings_body(), 4);
  on_account(SyncKind::searches, account::write_checks_body(checks({1, 2})), 6);
  on_account(SyncKind::market, account::write_market_body(searches({1})), 2);
  save_checks(checks({2}));    // held by both
  save_market(searches({9}));  // only here
  // Read before the cycle, because applying the pulled settings rewrites config.json.
  const std::string settings_before = testing::file_bytes(shared_.settings.settings_path);

  sync_now(service());

  // Settings: applied on the main thread and recorded from its answer; the
  // settings as they were are kept beside config.json.
  EXPECT_EQ(shared_.settings.app_settings.copy().volume, 25);
  EXPECT_EQ(record().known.at(SyncKind::settings).version, 4u);
  EXPECT_EQ(testing::file_bytes(folder_.path() / "config.before-sync.json"), settings_before);
  // Triggers: nothing on the account, so pushed.
  EXPECT_EQ(fake_.synced(kUser, "triggers")->version, 1u);
  // Checks: joined; the union is the account's list in another order, so
  // this PC pushes it back once, on the pulled version.
  EXPECT_EQ(notes(checks_store().saved), (std::vector<std::string>{"note 2", "note 1"}));
  // Market: the search only this PC had goes up on the pulled version.
  EXPECT_EQ(texts(market_store().saved), (std::vector<std::string>{"Gold Ring 9", "Gold Ring 1"}));
  std::vector<std::pair<std::string, double>> pushes;
  for (const auto& push : fake_.requests("sync:push")) {
    const Json args = args_of(push);
    pushes.emplace_back(args["kind"], args["base"].get<double>());
  }
  // Settings are absent because they were taken over as pulled. The base is 0 for a kind the
  // account lacks and otherwise the version just pulled, and storing a push adds one: searches go
  // from 6 to 7, market from 2 to 3.
  EXPECT_EQ(pushes,
            (std::vector<std::pair<std::string, double>>{{"triggers", 0.0}, {"searches", 6.0}, {"market", 2.0}}));
  EXPECT_EQ(record().known.at(SyncKind::market), (Known{3, account::body_print(fake_.synced(kUser, "market")->body)}));
  EXPECT_EQ(record().known.at(SyncKind::searches).version, 7u);
  // The stores are on disk and the windows told.
  EXPECT_TRUE(fs::exists(folder_.path() / "searches.json"));
  EXPECT_TRUE(fs::exists(folder_.path() / "market-searches.json"));
  EXPECT_EQ(events_named("past"), 1);
  EXPECT_EQ(events_named("market-past"), 1);
  EXPECT_GE(events_named("price"), 1);
  EXPECT_EQ(view().syncing, account::SyncState::done);
}

TEST_F(SyncCycle, AJoinThatGivesTheAccountsListPushesNothing) {
  BRINDLET_NEEDS_SHARED_DATA();
  on_account(SyncKind::searches, account::write_checks_body(checks({1, 2})), 3);
  // note 1 also leads the account's list, so the join gives 1, 2 in the account's own order and
  // the body is the same. In the case before, note 2 was the local one, and the different order
  // alone caused a push.
  save_checks(checks({1}));
  sync_now(service());
  EXPECT_EQ(notes(checks_store().saved), (std::vector<std::string>{"note 1", "note 2"}));
  for (const auto& push : fake_.requests("sync:push")) EXPECT_NE(args_of(push)["kind"], "searches");
  EXPECT_EQ(record().known.at(SyncKind::searches).version, 3u);
}

TEST_F(SyncCycle, TheAccountsNewerListReplacesAnUnchangedOneHere) {
  BRINDLET_NEEDS_SHARED_DATA();
  // The first cycle gives this PC a recorded version and print. At the second one its list still
  // matches that print, so it counts as unchanged and may be replaced instead of joined.
  save_checks(checks({1, 2, 3}));
  sync_now(service());  // pushed as version 1
  ASSERT_EQ(record().known.at(SyncKind::searches).version, 1u);

  // Another PC dropped two and added one.
  on_account(SyncKind::searches, account::write_checks_body(checks({2, 4})), 2);
  fake_.clear_requests();
  clock_.pass(seconds(300));
  sync_now(service());

  EXPECT_EQ(notes(checks_store().saved), (std::vector<std::string>{"note 2", "note 4"}));
  // Entries the account no longer has are moved to the recent list rather than lost: 1 and 3 go
  // there, 2 is on both sides and 4 is new.
  EXPECT_EQ(notes(checks_store().recent), (std::vector<std::string>{"note 1", "note 3"}));
  EXPECT_TRUE(fake_.requests("sync:push").empty());
  EXPECT_EQ(record().known.at(SyncKind::searches),
            (Known{2, account::body_print(account::write_checks_body(checks({2, 4})))}));
}

TEST_F(SyncCycle, BothSidesAgreeingMakesNoCallButTheStatus) {
  sync_now(service());
  fake_.clear_requests();
  clock_.pass(seconds(300));
  sync_now(service());
  // After the first cycle the recorded versions and prints match both sides, so the answer to the
  // status call is enough to see that nothing has to move.
  EXPECT_EQ(functions(), (std::vector<std::string>{"sync:status"}));
  EXPECT_EQ(view().syncing, account::SyncState::done);
}

TEST_F(SyncCycle, ALocalChangeGoesUpAfterItHasSettled) {
  sync_now(service());
  fake_.clear_requests();
  save_market(searches({5}));
  sync_now(service());  // the new print is taken, but it has not settled
  EXPECT_TRUE(functions().empty());
  // Five seconds after the change was noticed it counts as settled, and the cycle runs although
  // the 300 seconds are not over.
  clock_.pass(seconds(5));
  sync_now(service());
  EXPECT_EQ(functions(), (std::vector<std::string>{"sync:status", "sync:push"}));
  // The base is the version recorded by the first cycle. The account still holds version 1, so it
  // accepts the push and goes to 2.
  EXPECT_EQ(args_of(fake_.requests("sync:push")[0])["base"].get<double>(), 1.0);
  EXPECT_EQ(fake_.synced(kUser, "market")->version, 2u);
}

TEST_F(SyncCycle, AStoreThatCouldNotBeWrittenIsNotRecordedAndIsPulledAgain) {
  BRINDLET_NEEDS_SHARED_DATA();
  on_account(SyncKind::searches, account::write_checks_body(checks({1})), 5);
  // A folder where searches.json should be: every write of the store fails.
  fs::create_directory(folder_.path() / "searches.json");
  sync_now(service());

  const PriceHistory store = checks_store();
  EXPECT_EQ(notes(store.saved), (std::vector<std::string>{"note 1"}));
  // unsaved marks a store whose memory is ahead of its file. The kind must not be recorded in that
  // state: the account would look in step with this PC, yet a restart would lose the pulled list.
  EXPECT_TRUE(store.unsaved);
  EXPECT_FALSE(record().known.contains(SyncKind::searches));

  fake_.clear_requests();
  clock_.pass(seconds(300));
  sync_now(service());
  // With nothing recorded the kind is pulled again, although memory already holds the account's
  // list. As the two lists are equal, nothing goes back up.
  ASSERT_EQ(fake_.requests("sync:pull").size(), 1u);
  EXPECT_EQ(args_of(fake_.requests("sync:pull")[0])["kind"], "searches");
  EXPECT_TRUE(fake_.requests("sync:push").empty());

  // Once the store can be written the kind is recorded.
  fs::remove(folder_.path() / "searches.json");
  fake_.clear_requests();
  clock_.pass(seconds(300));
  sync_now(service());
  EXPECT_EQ(record().known.at(SyncKind::searches).version, 5u);
  EXPECT_FALSE(checks_store().unsaved);
}

TEST_F(SyncCycle, TooManySavedSearchesTogetherLeaveTheStoreAsItWas) {
  BRINDLET_NEEDS_SHARED_DATA();
  std::vector<KeptCheck> here;
  // Numbers 0 to 97 here and 500 to 502 on the account do not overlap, so a join would hold 101
  // entries. The cycle must refuse it as a whole and not keep a part of it.
  for (int n = 0; n < 98; ++n) here.push_back(KeptCheck{std::nullopt, check(n)});
  save_checks(here);
  on_account(SyncKind::searches, account::write_checks_body(checks({500, 501, 502})), 1);
  sync_now(service());
  EXPECT_EQ(checks_store().saved.size(), 98u);
  EXPECT_FALSE(record().known.contains(SyncKind::searches));
  // One kind that fails makes the whole cycle show as failed, even though the others were stored.
  EXPECT_EQ(view().syncing, account::SyncState::failed);
  EXPECT_EQ(view().problem, std::string(account::kTooManySavedText));
  // The other kinds still went up.
  EXPECT_EQ(fake_.requests("sync:push").size(), 3u);
}

TEST_F(SyncCycle, ARefusedSignInMidCycleSignsOut) {
  credentials_.store("brindlet-test/account", "rt-test");
  // The 401 alone could be answered with a renewed id token. Refusing the refresh as well leaves
  // no way to go on, so the sign-in ends.
  fake_.set_refuse_refresh(true);
  fake_.force("sync:push", {fake_account::ForcedReply{401, R"({"status":"error","errorData":"signed_out"})", {}}});
  sync_now(service());

  EXPECT_FALSE(service().current);
  ASSERT_TRUE(service().kept);
  EXPECT_EQ(service().kept->user, kUser);
  EXPECT_FALSE(credentials_.read("brindlet-test/account"));
  EXPECT_EQ(view().person, account::SignInState::out);
  EXPECT_EQ(view().problem, std::string(kSignInAgainText));
  // The cycle stopped at the refused push.
  EXPECT_EQ(fake_.requests("sync:push").size(), 1u);
}

TEST_F(SyncCycle, ASignInEndedMidCycleLeavesNoSyncStateBehind) {
  // A full cycle comes first so that done and a sync time are really in the view; only then do the
  // checks at the end show that they were cleared.
  sync_now(service());
  ASSERT_EQ(view().syncing, account::SyncState::done);
  ASSERT_TRUE(view().synced_at);
  credentials_.store("brindlet-test/account", "rt-test");
  fake_.set_refuse_refresh(true);
  fake_.force("sync:status", {fake_account::ForcedReply{401, R"({"status":"error","errorData":"signed_out"})", {}}});
  clock_.pass(seconds(300));
  sync_now(service());

  EXPECT_EQ(view().person, account::SignInState::out);
  // The next account to sign in starts from no sync at all.
  EXPECT_EQ(view().syncing, account::SyncState::idle);
  EXPECT_EQ(view().synced_at, std::nullopt);
  EXPECT_EQ(view().problem, std::string(kSignInAgainText));
}

TEST_F(SyncCycle, AnUnreachableServiceBacksOff) {
  sync_now(service());  // a first cycle, to have something to wait for
  // The same answer is lined up three times, so that a call repeated within the cycle would meet
  // the error again.
  fake_.force("sync:status", std::vector<fake_account::ForcedReply>(3, {500, "{}", {}}));
  clock_.pass(seconds(300));
  sync_now(service());
  EXPECT_EQ(view().syncing, account::SyncState::failed);
  EXPECT_EQ(view().problem, std::string(kSyncUnreachableText));
  EXPECT_TRUE(service().sync_failed);
  // The wait now running is 15 seconds, as the 14 and then 1 second below show. retry_interval
  // already holds the doubled value for the failure after this one.
  EXPECT_EQ(service().retry_interval, seconds(30));
  // A local change does not cut the wait short.
  save_market(searches({1}));
  fake_.clear_requests();
  clock_.pass(seconds(14));
  sync_now(service());
  EXPECT_TRUE(functions().empty());
  clock_.pass(seconds(1));
  sync_now(service());
  EXPECT_FALSE(functions().empty());
}

TEST_F(SyncCycle, ACycleStopsOnceTheProgramQuits) {
  // The first cycle is due at this point, so nothing but the quitting flag can keep it from
  // calling the service.
  shared_.quitting = true;
  sync_now(service());
  EXPECT_TRUE(functions().empty());
}

// A proxy before the stand-in service that runs a step of the test just
// before it passes a call of one function on.
class HookedService {
 public:
  // Passes both entry points on to the fake and hands back its status and body. The hook runs on
  // the server's side while the cycle is still waiting for its answer, so a change lands in the
  // middle of a cycle without any need for timing.
  HookedService(const FakeAccountService& service, std::string function, std::function<void()> hook)
      : client_(service.base()) {
    for (std::string entry : {"/api/query", "/api/mutation"}) {
      // entry, function and hook are captured by value because the handler is called long after
      // the constructor's arguments are gone.
      server_.Post(entry, [this, entry, function, hook](const httplib::Request& req, httplib::Response& res) {
        const Json envelope = Json::parse(req.body, nullptr, false);
        if (envelope.is_object() && envelope.value("path", "") == function && hook) hook();
        httplib::Headers headers;
        if (req.has_header("Authorization")) headers.emplace("Authorization", req.get_header_value("Authorization"));
        auto answer = client_.Post(entry, headers, req.body, "application/json");
        if (!answer) {
          res.status = 502;
          return;
        }
        res.status = answer->status;
        res.set_content(answer->body, "application/json");
      });
    }
    // Bound before the thread starts, so base() gives the right port as soon as the constructor
    // returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~HookedService() {
    // stop makes the listening call return, and the join must come after it. Destroying a thread
    // that has not been joined would end the program.
    server_.stop();
    thread_.join();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::Client client_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

TEST_F(SyncCycle, ACheckSavedWhileTheCycleRunsIsNotOverwrittenAndTheCycleRunsAgain) {
  BRINDLET_NEEDS_SHARED_DATA();
  on_account(SyncKind::searches, account::write_checks_body(checks({1})), 3);
  // note 7 is saved after the cycle has decided to pull but before it has the pulled list, so the
  // store is no longer the one it looked at.
  HookedService hooked(fake_, "sync:pull", [this] { save_checks(checks({7})); });
  service().config.service_base = hooked.base();
  sync_now(service());

  // The pulled note 1 is not joined in. The cycle gives this pull up, records nothing for the kind
  // and is due again at once, and the next run can then join the two lists. This is no failure, so
  // the view still says done.
  EXPECT_EQ(notes(checks_store().saved), (std::vector<std::string>{"note 7"}));
  EXPECT_FALSE(record().known.contains(SyncKind::searches));
  EXPECT_EQ(service().sync_due, clock_.monotonic());  // at once
  EXPECT_EQ(view().syncing, account::SyncState::done);
}

TEST_F(SyncCycle, APushTheAccountDidNotStoreRunsTheCycleAgainAtOnce) {
  sync_now(service());
  save_market(searches({3}));
  sync_now(service());  // takes the new print
  clock_.pass(seconds(5));
  // Another PC's push lands between this PC's status call and its push.
  HookedService hooked(fake_, "sync:push",
                       [this] { on_account(SyncKind::market, account::write_market_body(searches({8})), 2); });
  service().config.service_base = hooked.base();
  // The push goes out on base 1, but by then the hook has put version 2 on the account, so it is
  // not stored. The record must stay as it was: recording anything newer would hide the other PC's
  // list from the next cycle.
  const Known before = record().known.at(SyncKind::market);
  sync_now(service());
  EXPECT_EQ(record().known.at(SyncKind::market), before);
  EXPECT_EQ(service().sync_due, clock_.monotonic());
  EXPECT_EQ(view().syncing, account::SyncState::done);
}

TEST_F(SyncCycle, ABodyTooBigToSendLeavesItsTextAndTheOtherKindsStillGo) {
  // The one forced reply meets the first push, which carries the settings. The pushes after it get
  // ordinary answers, so the other kinds are recorded.
  fake_.force("sync:push", {fake_account::ForcedReply{200, R"({"status":"error","errorData":"too_big"})", {}}});
  sync_now(service());
  EXPECT_EQ(view().syncing, account::SyncState::failed);
  EXPECT_EQ(view().problem, std::string(kTooBigText));
  EXPECT_FALSE(record().known.contains(SyncKind::settings));
  EXPECT_TRUE(record().known.contains(SyncKind::triggers));
  EXPECT_TRUE(record().known.contains(SyncKind::market));
  EXPECT_TRUE(service().sync_failed);
  // Unlike an unreachable service, a body that is too big does not lengthen the retry interval,
  // and the next cycle waits the ordinary 300 seconds. Trying sooner would only send the same body
  // again.
  EXPECT_EQ(service().retry_interval, seconds(15));
  EXPECT_EQ(service().sync_due, clock_.monotonic() + seconds(300));
}

TEST_F(SyncCycle, ACycleInTheFastWindowIsFollowedCloselyOnce) {
  // Both cycles start inside this window, at 0 and 15 seconds. It is therefore the first cycle
  // that uses the window up, not its end: that cycle is followed after 15 seconds, the second
  // after the usual 300.
  service().fast_window_end = clock_.monotonic() + seconds(900);
  std::vector<seconds> waits;
  for (int cycle = 0; cycle < 2; ++cycle) {
    // The clock stands still during a cycle, so the difference from sync_due is exactly the wait
    // that cycle chose.
    const auto started = clock_.monotonic();
    sync_now(service());
    waits.push_back(std::chrono::duration_cast<seconds>(service().sync_due - started));
    clock_.pass(waits.back());
  }
  EXPECT_EQ(waits, (std::vector<seconds>{seconds(15), seconds(300)}));
  EXPECT_FALSE(service().fast_window_end);

  // A window already past gives no close follow-up at all.
  service().fast_window_end = clock_.monotonic();
  clock_.pass(seconds(300));
  sync_now(service());
  EXPECT_EQ(service().sync_due, clock_.monotonic() + seconds(300));
}

TEST_F(SyncCycle, TheSettingsBeforeTheFirstPulledOnesAreKeptOnce) {
  const fs::path kept = folder_.path() / "config.before-sync.json";
  const std::string before = testing::file_bytes(shared_.settings.settings_path);
  on_account(SyncKind::settings, pulled_settings_body(), 2);
  sync_now(service());
  ASSERT_EQ(testing::file_bytes(kept), before);
  // Shows that the pull did rewrite config.json; otherwise a copy equal to the old bytes would
  // prove little.
  ASSERT_NE(testing::file_bytes(shared_.settings.settings_path), before);

  // A second pull, now with volume 40, must leave the kept copy alone. Writing it again would
  // replace the player's own earlier settings with the first pulled ones.
  account::Settings newer = account::settings_from_config(default_config());
  newer.volume = 40;
  on_account(SyncKind::settings, account::write_settings_body(newer), 3);
  clock_.pass(seconds(300));
  sync_now(service());
  EXPECT_EQ(shared_.settings.app_settings.copy().volume, 40);
  EXPECT_EQ(testing::file_bytes(kept), before);
}

// Pulled settings are applied on the main thread, so without a main loop that step gets no answer.
class SyncCycleWithoutMainLoop : public SyncCycle {
 protected:
  SyncCycleWithoutMainLoop() : SyncCycle(FakeShell::MainLoop::none) {}
};

TEST_F(SyncCycleWithoutMainLoop, PulledSettingsWithNoMainThreadEndFailed) {
  on_account(SyncKind::settings, pulled_settings_body(), 2);
  sync_now(service());
  EXPECT_EQ(view().syncing, account::SyncState::failed);
  EXPECT_EQ(view().problem, std::string(kSyncUnreachableText));
  // An apply without an answer must not be recorded, or the next cycle would take the account's
  // settings as already in use here.
  EXPECT_FALSE(record().known.contains(SyncKind::settings));
  EXPECT_EQ(shared_.settings.app_settings.copy().volume, default_config().volume);
}

// Work for the main thread stays queued until the test runs it, while the cycle waits only 50 ms.
// The constructor sets that wait because service() reads it when it is first called.
class SyncCycleWithLateMainThread : public SyncCycle {
 protected:
  SyncCycleWithLateMainThread() : SyncCycle(FakeShell::MainLoop::queued) {
    apply_wait_ = std::chrono::milliseconds(50);
  }
};

TEST_F(SyncCycleWithLateMainThread, AnApplyAfterTheWaitChangesNothing) {
  on_account(SyncKind::settings, pulled_settings_body(), 2);
  sync_now(service());
  EXPECT_EQ(view().problem, std::string(kSyncUnreachableText));
  EXPECT_FALSE(record().known.contains(SyncKind::settings));

  // The main thread comes round to it at last.
  EXPECT_EQ(shell_.run_main_tasks(), 1);
  // The late task did run, as the count of 1 shows, but it must change nothing. The cycle has
  // already ended as failed without recording the kind, and settings applied now would be unknown
  // to the record.
  EXPECT_EQ(shared_.settings.app_settings.copy().volume, default_config().volume);

  // The next cycle pulls the settings again.
  fake_.clear_requests();
  // The wait after a first failure, so the next cycle is due exactly now.
  clock_.pass(seconds(15));
  // Plays the main thread: it looks for queued work every millisecond and ends once it has run
  // some. It has to start before sync_now, which blocks until the apply is answered.
  std::thread main([&] {
    while (shell_.run_main_tasks() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  // Set on the service itself, as apply_wait_ is no longer read once it is built. With the old 50
  // ms the wait could end before the polling thread gets its turn.
  service().host.waits.apply_wait = std::chrono::seconds(20);
  sync_now(service());
  main.join();
  EXPECT_EQ(shared_.settings.app_settings.copy().volume, 25);
  EXPECT_EQ(record().known.at(SyncKind::settings).version, 2u);
}

TEST_F(SyncCycle, AnAnswerThatCameAsTheWaitEndedIsUsed) {
  // The apply is held inside, with the settings lock, by the shell's own
  // lock that registering the pulled start/stop key needs; it answers only
  // after the cycle's wait has run out.
  account::Settings settings = account::settings_from_config(default_config());
  // The pulled settings have to change the shortcut, since registering it is the step that needs
  // the shell's lock and so holds the apply up.
  settings.toggle_shortcut = "Ctrl+8";
  on_account(SyncKind::settings, account::write_settings_body(settings), 2);
  apply_wait_ = std::chrono::milliseconds(50);
  // Fetched before the thread starts, so that the service is built here and the cycle's thread
  // only uses it.
  AccountService& s = service();
  // Taken before the cycle starts; otherwise the apply could be over before there was anything to
  // hold it.
  std::unique_lock held(shell_.lock);
  std::thread cycle([&] { sync_now(s); });
  // Well past the 50 ms wait, so the wait has run out while the apply is still stuck inside.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  held.unlock();
  cycle.join();

  EXPECT_EQ(shared_.settings.app_settings.copy().toggle_shortcut, "Ctrl+8");
  // This apply had begun before the wait ended, unlike the queued one in the earlier case, and it
  // does change the settings. Its answer therefore has to be used: dropping it would leave the
  // settings applied but not recorded.
  EXPECT_EQ(record().known.at(SyncKind::settings).version, 2u);
  EXPECT_EQ(view().syncing, account::SyncState::done);
}

}  // namespace
}  // namespace brindlet
