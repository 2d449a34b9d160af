// Under ThreadSanitizer: AccountWorker
//
// The account worker: what its start makes of the stored sign-in and
// account.json, the order of one pass (every waiting request, then one
// sync step), and the ways its loop ends.
#include "account/account_worker.h"
#include "shell/version.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "account/account_file.h"
#include "account/account_requests.h"
#include "account/account_view.h"
#include "base/json.h"
#include "shell/events.h"
#include "shell/shared.h"
#include "support/fake_credentials.h"
#include "support/fake_shell.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using account::Saved;
using account::SyncKind;
using testing::FakeCredentials;
using testing::TempFolder;

// The name the stored sign-in is kept under. A test that stores a token under it gives the start
// something to find, and the placement test checks that the service took the same name.
constexpr const char* kTarget = BRINDLET_IDENTIFIER "/account";

// Times stand still unless a test moves them.
class StillClock : public AccountClock {
 public:
  std::chrono::steady_clock::time_point monotonic() override { return at; }
  // In milliseconds: divided by 1000 this is the 1,700,000,000 seconds that the print test calls
  // kNow. Moving `at` does not move it.
  std::int64_t system_ms() override { return 1'700'000'000'000; }
  std::chrono::steady_clock::time_point at{std::chrono::hours(1)};
};

Saved record_of(std::string user) {
  Saved record;
  // Differs from the version the start writes, so a rewritten file can be told from an untouched
  // one.
  record.app = "0.1.20";
  record.user = std::move(user);
  record.name = "Exile";
  record.email = "exile@example.com";
  // The pass test builds on this list: turning settings off gives market and settings, turning
  // market back on then leaves settings alone.
  record.off = {SyncKind::market};
  record.known[SyncKind::settings] = account::Known{4, "s-print"};
  record.known[SyncKind::searches] = account::Known{5, "q-print"};
  return record;
}

// Everything one start needs. Members are built in the order written, so the folder comes before
// the paths in it and the settings path before the Shared made from it. The host works on this
// struct's own events, shell, credentials and clock, so a Worker has to outlive every service or
// thread started from it.
struct Worker {
  TempFolder dir;
  fs::path settings = dir.path() / "config.json";
  fs::path file = dir.path() / "account.json";
  std::shared_ptr<Shared> shared = [](const fs::path& path) {
    auto made = std::make_shared<Shared>(path);
    // Services on a closed port: a sync step or token renewal fails at once.
    made->account.config = {"http://127.0.0.1:9", "brindletdesktop1", "http://127.0.0.1:9"};
    return made;
  }(settings);
  RecordingEventSender events;
  FakeShell shell;
  FakeCredentials credentials;
  StillClock clock;

  // request_wait is how long the loop waits for a request before an idle pass. The short default
  // keeps idle passes quick; a test that must see the loop woken passes minutes instead.
  AccountHost host(std::chrono::milliseconds request_wait = 10ms) {
    return AccountHost{events, shell, credentials, clock, AccountWaits{request_wait, 1000ms, 1000ms}};
  }
  AccountService started() {
    auto service = start_account_service(host(), *shared);
    if (!service) ADD_FAILURE() << "no HTTP client";
    return std::move(*service);
  }
  // The payloads of the "account" events in the order they were sent. Events of other names are
  // left out, but each one recorded is still checked to have gone to the main window.
  std::vector<std::string> account_events() const {
    std::vector<std::string> payloads;
    for (const PostedEvent& e : events.events()) {
      EXPECT_EQ(e.window, "main") << e.name;
      if (e.name == "account") payloads.push_back(e.payload);
    }
    return payloads;
  }
};

// The payload a published view should have. Without a record the name, email and off list keep
// their defaults, which is how a signed-out view looks even while a record is kept.
std::string view_text(account::SignInState person, const Saved* record) {
  account::AccountView view;
  view.person = person;
  if (record) {
    view.name = record->name;
    view.email = record->email;
    view.off = record->off;
  }
  return account::write_account_view(view);
}

