// Under ThreadSanitizer: AccountViewRace
//
// The account commands through the real command table: what each answers,
// what it sends the worker (and that a faulty call sends nothing), the
// choices as the worker carries them out, and the commands racing the
// worker's publishing of the view.
#include "account/account_commands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "account/account_file.h"
#include "account/account_view.h"
#include "account/account_worker.h"
#include "base/json.h"
#include "shell/events.h"
#include "shell/second_launch.h"
#include "shell/shared.h"
#include "support/command_call.h"
#include "support/fake_credentials.h"
#include "support/fake_shell.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using account::AccountRequest;
using account::Saved;
using account::SyncKind;
using testing::call_command;
using testing::FakeCredentials;
using testing::TempFolder;

// The name the refresh token is stored under; a test that wants to start signed in stores one here
// first.
constexpr const char* kTarget = BRINDLET_IDENTIFIER "/account";
// Compared as text, not as parsed JSON, so the order of the members and the written nulls count
// too.
constexpr const char* kInitialView =
    R"({"available":true,"person":"out","name":null,"email":null,"syncing":"idle","synced_at":null,"problem":null,"off":[]})";

// A clock that moves only when a test changes `at`, so due times can be compared exactly.
class StillClock : public AccountClock {
 public:
  std::chrono::steady_clock::time_point monotonic() override { return at; }
  std::int64_t system_ms() override { return 1'700'000'000'000; }
  std::chrono::steady_clock::time_point at{std::chrono::hours(1)};
};

// The state and services one test works on. Members are built in the order they are declared:
// `file` and `shared` need `dir`, and `host` needs the events, shell and tasks above it. They are
// destroyed in reverse, so the folder goes last.
struct Commands {
  TempFolder dir;
  fs::path file = dir.path() / "account.json";
  std::shared_ptr<Shared> shared = std::make_shared<Shared>(dir.path() / "config.json");
  RecordingEventSender events;
  FakeShell shell;
  TaskPool tasks{1};
  CommandHost host{events, shell, tasks};
  FakeCredentials credentials;
  StillClock clock;

  Commands() {
    // Services on a closed port: a sync step or token renewal fails at once.
    shared->account.config = {"http://127.0.0.1:9", "brindletdesktop1", "http://127.0.0.1:9"};
    // Commands reach the shared state through the host, so this comes before any call.
    host.manage(shared);
  }

  CommandAnswer call(const std::string& name, Json args = Json::object()) {
    return call_command(host, name, std::move(args), "main");
  }
  // Every request waiting for the worker, taken.
  std::vector<AccountRequest> sent() {
    // Takes until the queue is empty, so a second call returns only what was sent since the first.
    std::vector<AccountRequest> taken;
    while (auto r = shared->account.receiver.try_recv()) taken.push_back(std::move(*r));
    return taken;
  }
  // The service works with the fixture's own clock and events, so a test that moves `clock.at`
  // later moves the service's time as well.
  AccountHost account_host(std::chrono::milliseconds request_wait = 10ms) {
    return AccountHost{events, shell, credentials, clock, AccountWaits{request_wait, 1000ms, 1000ms}};
  }
  std::vector<std::string> account_events() const {
    std::vector<std::string> payloads;
    for (const PostedEvent& e : events.events()) {
      if (e.name == "account") payloads.push_back(e.payload);
    }
    return payloads;
  }
};

// No worker was started and nothing was published here, so the answer comes from the state as it
// was constructed. Asking for the view also sends the worker no request.
TEST(AccountCommands, ViewBeforeTheWorkerPublishedIsTheInitialOne) {
  Commands c;
  CommandAnswer answer = c.call("account_view");
  EXPECT_EQ(answer.kind, CommandAnswer::Kind::json);
  EXPECT_EQ(answer.body, kInitialView);
  EXPECT_TRUE(c.sent().empty());
}

