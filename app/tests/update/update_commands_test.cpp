#include "update/update_commands.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "fake_update_server.h"
#include "support/command_call.h"
#include "support/fake_shell.h"
#include "support/minisign_keys.h"
#include "support/temp_folder.h"

namespace brindlet {
namespace {

using fake_update::FakeUpdateServer;
using fake_update::LoggedRequest;
using fake_update::Served;
using testing::call_command;
using testing::manifest_text;
using testing::ReleaseKey;
using testing::TempFolder;

// Records events and lets a test wait for a number of them.
class WaitingEvents : public EventSender {
 public:
  Result<void> post(std::string_view window, std::string_view name, std::string payload) override {
    // Recorded before it is counted, so a waiter woken by the count already finds the event in
    // events().
    auto posted = recorded_.post(window, name, std::move(payload));
    {
      std::lock_guard guard(lock_);
      ++count_;
    }
    changed_.notify_all();
    return posted;
  }
  std::vector<PostedEvent> events() const { return recorded_.events(); }
  // Waits until `count` events have come; false after 10 s without.
  bool wait_for(size_t count) {
    std::unique_lock guard(lock_);
    // The count is a total since construction and is looked at before sleeping, so events that
    // came before the call count as well.
    return changed_.wait_for(guard, std::chrono::seconds(10), [&] { return count_ >= count; });
  }

 private:
  RecordingEventSender recorded_;
  std::mutex lock_;
  std::condition_variable changed_;
  size_t count_ = 0;
};

// Lets the stand-in host's answer wait until the test opens it.
class Gate {
 public:
  void wait() {
    std::unique_lock guard(lock_);
    // Gives up after 20 s, so a gate that is not opened delays the host's thread but cannot hold
    // it forever.
    changed_.wait_for(guard, std::chrono::seconds(20), [&] { return open_; });
  }
  void open() {
    {
      std::lock_guard guard(lock_);
      // Set under the lock so that a waiter between its look at the flag and its sleep cannot miss
      // the change. The gate stays open: later waits return at once.
      open_ = true;
    }
    changed_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool open_ = false;
};

// A release file's bytes: a text that shows where a byte went missing.
std::string file_bytes(size_t size, char salt = 'a') {
  std::string out;
  out.reserve(size);
  // The letters run in a circle of 26: with salt 'a', index 25 gives 'z' and index 26 'a' again. A
  // salt of 'A' gives capitals, so two such files differ in every byte.
  for (size_t i = 0; i < size; ++i) out.push_back(static_cast<char>(salt + i % 26));
  return out;
}

Served file_served(std::string bytes, std::size_t pieces = 64 * 1024) {
  Served served;
  served.body = std::move(bytes);
  // The size of the pieces the host sends, which sets how finely a test's pacer can stop the body.
  served.piece_bytes = pieces;
  return served;
}

class UpdateCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(key_.made() && other_key_.made());
    shared_->update.configure(update::UpdaterEntry{{server_.url("/latest.json")}, key_.pubkey(), true});
    shared_->update.platform_keys = {"linux-x86_64-binary", "linux-x86_64"};
    // The host's commands work on this same object, so tests can read the slot and set quitting
    // from outside.
    host_.manage(shared_);
  }
  // Runs before the members are destroyed. A host thread still held at the gate is let go here, so
  // that server_ need not wait out the gate's 20 s.
  void TearDown() override { gate_.open(); }

  // The manifest offers `version` with the file served as given.
  void offer(const std::string& version, Served file, const std::string& signature) {
    server_.serve("/files/brindlet", std::move(file));
    server_.set_manifest(manifest_text(version, {{"linux-x86_64", {server_.url("/files/brindlet"), signature}}}));
  }
  // The next version, signed as the release process signs it.
  void offer_signed(const std::string& bytes, std::size_t pieces = 64 * 1024) {
    // The signature covers the version as well as the bytes, and here both match what the manifest
    // says.
    offer(next_, file_served(bytes, pieces), key_.sign_release(bytes, next_));
  }