// A record becomes current only when both the sign-in and a readable file are there. A file alone
// is kept aside and shown as signed out; a sign-in alone still has its token loaded but is shown
// signed out too.
TEST(AccountWorker, StartPlacesTheRecordByTheStoredSignIn) {
  const Saved record = record_of("u1");
  const struct {
    const char* what;
    bool credential;
    std::optional<std::string> file;  // account.json before the start
    bool fresh_settings;
    bool in;                         // shown signed in, the record current
    bool kept;                       // the record kept for a later sign-in
    std::optional<Saved> rewritten;  // account.json after the start; none: as before
  } cases[] = {
      {"neither", false, std::nullopt, false, false, false, std::nullopt},
      {"a stored sign-in without a file", true, std::nullopt, false, false, false, std::nullopt},
      {"a file without a stored sign-in", false, account::write_account_text(record), false, false, true,
       [&] {
         Saved up = record;
         up.app = "0.1.29";
         return up;
       }()},
      {"both", true, account::write_account_text(record), false, true, false,
       [&] {
         Saved up = record;
         up.app = "0.1.29";
         return up;
       }()},
      {"both, with settings made from defaults", true, account::write_account_text(record), true, true, false,
       [&] {
         Saved up = record;
         up.app = "0.1.29";
         // Settings fresh from defaults lose what was known of the settings body only; the
         // searches entry stays at 5 and "q-print".
         up.known.erase(SyncKind::settings);
         return up;
       }()},
      {"a stored sign-in and a file that doesn't read", true, std::string(R"({"user":"u1",)"), false, false, false,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Worker w;
    // The flag, the credential and the file all have to be in place before started(), which is
    // where they are read.
    w.shared->settings.settings_were_new = c.fresh_settings;
    if (c.credential) w.credentials.store(kTarget, "refresh-1");
    if (c.file) testing::write_file(w.file, *c.file);

    AccountService service = w.started();

    EXPECT_EQ(service.refresh_token, c.credential ? std::optional<std::string>("refresh-1") : std::nullopt);
    EXPECT_EQ(service.current.has_value(), c.in);
    EXPECT_EQ(service.kept.has_value(), c.kept);
    EXPECT_EQ(service.credential_target, kTarget);
    EXPECT_EQ(service.file_path, w.file);
    EXPECT_EQ(service.sync_due, w.clock.at);  // due at once
    if (c.rewritten) {
      EXPECT_EQ(testing::file_bytes(w.file), account::write_account_text(*c.rewritten));
      // record() gives whichever of the two is held: the kept one in the case without a sign-in,
      // the current one in the cases with both.
      EXPECT_EQ(*service.record(), *c.rewritten);
    } else if (c.file) {
      EXPECT_EQ(testing::file_bytes(w.file), *c.file);
    } else {
      EXPECT_FALSE(fs::exists(w.file));
    }
    const std::string shown =
        view_text(c.in ? account::SignInState::in : account::SignInState::out, c.in ? &*service.current : nullptr);
    // Compared as a whole list, so a second publish during the start fails as well as a wrong one.
    EXPECT_EQ(w.account_events(), std::vector<std::string>{shown});
    // The view held in Shared has to match the one the event carried.
    EXPECT_EQ(account::write_account_view(w.shared->account.view.with([](auto& v) { return v; })), shown);
  }
}

// The time recorded for a changed print is the earlier of the file's last write and now, or now
// when there is no file. A write at 1,800,000,000 is later than 1,700,000,000, so the clock's time
// is taken.
TEST(AccountWorker, APrintChangedSinceTheLastRunTakesTheSettingsFilesTime) {
  constexpr std::uint64_t kNow = 1'700'000'000;  // StillClock's
  const struct {
    const char* what;
    std::optional<std::uint64_t> written;  // config.json's last write; none: no file
    std::uint64_t changed;
  } cases[] = {
      {"no settings file", std::nullopt, kNow},
      {"written before now", 1'600'000'123, 1'600'000'123},
      {"written after now", 1'800'000'000, kNow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Worker w;
    if (c.written) {
      testing::write_file(w.settings, "{}");
      // File times run on their own clock, whose epoch need not be the system clock's, so the
      // seconds are converted before they are set.
      const std::chrono::sys_seconds at{std::chrono::seconds(*c.written)};
      fs::last_write_time(w.settings, std::chrono::file_clock::from_sys(at));
    }
    Saved record = record_of("u1");
    // The entry must exist with another print for the start to replace it: the placement test's
    // records have no such entry and come back without one.
    record.here[SyncKind::settings] = account::Local{"a print of another day", 5};
    testing::write_file(w.file, account::write_account_text(record));

    AccountService service = w.started();
    // No credential was stored, so the record is in `kept` and not in `current`.
    const account::Local& here = service.kept->here.at(SyncKind::settings);
    EXPECT_NE(here.print, "a print of another day");
    EXPECT_EQ(here.changed, c.changed);
  }
}

// Wraps the worker's own steps and writes down each call.
struct Recorded {
  std::vector<std::string> calls;
  // Runs on the loop's own thread once the real sync step has returned; tests use it to set
  // quitting and so end the loop after a chosen pass.
  std::function<void(AccountService&)> after_sync;
  std::vector<std::chrono::steady_clock::time_point> due_at_sync;  // sync_due as each sync step began

  // Both functions hold a pointer to this object, so it must stay in place until the loop has
  // returned. The real steps are copied into them.
  AccountSteps steps() {
    AccountSteps real = account_steps();
    return AccountSteps{[this, real](AccountService& service, account::AccountRequest request) {
                          // Indexed by the request's place in the AccountRequest variant: a
                          // ChooseRequest has index 3 and is written down as "choose". The names
                          // must follow the variant's order, and a new alternative needs one here.
                          static const char* const kNames[] = {"sign in", "sign out", "sync now", "choose", "ask"};
                          calls.push_back(kNames[request.index()]);
                          real.handle(service, std::move(request));
                        },
                        [this, real](AccountService& service) {
                          calls.push_back("sync");
                          // Taken before the real step runs, since that step may set a new due
                          // time.
                          due_at_sync.push_back(service.sync_due);
                          real.sync(service);
                          if (after_sync) after_sync(service);
                        }};
  }
};

TEST(AccountWorker, APassHandlesEveryWaitingRequestInOrderThenSyncsOnce) {
  Worker w;
  w.credentials.store(kTarget, "refresh-1");
  testing::write_file(w.file, account::write_account_text(record_of("u1")));
  AccountService service = w.started();
  // The start leaves the sync due at 1 h on the clock. Here it is put off to 2 h and the clock
  // moved to 1 h 1 min, so a due time of 1 h 1 min at the sync step can only come from the
  // sync-now request.
  service.sync_due = w.clock.at + 1h;
  w.clock.at += 1min;

  auto& part = w.shared->account;
  account::send_account_request(part, account::ChooseRequest{{SyncKind::settings}, false});
  account::send_account_request(part, account::SyncNowRequest{});
  account::send_account_request(part, account::ChooseRequest{{SyncKind::market}, true});
  Recorded recorded;
  // Set only after the sync step, so the pass runs to its end and no second one begins.
  recorded.after_sync = [&](AccountService& s) { s.shared.quitting = true; };
  run_account_loop(service, part.receiver, recorded.steps());

  EXPECT_EQ(recorded.calls, (std::vector<std::string>{"choose", "sync now", "choose", "sync"}));
  EXPECT_EQ(service.current->off, std::vector<SyncKind>{SyncKind::settings});
  EXPECT_EQ(recorded.due_at_sync, std::vector{w.clock.at});
  // The start's view, then one per choice, in the order sent (the sync
  // step may add its own after them).
  auto events = w.account_events();
  ASSERT_GE(events.size(), 3u);
  // The start's record had market off, so the first choice shows both kinds and the last one
  // settings alone.
  EXPECT_EQ(read_json(events[1]).value()["off"], Json::parse(R"(["market","settings"])"));
  EXPECT_EQ(read_json(events[2]).value()["off"], Json::parse(R"(["settings"])"));
}

// With no request sent, each 10 ms wait runs out and is followed by one sync step, signed in or
// not; here nobody is.
TEST(AccountWorker, AnIdleWorkerSyncsAfterEachWait) {
  Worker w;
  AccountService service = w.started();
  Recorded recorded;
  int syncs = 0;
  recorded.after_sync = [&](AccountService& s) {
    if (++syncs == 3) s.shared.quitting = true;
  };
  run_account_loop(service, w.shared->account.receiver, recorded.steps());
  EXPECT_EQ(recorded.calls, (std::vector<std::string>{"sync", "sync", "sync"}));
}

TEST(AccountWorker, QuittingEndsTheWaitAndDropsWhatIsQueued) {
  Worker w;
  // A wait far longer than the test: only the wake-up at quit ends it.
  AccountService service = std::move(*start_account_service(w.host(10min), *w.shared));
  auto& part = w.shared->account;
  Recorded recorded;
  std::promise<void> first_pass;
  recorded.after_sync = [&](AccountService&) {
    // Two calls mean the first pass is done. Later passes would have more, so the promise is set
    // once; setting it twice would throw.
    if (recorded.calls.size() == 2) first_pass.set_value();
  };
  // Sent before the loop starts, so the first pass finds it waiting and does not sit out the ten
  // minutes.
  account::send_account_request(part, account::SyncNowRequest{});
  auto loop = std::async(std::launch::async, [&] { run_account_loop(service, part.receiver, recorded.steps()); });
  ASSERT_EQ(first_pass.get_future().wait_for(10s), std::future_status::ready);

  // The flag goes up before the sends. The other way round, the loop could wake, find no quit and
  // handle the request as usual.
  w.shared->quitting = true;
  account::send_account_request(part, account::SyncNowRequest{});
  account::send_account_request(part, account::SignOutRequest{});
  ASSERT_EQ(loop.wait_for(10s), std::future_status::ready);
  // Read only once the loop has returned, as the loop's thread writes to this list.
  EXPECT_EQ(recorded.calls, (std::vector<std::string>{"sync now", "sync"}));
  EXPECT_EQ(w.account_events().size(), 1u);  // the start's; ending publishes nothing
}

TEST(AccountWorker, QuittingDuringARequestLeavesTheRestOfThePass) {
  Worker w;
  AccountService service = w.started();
  auto& part = w.shared->account;
  account::send_account_request(part, account::ChooseRequest{{SyncKind::settings}, false});
  account::send_account_request(part, account::ChooseRequest{{SyncKind::market}, false});
  Recorded recorded;
  AccountSteps steps = recorded.steps();
  // The old handler is copied into the new one before the assignment replaces it, so the call is
  // still written down. Quitting then rises inside the first request, and neither the second
  // choice nor the sync step may follow.
  steps.handle = [inner = steps.handle](AccountService& s, account::AccountRequest request) {
    inner(s, std::move(request));
    s.shared.quitting = true;  // as a sign-in ended by the quit
  };
  run_account_loop(service, part.receiver, steps);
  EXPECT_EQ(recorded.calls, std::vector<std::string>{"choose"});
}

TEST(AccountWorker, EndsWhenNoSenderIsLeft) {
  Worker w;
  AccountService service = w.started();
  // A channel of its own, because the sender in Shared lives as long as the Worker and would keep
  // the loop waiting.
  auto [sender, receiver] = make_channel<account::AccountRequest>();
  sender.send(account::SyncNowRequest{});
  { auto gone = std::move(sender); }
  Recorded recorded;
  run_account_loop(service, receiver, recorded.steps());
  // What was queued before the sender went is still handled, with the sync step of its pass; then
  // the loop ends although quitting was never set.
  EXPECT_EQ(recorded.calls, (std::vector<std::string>{"sync now", "sync"}));
}

TEST(AccountWorker, TheThreadStartsPublishesAndEndsAtQuit) {
  Worker w;
  w.credentials.store(kTarget, "refresh-1");
  const Saved record = record_of("u1");
  testing::write_file(w.file, account::write_account_text(record));
  // The receiver moves to the thread while its sender stays in Shared, which is how the request
  // below can still reach the loop.
  std::thread thread = start_account_thread(w.host(10min), w.shared, std::move(w.shared->account.receiver));
  // The published view shows the stored account once the start is done.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (w.account_events().empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  Saved up = record;
  up.app = std::string(kAppVersion);
  EXPECT_EQ(w.account_events(), std::vector<std::string>{view_text(account::SignInState::in, &up)});

  w.shared->quitting = true;
  // What the request asks does not matter: its arrival ends the ten-minute wait, and the loop then
  // sees the flag.
  account::send_account_request(w.shared->account, account::SyncNowRequest{});
  // join() takes no time limit, so it runs on another thread and the wait on its future has the
  // limit instead.
  auto joined = std::async(std::launch::async, [&] { thread.join(); });
  EXPECT_EQ(joined.wait_for(10s), std::future_status::ready);
  if (thread.joinable()) thread.detach();
}

}  // namespace
}  // namespace brindlet