// Two links before one question still give a single "true": the state remembers that a link came,
// not how many, and the question clears it.
TEST(AccountCommands, AskedForIsTakenOnce) {
  Commands c;
  EXPECT_EQ(c.call("account_asked_for").body, "false");  // no link received
  const std::vector<std::string> link = {"brindlet", "brindlet://account//"};
  accept_account_link(*c.shared, link);
  accept_account_link(*c.shared, link);
  EXPECT_EQ(c.call("account_asked_for").body, "true");
  EXPECT_EQ(c.call("account_asked_for").body, "false");
}

// A stop goes through the `sign_in_stop` flag and not through the queue, so no request appears,
// and neither the view nor the events change.
TEST(AccountCommands, StopWithNothingWaitingOnlySetsTheFlag) {
  Commands c;
  CommandAnswer answer = c.call("account_stop");
  EXPECT_EQ(answer.kind, CommandAnswer::Kind::json);
  EXPECT_EQ(answer.body, "null");
  EXPECT_TRUE(c.shared->account.sign_in_stop.load());
  EXPECT_TRUE(c.sent().empty());
  EXPECT_EQ(c.call("account_view").body, kInitialView);
  EXPECT_TRUE(c.events.events().empty());
}

// The expected numbers are positions in the AccountRequest variant, so reordering its alternatives
// means changing them here. Each case gets a new fixture, so exactly one request can be expected.
TEST(AccountCommands, EachSendsItsRequest) {
  const struct {
    const char* command;
    Json args;
    std::size_t request;  // the variant's index
  } cases[] = {
      {"account_sign_in", Json::object(), 0},
      {"account_sign_out", Json::object(), 1},
      {"account_sync", Json::object(), 2},
      {"account_choose", Json{{"kinds", Json::array()}, {"on", true}}, 3},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.command);
    Commands c;
    CommandAnswer answer = c.call(k.command, k.args);
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::json);
    EXPECT_EQ(answer.body, "null");
    auto sent = c.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].index(), k.request);
  }
}

// Moving the receiver into a local of an inner block destroys it at the closing brace, which
// leaves the queue without a taker, as after the worker's end. The commands must still answer null
// and not an error.
TEST(AccountCommands, AnswerNullAfterTheWorkerEnded) {
  Commands c;
  { auto gone = std::move(c.shared->account.receiver); }
  for (const char* command : {"account_sign_in", "account_sign_out", "account_sync"}) {
    EXPECT_EQ(c.call(command).body, "null") << command;
  }
  EXPECT_EQ(c.call("account_choose", Json{{"kinds", {"settings"}}, {"on", false}}).body, "null");
}