  std::optional<update::Downloaded> ready() {
    // The lambda returns by value, so the caller compares a copy and not the slot itself.
    return shared_->update.ready->with([](const std::optional<update::Downloaded>& slot) { return slot; });
  }

  // The shares the page was sent, after checking each went to the main
  // window as "update_loaded".
  std::vector<double> shares() const {
    std::vector<double> out;
    for (const PostedEvent& event : events_.events()) {
      EXPECT_EQ(event.name, "update_loaded");
      EXPECT_EQ(event.window, "main");
      auto value = read_json_value(event.payload);
      EXPECT_TRUE(value.ok() && value->is_number()) << event.payload;
      // An unreadable payload becomes -1, which keeps one entry per event and fails the
      // comparisons that follow.
      out.push_back(value.ok() && value->is_number() ? value->get<double>() : -1);
    }
    return out;
  }

  std::vector<LoggedRequest> file_requests() const {
    std::vector<LoggedRequest> out;
    // The log also holds the requests for the manifest; only those for the file are wanted here.
    for (const auto& request : server_.requests()) {
      if (request.path == "/files/brindlet") out.push_back(request);
    }
    return out;
  }

  TempFolder folder_;
  ReleaseKey key_{folder_.path(), "maker"};
  ReleaseKey other_key_{folder_.path(), "other"};
  const std::string next_ = testing::next_version();
  // The order of these members matters, as they are destroyed in reverse. The gate outlives the
  // server whose pacers wait on it, and host_ comes last because it is built from the events, the
  // shell and the tasks, so it goes first.
  Gate gate_;
  FakeUpdateServer server_;
  WaitingEvents events_;
  FakeShell shell_;
  TaskPool tasks_{2};
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>(folder_.path() / "config.json");
  CommandHost host_{events_, shell_, tasks_};
};

void expect_error(const CommandAnswer& answer, std::string_view text) {
  EXPECT_EQ(answer.kind, CommandAnswer::Kind::error) << answer.body;
  EXPECT_EQ(answer.body, text);
}

TEST_F(UpdateCommandsTest, WithoutAnUpdaterEntryBothCommandsSayThisCopyCannot) {
  TaskPool tasks{1};
  CommandHost host{events_, shell_, tasks};
  // A Shared object of its own that was not given an updater entry; the fixture's is configured.
  // The good release offered next shows that the refusal does not come from the host.
  host.manage(std::make_shared<Shared>(folder_.path() / "other.json"));
  offer_signed(file_bytes(100));
  for (const char* command : {"newer_version", "download_update"}) {
    SCOPED_TRACE(command);
    expect_error(call_command(host, command, Json::object(), "main"), kNoUpdaterText);
  }
  EXPECT_TRUE(server_.requests().empty());
}

// The last case repeats the first after a failed check, so neither the failure nor an earlier
// answer may stick. A version goes out as a JSON string, quotes included, and "nothing newer" as
// null.
TEST_F(UpdateCommandsTest, NewerVersionAsksTheHostEachTime) {
  const struct {
    const char* name;
    std::string version;
    int status;
    CommandAnswer answer;
  } cases[] = {
      {"a newer release", next_, 200, CommandAnswer::json("\"" + next_ + "\"")},
      {"the running version", std::string(kAppVersion), 200, CommandAnswer::null()},
      {"a lower version", testing::earlier_version(), 200, CommandAnswer::null()},
      {"no manifest", next_, 404, CommandAnswer::error(std::string(kCheckFailedText))},
      {"a newer release again", next_, 200, CommandAnswer::json("\"" + next_ + "\"")},
  };
  size_t asked = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.set_manifest(manifest_text(c.version, {{"linux-x86_64", {server_.url("/files/brindlet"), "c2ln"}}}),
                         c.status);
    const CommandAnswer answer = call_command(host_, "newer_version", Json::object(), "main");
    EXPECT_EQ(answer.kind, c.answer.kind);
    EXPECT_EQ(answer.body, c.answer.body);
    EXPECT_EQ(server_.requests().size(), ++asked) << "each call asks again";
  }
  // Asking for the version, even when there is a newer one, leaves the slot empty.
  EXPECT_FALSE(ready().has_value());
}

