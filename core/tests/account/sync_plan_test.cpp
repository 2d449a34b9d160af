// What a sync cycle does with each kind and when the next one comes.
#include "account/sync_plan.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace brindlet::account {
namespace {

using Action = SyncStep::Action;
using std::chrono::seconds;

// Two comparisons drive the decision. A row version that differs from the known one means the
// account changed, and a print that differs from the known one means this PC changed. When both
// hold for settings or triggers, the later change time wins and a tie goes to the account.
TEST(SyncDecision, FollowsTheSideThatChanged) {
  struct Case {
    const char* name;
    SyncKind kind;
    // No row means the account holds nothing of this kind, which leads to a push even if this PC
    // has synced it before.
    std::optional<Row> row;
    std::optional<Known> known;
    std::string print;
    std::uint64_t local_changed;
    SyncStep step;
  };
  // With this row at version 4, `known` stands for an unchanged account and `older` for a changed
  // one. Its time of 1000 is what the local times 999, 1000 and 1001 are measured against.
  const Row row{SyncKind::settings, 4, 1000};
  const Known known{4, "P"};
  const Known older{3, "P"};
  // The number in a step is the version a push builds on: 4, the row's version, when the account
  // has a row, and 0 when it has none. The last flag is set in the pulls of searches and market
  // where this PC has content the account may lack, namely when never received or, as shown for
  // searches, when both sides changed.
  const std::vector<Case> cases = {
      {"nothing on the account", SyncKind::settings, std::nullopt, known, "P", 0, {Action::push, 0, false}},
      {"nothing on the account, never synced",
       SyncKind::market,
       std::nullopt,
       std::nullopt,
       "P",
       0,
       {Action::push, 0, false}},
      {"never received settings", SyncKind::settings, row, std::nullopt, "P", 0, {Action::pull, 0, false}},
      {"never received triggers", SyncKind::triggers, row, std::nullopt, "P", 0, {Action::pull, 0, false}},
      {"never received checks", SyncKind::searches, row, std::nullopt, "P", 0, {Action::pull, 0, true}},
      {"never received market", SyncKind::market, row, std::nullopt, "P", 0, {Action::pull, 0, true}},
      {"the same on both", SyncKind::settings, row, known, "P", 0, {Action::nothing, 0, false}},
      {"the account changed", SyncKind::searches, row, older, "P", 0, {Action::pull, 0, false}},
      {"this PC changed", SyncKind::market, row, known, "Q", 0, {Action::push, 4, false}},
      {"both changed checks", SyncKind::searches, row, older, "Q", 0, {Action::pull, 0, true}},
      {"both changed, this PC later", SyncKind::settings, row, older, "Q", 1001, {Action::push, 4, false}},
      {"both changed, at the same second", SyncKind::triggers, row, older, "Q", 1000, {Action::pull, 0, false}},
      {"both changed, the account later", SyncKind::settings, row, older, "Q", 999, {Action::pull, 0, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The shared row is of kind settings, so each case gets a copy with its own kind. Without a
    // row the copy is a mere placeholder and a null pointer is passed instead.
    Row kind_row = c.row.value_or(Row{});
    kind_row.kind = c.kind;
    EXPECT_EQ(decide_sync(c.kind, c.row ? &kind_row : nullptr, c.known ? &*c.known : nullptr, c.print, c.local_changed),
              c.step);
  }
}

TEST(SyncDecision, AFastClockHereIsCorrectedBeforeComparing) {
  // This PC's clock runs 100 s fast; its change came 50 s after the other
  // PC's on the service's clock.
  const Row row{SyncKind::settings, 2, 10'000};
  const Known known{1, "P"};
  // The row went from version 1 to 2 and the print from P to Q, so both sides changed and the
  // times decide: 10,150 - 100 = 10,050, which is later than 10,000.
  const std::uint64_t here = on_service_clock(10'150, -100);
  EXPECT_EQ(here, 10'050u);
  EXPECT_EQ(decide_sync(SyncKind::settings, &row, &known, "Q", here).action, Action::push);
}

// The sum stops at the ends of the unsigned range instead of wrapping: 10 - 11 gives 0, and 5
// added to one below the maximum gives the maximum. The smallest signed offset is tried because
// its negation does not fit in the same type.
TEST(ServiceClock, HoldsWithinTheRange) {
  constexpr auto most = std::numeric_limits<std::uint64_t>::max();
  constexpr auto least_offset = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(on_service_clock(10, 5), 15u);
  EXPECT_EQ(on_service_clock(10, -5), 5u);
  EXPECT_EQ(on_service_clock(10, -11), 0u);
  EXPECT_EQ(on_service_clock(10, least_offset), 0u);
  EXPECT_EQ(on_service_clock(most - 1, 5), most);
}

TEST(NextCycle, FailuresBackOffAndAnyOtherEndResets) {
  const auto now = std::chrono::steady_clock::time_point(seconds(1000));
  std::vector<seconds> waits;
  seconds interval = kFirstRetry;
  // Each round feeds the returned interval into the next call, as the backoff lives in that value
  // alone. It doubles from 15 s to 240 s, the sixth wait is held to 300 s instead of 480 s, and
  // two more rounds show that it stays there.
  for (int i = 0; i < 8; ++i) {
    NextCycle next = next_cycle(CycleEnd::failed, interval, now, std::nullopt);
    waits.push_back(next.delay);
    interval = next.retry_interval;
  }
  EXPECT_EQ(waits, (std::vector<seconds>{seconds(15), seconds(30), seconds(60), seconds(120), seconds(240),
                                         seconds(300), seconds(300), seconds(300)}));

  struct Case {
    const char* name;
    CycleEnd end;
    // The end of the window does not belong to it: with 1 s left the wait is 15 s, with 0 s left
    // it is the usual 300 s.
    std::optional<seconds> window_left;
    seconds delay;
  };
  const std::vector<Case> cases = {
      {"success", CycleEnd::success, std::nullopt, seconds(300)},
      {"success in the fast window", CycleEnd::success, seconds(1), seconds(15)},
      {"success as the window ends", CycleEnd::success, seconds(0), seconds(300)},
      {"a message", CycleEnd::message, std::nullopt, seconds(300)},
      {"a message in the fast window", CycleEnd::message, seconds(600), seconds(15)},
      {"again", CycleEnd::success_again, std::nullopt, seconds(0)},
      {"again in the fast window", CycleEnd::success_again, seconds(600), seconds(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::chrono::steady_clock::time_point> window;
    if (c.window_left) window = now + *c.window_left;
    // The call starts from a grown interval of 240 s, so getting kFirstRetry back proves the
    // reset.
    EXPECT_EQ(next_cycle(c.end, seconds(240), now, window), (NextCycle{c.delay, kFirstRetry}));
  }
}

// The result tells whether the record changed. An unchanged print keeps its old time of 10
// although the call comes at 50; a new or different print is stamped 50. A kind that was not among
// the given prints gets no entry.
TEST(LocalPrints, TakeNewPrintsWithTheirTimeAndKeepUnchangedOnes) {
  Saved record;
  record.user = "u";
  record.here[SyncKind::settings] = Local{"S", 10};
  record.here[SyncKind::triggers] = Local{"T", 10};
  EXPECT_FALSE(take_local_prints(record, {{SyncKind::settings, "S"}, {SyncKind::triggers, "T"}}, 50));
  EXPECT_TRUE(
      take_local_prints(record, {{SyncKind::settings, "S"}, {SyncKind::triggers, "T2"}, {SyncKind::market, "M"}}, 50));
  EXPECT_EQ(record.here[SyncKind::settings], (Local{"S", 10}));
  EXPECT_EQ(record.here[SyncKind::triggers], (Local{"T2", 50}));
  EXPECT_EQ(record.here[SyncKind::market], (Local{"M", 50}));
  EXPECT_FALSE(record.here.count(SyncKind::searches));
}

TEST(LocalPrints, AChangeWaitsForTheSettleTimeAndOnlyForKindsThatSync) {
  struct Case {
    const char* name;
    std::optional<Known> known;
    Local local;
    bool off;
    std::uint64_t now;
    bool waiting;
  };
  // The wait is over once the age reaches 5 s: 105 - 100 counts, 104 - 100 does not. A change time
  // of 300 seen at 200 must not count either, where a plain unsigned subtraction would wrap to a
  // huge age.
  const std::vector<Case> cases = {
      {"changed 5 s ago", Known{1, "A"}, Local{"B", 100}, false, 105, true},
      {"changed 4 s ago", Known{1, "A"}, Local{"B", 100}, false, 104, false},
      {"changed back", Known{1, "A"}, Local{"A", 100}, false, 200, false},
      {"switched off", Known{1, "A"}, Local{"B", 100}, true, 200, false},
      {"never synced", std::nullopt, Local{"B", 100}, false, 200, false},
      {"a change time after now", Known{1, "A"}, Local{"B", 300}, false, 200, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Saved record;
    record.user = "u";
    if (c.known) record.known[SyncKind::triggers] = *c.known;
    record.here[SyncKind::triggers] = c.local;
    if (c.off) record.off = {SyncKind::triggers};
    EXPECT_EQ(local_change_waiting(record, c.now), c.waiting);
  }
}

}  // namespace
}  // namespace brindlet::account