// A kind may be a plain string or an object with the kind as its one key and null as its value.
// Order and repeats reach the request unchanged: "triggers" given twice arrives as two entries,
// and it is the worker that deals with them.
TEST(AccountCommands, ChooseReadsKindsInTheirOrder) {
  const struct {
    const char* what;
    const char* args;
    std::vector<SyncKind> kinds;
    bool on;
  } cases[] = {
      {"names", R"({"kinds":["searches","market"],"on":false})", {SyncKind::searches, SyncKind::market}, false},
      {"objects naming a kind",
       R"({"kinds":[{"market":null},"settings"],"on":true})",
       {SyncKind::market, SyncKind::settings},
       true},
      {"a kind twice",
       R"({"kinds":["triggers","triggers"],"on":false})",
       {SyncKind::triggers, SyncKind::triggers},
       false},
      {"none", R"({"kinds":[],"on":false})", {}, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Commands c;
    EXPECT_EQ(c.call("account_choose", Json::parse(k.args)).body, "null");
    auto sent = c.sent();
    ASSERT_EQ(sent.size(), 1u);
    // get_if gives null when the request is another alternative, so the pointer is asserted before
    // it is read.
    const auto* choose = std::get_if<account::ChooseRequest>(&sent[0]);
    ASSERT_NE(choose, nullptr);
    EXPECT_EQ(choose->kinds, k.kinds);
    EXPECT_EQ(choose->on, k.on);
  }
}

// Both arguments must be read in full before anything is sent: a good `kinds` with a faulty `on`
// leaves the queue as empty as a faulty `kinds` does. Kind names are case-sensitive, and an object
// may name only one kind.
TEST(AccountCommands, ChooseWithAFaultyArgumentSendsNothing) {
  const struct {
    const char* args;
    const char* error;  // the whole text, or its start when it ends in "…"
  } cases[] = {
      {R"({"kinds":"settings","on":false})",
       "invalid args `kinds` for command `account_choose`: invalid type: string \"settings\", expected a sequence"},
      {R"({"kinds":{"settings":null},"on":false})", "invalid args `kinds` for command `account_choose`: …"},
      {R"({"kinds":["settings","weather"],"on":false})",
       "invalid args `kinds` for command `account_choose`: unknown variant `weather`, expected one of `settings`, "
       "`triggers`, `searches`, `market`"},
      {R"({"kinds":["Settings"],"on":false})", "invalid args `kinds` for command `account_choose`: …"},
      {R"({"kinds":[{"settings":1}],"on":false})", "invalid args `kinds` for command `account_choose`: …"},
      {R"({"kinds":[{"settings":null,"market":null}],"on":false})",
       "invalid args `kinds` for command `account_choose`: …"},
      {R"({"kinds":[null],"on":false})", "invalid args `kinds` for command `account_choose`: …"},
      {R"({"on":false})", "command account_choose missing required key kinds"},
      {R"({"kinds":["market"],"on":"no"})",
       "invalid args `on` for command `account_choose`: invalid type: string \"no\", expected a boolean"},
      {R"({"kinds":["market"],"on":null})", "invalid args `on` for command `account_choose`: …"},
      {R"({"kinds":["market"]})", "command account_choose missing required key on"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.args);
    Commands c;
    CommandAnswer answer = c.call("account_choose", Json::parse(k.args));
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::error);
    std::string expected = k.error;
    if (expected.ends_with("…")) {
      // The mark is several bytes long in UTF-8, so its own size is cut off and not a single char.
      // What stays is the text up to the space after the last colon, and the answer must start
      // with it.
      expected.resize(expected.size() - std::string("…").size());
      EXPECT_TRUE(answer.body.starts_with(expected)) << answer.body;
    } else {
      EXPECT_EQ(answer.body, expected);
    }
    EXPECT_TRUE(c.sent().empty());
  }
}

// Everything but `off` is fixed, so two records made here differ only in that list and in what a
// test then sets.
Saved signed_in_record(std::vector<SyncKind> off) {
  Saved record;
  record.app = "0.1.29";
  record.user = "u1";
  record.name = "Exile";
  record.off = std::move(off);
  return record;
}