// Minisign can sign a hash of the file or the file itself, and both are taken. The version is read
// from the signature's comment, where a leading v is allowed, though the manifest's own version
// may not have one.
TEST_F(UpdateCommandsTest, ADownloadSignedWithTheKeyIsKeptReady) {
  const struct {
    const char* name;
    bool legacy;
    std::string comment;
  } cases[] = {
      {"prehashed", false, testing::release_comment(next_)},
      {"of the file itself", true, testing::release_comment(next_)},
      {"a version written with a v", false, "timestamp:1\tversion:v" + next_},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The salts run a, A, a, so each case's file differs from the one before and a release left in
    // the slot cannot pass for the new one.
    const std::string bytes = file_bytes(300000, c.legacy ? 'A' : 'a');
    offer(next_, file_served(bytes), key_.sign(bytes, c.comment, c.legacy));
    // The log grows across the cases, so the new request is counted from here.
    const size_t before = file_requests().size();
    const CommandAnswer answer = call_command(host_, "download_update", Json::object(), "main");
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::json) << answer.body;
    EXPECT_EQ(answer.body, "null");
    const auto held = ready();
    ASSERT_TRUE(held.has_value());
    // Compared inside EXPECT_TRUE so that a failure does not print 300000 bytes.
    EXPECT_TRUE(held->bytes == bytes);
    EXPECT_EQ(held->release.version_text, next_);
    EXPECT_EQ(held->release.url, server_.url("/files/brindlet"));
    // One GET of the file, asking for its bytes as they are.
    const auto asked = file_requests();
    ASSERT_EQ(asked.size(), before + 1);
    EXPECT_EQ(asked.back().method, "GET");
    EXPECT_EQ(asked.back().accept, "application/octet-stream");
  }
}

TEST_F(UpdateCommandsTest, ProgressStepsAHundredthAtATime) {
  const std::string bytes = file_bytes(1000);
  offer_signed(bytes, 5);
  // The host sends the next two pieces only once the hundredth the last two
  // made has reached the page, so that pieces never merge across a step.
  server_.set_pacer([this](std::uint64_t sent) {
    // With 10 bytes sent the host waits for one event, with 20 for two; at 15 it goes straight on.
    // If an event does not come, the wait ends after 10 s and the count below fails.
    if (sent > 0 && sent % 10 == 0) events_.wait_for(sent / 10);
  });
  const CommandAnswer answer = call_command(host_, "download_update", Json::object(), "main");
  EXPECT_EQ(answer.body, "null");
  const std::vector<double> seen = shares();
  ASSERT_EQ(seen.size(), 100u);
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], static_cast<double>(i + 1) / 100.0) << i;
  ASSERT_TRUE(ready().has_value());
  EXPECT_EQ(ready()->bytes, bytes);
}

TEST_F(UpdateCommandsTest, ABodyWithoutALengthSendsNoProgress) {
  const std::string bytes = file_bytes(200000);
  Served chunked = file_served(bytes, 4096);
  // Without a length there is nothing to take a share of, yet the download must still succeed and
  // be kept.
  chunked.content_length = false;
  offer(next_, chunked, key_.sign_release(bytes, next_));
  EXPECT_EQ(download_update(*shared_, events_).body, "null");
  EXPECT_TRUE(events_.events().empty());
  ASSERT_TRUE(ready().has_value());
  EXPECT_EQ(ready()->bytes, bytes);
}

TEST_F(UpdateCommandsTest, ABodyPastItsLengthStaysAtOne) {
  const std::string announced = file_bytes(1000);
  Served longer = file_served(announced + file_bytes(500, 'A'), 100);
  longer.announced = 1000;
  // The host announces 1000 bytes but has 1500 to send. The signature covers the announced ones
  // only, so it fits just when the extra 500 are left out.
  offer(next_, longer, key_.sign_release(announced, next_));
  EXPECT_EQ(download_update(*shared_, events_).body, "null");
  const std::vector<double> seen = shares();
  ASSERT_FALSE(seen.empty());
  // Pieces may merge on the way, so the number of steps is not fixed; it is bounded by 100 because
  // each share is a new whole percent.
  EXPECT_LE(seen.size(), 100u);
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
  EXPECT_EQ(seen.back(), 1.0);
  ASSERT_TRUE(ready().has_value());
  EXPECT_EQ(ready()->bytes, announced);
}