// One pass of the worker, after the command: the choice as it lands in the
// record, the file and the view.
TEST(AccountCommands, ChooseAsTheWorkerCarriesItOut) {
  // Turning kinds off first removes them from the list and then appends them in the order given:
  // searches, triggers with searches and market turned off becomes triggers, searches, market. A
  // kind given twice is therefore listed twice, and turning it on removes every entry of it.
  // Signed out, the list stays as it was.
  const struct {
    const char* what;
    bool signed_in;
    std::vector<SyncKind> off;
    const char* args;
    std::vector<SyncKind> after;  // the record's "off" after the pass
  } cases[] = {
      {"no kinds while signed in",
       true,
       {SyncKind::market, SyncKind::settings},
       R"({"kinds":[],"on":false})",
       {SyncKind::market, SyncKind::settings}},
      {"two off, one of them off already",
       true,
       {SyncKind::searches, SyncKind::triggers},
       R"({"kinds":["searches","market"],"on":false})",
       {SyncKind::triggers, SyncKind::searches, SyncKind::market}},
      {"a kind given twice",
       true,
       {},
       R"({"kinds":["market","market"],"on":false})",
       {SyncKind::market, SyncKind::market}},
      {"on removes every time it is there",
       true,
       {SyncKind::market, SyncKind::settings, SyncKind::market},
       R"({"kinds":["market"],"on":true})",
       {SyncKind::settings}},
      {"signed out", false, {SyncKind::triggers}, R"({"kinds":["settings"],"on":false})", {SyncKind::triggers}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Commands c;
    // The stored token is what makes the start count as signed in; the record file is written in
    // both cases.
    if (k.signed_in) c.credentials.store(kTarget, "refresh-1");
    testing::write_file(c.file, account::write_account_text(signed_in_record(k.off)));
    // The start reads the stored token and the record file, so both must be in place before it.
    AccountService service = std::move(*start_account_service(c.account_host(), *c.shared));
    // What the pass writes shows as a file where none is now.
    fs::remove(c.file);
    // Drops what the start posted, so the single event counted below is the choice's own.
    c.events.clear();
    // Sets the next sync apart from the present. The clock starts at 1h, so the sync is due at 2h
    // while the time moves on to 1h01min. A choice made while signed in must pull the due time to
    // 1h01min; one made while signed out must leave it at 2h.
    service.sync_due = c.clock.at + 1h;
    c.clock.at += 1min;

    EXPECT_EQ(c.call("account_choose", Json::parse(k.args)).body, "null");
    AccountSteps one_pass = account_steps();
    // Stands in for the real sync step and sets the quit flag, so the loop ends after this pass
    // instead of running on.
    one_pass.sync = [](AccountService& s) { s.shared.quitting = true; };
    run_account_loop(service, c.shared->account.receiver, one_pass);

    EXPECT_EQ(service.record()->off, k.after);
    if (k.signed_in) {
      EXPECT_EQ(testing::file_bytes(c.file), account::write_account_text(*service.current));
      EXPECT_EQ(service.sync_due, c.clock.at);
      auto events = c.account_events();
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(read_json(events[0]).value()["off"], Json::parse(to_json_text(k.after)));
      // The view command must give the very text that was posted, not only the same values.
      EXPECT_EQ(c.call("account_view").body, events[0]);
    } else {
      // The file was removed above, so its absence shows that the ignored choice wrote nothing.
      EXPECT_FALSE(fs::exists(c.file));
      EXPECT_EQ(service.sync_due, c.clock.at - 1min + 1h);
      EXPECT_TRUE(c.account_events().empty());
      EXPECT_EQ(c.call("account_view").body, kInitialView);
    }
  }
}

// The view as copied by "account_view" while the worker rebuilds it: always
// one whole view, never the members of two.
TEST(AccountViewRace, CopiesNeverMixTwoViews) {
  Commands c;
  // No worker thread runs in this test; the publisher below calls publish_view on the service
  // itself.
  AccountService service = std::move(*start_account_service(c.account_host(), *c.shared));
  Saved first = signed_in_record({SyncKind::settings});
  first.email = "first@example.com";
  Saved second = signed_in_record({SyncKind::market, SyncKind::triggers, SyncKind::searches});
  // Name, email and `off` all differ between the two records, so a view mixed from both gives a
  // text that is not in `whole`.
  second.name = "Second";
  second.email = std::nullopt;
  // Builds the expected text without publish_view. Members not set here keep their defaults, so
  // the published view must have those same values.
  auto view_of = [](const Saved& record) {
    account::AccountView view;
    view.person = account::SignInState::in;
    view.name = record.name;
    view.email = record.email;
    view.off = record.off;
    return account::write_account_view(view);
  };
  // The initial view belongs in the set because the reader may ask before the first publish.
  const std::set<std::string> whole = {kInitialView, view_of(first), view_of(second)};

  std::atomic<bool> done{false};
  auto publisher = std::async(std::launch::async, [&] {
    for (int i = 0; i < 2000; ++i) {
      // Only this task touches `service.current` while the race runs. Even rounds publish `second`
      // and odd ones `first`, so each publish changes the view.
      service.current = i % 2 ? first : second;
      publish_view(service);
    }
    done = true;
  });
  int copies = 0;
  while (!done.load()) {
    CommandAnswer answer = c.call("account_view");
    // A failed assertion leaves the test at once. The future from std::async then waits for the
    // publisher in its destructor, and as it is declared after the service and the records, it
    // goes before they do.
    ASSERT_TRUE(whole.count(answer.body)) << answer.body;
    ++copies;
  }
  publisher.get();
  // With no copy taken nothing was compared, so that must not count as a pass.
  EXPECT_GT(copies, 0);
}

// Pages calling every command while the worker runs on its own thread;
// after quit the last view published is the record the worker saved.
TEST(AccountViewRace, CommandsWhileTheWorkerRuns) {
  Commands c;
  c.credentials.store(kTarget, "refresh-1");
  testing::write_file(c.file, account::write_account_text(signed_in_record({})));
  // The token and the file must be there before the worker starts. It takes the receiver over, so
  // `sent()` is of no use in this test.
  std::thread worker = start_account_thread(c.account_host(1ms), c.shared, std::move(c.shared->account.receiver));

  auto page = [&](int seed) {
    for (int i = 0; i < 200; ++i) {
      // The seeds 0 and 3 start the two pages on different commands: the first begins by turning
      // kinds off, the second by asking for a link. Over 200 rounds each page makes every call 40
      // times.
      switch ((i + seed) % 5) {
        case 0:
          c.call("account_choose", Json{{"kinds", {"searches", "market"}}, {"on", false}});
          break;
        case 1:
          c.call("account_choose", Json{{"kinds", {"market"}}, {"on", true}});
          break;
        case 2:
          c.call("account_sync");
          break;
        case 3:
          c.call("account_asked_for");
          break;
        default: {
          auto view = read_json(c.call("account_view").body);
          EXPECT_TRUE(view.ok());
          break;
        }
      }
    }
  };
  auto one = std::async(std::launch::async, page, 0);
  auto two = std::async(std::launch::async, page, 3);
  // Sets the link mark from this thread while the pages may be reading and clearing it.
  accept_account_link(*c.shared, {"brindlet://account"});
  // Both pages must be done before the choice below is sent, or one of theirs could land behind it
  // in the queue.
  one.get();
  two.get();

  // A last choice that no page makes: once it shows, the worker has
  // handled everything sent before it.
  c.call("account_choose", Json{{"kinds", {"settings"}}, {"on", false}});
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  auto last_off = [&] { return read_json(c.call("account_view").body).value()["off"]; };
  // A kind turned off is appended, so the list ends in "settings" once the last choice is carried
  // out. The deadline keeps a stuck worker from holding the test here for good; the checks at the
  // end then fail.
  while (!last_off().dump().ends_with("\"settings\"]") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  // The flag is set before the request is sent, so a worker woken by the request already sees it.
  // The other way round, it could handle the request and go back to waiting.
  c.shared->quitting = true;
  account::send_account_request(c.shared->account, account::SyncNowRequest{});
  // The worker writes the file and posts the events, so both are read only after it has ended.
  worker.join();

  auto saved = account::read_account_text(testing::file_bytes(c.file));
  ASSERT_TRUE(saved);
  auto events = c.account_events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(saved->off.back(), SyncKind::settings);
  // The saved file, the last event and the view must all agree on the final list.
  EXPECT_EQ(read_json(events.back()).value()["off"], Json::parse(to_json_text(saved->off)));
  EXPECT_EQ(c.call("account_view").body, events.back());
}

}  // namespace
}  // namespace brindlet