TEST_F(UpdateCommandsTest, AFailedDownloadKeepsTheReleaseHeldBefore) {
  // Capitals and another length, so the release held first cannot be mistaken for any file offered
  // in the cases below.
  const std::string earlier = file_bytes(5000, 'A');
  offer_signed(earlier);
  ASSERT_EQ(download_update(*shared_, events_).body, "null");

  const std::string bytes = file_bytes(2000);
  const std::string signature = key_.sign_release(bytes, next_);
  // Builds each case from the same good file with one thing changed, so a failure has a single
  // cause.
  const auto with = [&](auto change) {
    Served served = file_served(bytes, 500);
    change(served);
    return served;
  };
  std::string changed = bytes;
  // Flips one bit: byte 1234 is an 'm' and becomes an 'l'. The length stays at 2000, so only the
  // signature can tell.
  changed[1234] ^= 1;
  const struct {
    const char* name;
    Served file;
    std::string signature;
    // The inner pair is the download's time in seconds and its largest size in bytes. A cap of
    // 1999 is one byte short of the 2000-byte file.
    UpdateLimits limits;
  } cases[] = {
      {"a status outside 2xx", with([](Served& s) { s.status = 500; }), signature, {}},
      {"a redirect status without a target", with([](Served& s) { s.status = 302; }), signature, {}},
      {"cut before its length", with([](Served& s) { s.announced = 4000; }), signature, {}},
      {"cut without a length",
       with([](Served& s) {
         s.content_length = false;
         // Half of the 2000 bytes arrive, with no announced length to measure them against.
         s.cut_after = 1000;
       }),
       signature,
       {}},
      {"slower than the download's limit",
       with([](Served& s) { s.delay_ms = 4000; }),
       signature,
       {30, {1, kUpdateFileBytes}}},
      {"past the size cap", file_served(bytes), signature, {30, {600, 1999}}},
      {"past the size cap without a length",
       with([](Served& s) { s.content_length = false; }),
       signature,
       {30, {600, 1999}}},
      {"signed with another key", file_served(bytes), other_key_.sign_release(bytes, next_), {}},
      {"a byte changed", file_served(changed), signature, {}},
      {"signed for another version", file_served(bytes), key_.sign_release(bytes, testing::earlier_version()), {}},
      {"signed without a version", file_served(bytes), key_.sign(bytes, "timestamp:1\tfile:brindlet"), {}},
      {"no signature at all", file_served(bytes), "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    offer(next_, c.file, c.signature);
    expect_error(download_update(*shared_, events_, c.limits), kUpdateFailedText);
    // The slot is not refilled between the cases, so the first release has to survive all the
    // failures in a row.
    const auto held = ready();
    ASSERT_TRUE(held.has_value());
    EXPECT_TRUE(held->bytes == earlier);
  }
  // The size cap is the file's own: exactly the cap is taken.
  offer(next_, file_served(bytes), signature);
  EXPECT_EQ(download_update(*shared_, events_, {30, {600, 2000}}).body, "null");
  EXPECT_TRUE(ready()->bytes == bytes);
}

TEST_F(UpdateCommandsTest, DownloadsAtOnceEachFillTheSlot) {
  const std::string bytes = file_bytes(400000);
  offer_signed(bytes, 4096);
  // Sized before the threads start and not resized afterwards, so the references they hold stay
  // valid; each thread writes only its own element.
  std::vector<CommandAnswer> answers(3);
  {
    std::vector<std::thread> callers;
    for (auto& answer : answers) {
      callers.emplace_back(
          [this, &answer] { answer = call_command(host_, "download_update", Json::object(), "main"); });
    }
    // A page asking meanwhile is answered from the host, not the slot.
    EXPECT_EQ(call_command(host_, "newer_version", Json::object(), "main").body, "\"" + next_ + "\"");
    // The answers may be read only after this, when no thread writes them any more.
    for (auto& caller : callers) caller.join();
  }
  for (const auto& answer : answers) EXPECT_EQ(answer.body, "null");
  // One request for the file per caller: downloads running at once do not share a transfer.
  EXPECT_EQ(file_requests().size(), answers.size());
  ASSERT_TRUE(ready().has_value());
  EXPECT_TRUE(ready()->bytes == bytes);
}

TEST_F(UpdateCommandsTest, AReleaseGoneBeforeTheDownloadIsTheNewest) {
  offer_signed(file_bytes(1000));
  EXPECT_EQ(newer_version(*shared_).body, "\"" + next_ + "\"");
  server_.set_manifest(
      manifest_text(std::string(kAppVersion), {{"linux-x86_64", {server_.url("/files/brindlet"), "c2ln"}}}));
  // The download makes its own check and does not rely on what newer_version said a moment before,
  // so it learns that the release is gone and asks for no file.
  expect_error(download_update(*shared_, events_), kNewestText);
  EXPECT_TRUE(file_requests().empty());
  EXPECT_FALSE(ready().has_value());
  // A host that cannot be asked says so instead.
  server_.remove("/latest.json");
  expect_error(download_update(*shared_, events_), kCheckFailedText);
}

TEST_F(UpdateCommandsTest, QuittingStopsADownloadThatHangs) {
  offer_signed(file_bytes(100000), 1000);
  // Halfway the program quits, and the host stops sending until the test
  // ends: only the quit can end the download before its 600 s.
  auto stalled = std::make_shared<std::atomic<bool>>(false);
  // The exchange lets one call through to the stall, and later calls return at once. The server
  // keeps this function after the test body has ended, so the flag is shared with it by value; a
  // reference to a local would dangle.
  server_.set_pacer([this, stalled](std::uint64_t sent) {
    if (sent < 50000 || stalled->exchange(true)) return;
    shared_->quitting = true;
    gate_.wait();
  });
  expect_error(download_update(*shared_, events_), kUpdateFailedText);
  EXPECT_FALSE(ready().has_value());

  // Once the program quits, a download asked for later does not even check.
  const size_t asked = server_.requests().size();
  // The text is now that of a failed check, not of a failed download: the command stops before its
  // first request, as the unchanged log shows.
  expect_error(download_update(*shared_, events_), kCheckFailedText);
  EXPECT_EQ(server_.requests().size(), asked);
}

TEST_F(UpdateCommandsTest, TheHostWaitsForItsDownloadsWhenItGoes) {
  offer_signed(file_bytes(100000), 1000);
  auto stalled = std::make_shared<std::atomic<bool>>(false);
  auto started = std::make_shared<std::promise<void>>();
  // The host stalls halfway until the test ends.
  server_.set_pacer([this, stalled, started](std::uint64_t sent) {
    if (sent < 50000 || stalled->exchange(true)) return;
    // A promise may be set only once; the exchange above sees to that.
    started->set_value();
    gate_.wait();
  });
  auto answered = std::make_shared<std::promise<CommandAnswer>>();
  auto answer = answered->get_future();
  {
    TaskPool tasks{1};
    // Local, so that leaving the block destroys the host, and then its pool, while the download is
    // still hanging.
    CommandHost host{events_, shell_, tasks};
    host.manage(shared_);
    // Dispatching is used instead of call_command because the test has to go on before the answer
    // comes; the callback shares ownership of the promise it fills.
    ASSERT_TRUE(
        dispatch_command(host, CommandCall{"download_update", Json::object(), std::nullopt, "main",
                                           [answered](CommandAnswer a) { answered->set_value(std::move(a)); }}));
    // Waits until half the file is sent. Quitting sooner could stop the command at its check and
    // give the other error text.
    ASSERT_EQ(started->get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // The program quits while the download hangs; the host then goes.
    shared_->quitting = true;
  }
  // Gone only once its download had answered.
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  expect_error(answer.get(), kUpdateFailedText);
  EXPECT_FALSE(ready().has_value());
}

}  // namespace
}  // namespace brindlet
