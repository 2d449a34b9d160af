// What one sync cycle does with each kind and when the next cycle comes:
// the choices alone, on the values the cycle gathered, with the time
// points given, so that they can be followed without a service or a clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "account/account_file.h"
#include "account/sync_answers.h"
#include "account/sync_kind.h"

namespace brindlet::account {

// What a cycle does with one kind.
struct SyncStep {
  enum class Action { nothing, push, pull };
  Action action = Action::nothing;
  std::uint64_t base = 0;  // push: the account's version this push replaces
  bool merge = false;      // pull: join the lists instead of replacing this PC's

  bool operator==(const SyncStep&) const = default;
};

// The choice for one kind from the account's row (none: the account holds
// nothing of it), this PC's Known entry (none: never received or pushed),
// this PC's print now and its change time on the service's clock (seconds).
// A kind changed on one side only goes the other way; changed on both, the
// saved searches are joined and, for settings and triggers, the later
// change wins, the account's on a tie.
SyncStep decide_sync(SyncKind kind, const Row* row, const Known* known, std::string_view print,
                     std::uint64_t local_changed);

// A time in seconds moved by the service's clock offset, held within 0 and
// the largest unsigned value.
std::uint64_t on_service_clock(std::uint64_t seconds, std::int64_t clock_offset);

// How a cycle ended, for the timing of the next one.
enum class CycleEnd { success, success_again, message, failed };

struct NextCycle {
  std::chrono::seconds delay{0};
  std::chrono::seconds retry_interval{15};

  bool operator==(const NextCycle&) const = default;
};

inline constexpr std::chrono::seconds kFirstRetry{15};
inline constexpr std::chrono::seconds kLongestRetry{300};
inline constexpr std::chrono::seconds kSoonCycle{15};
inline constexpr std::chrono::seconds kQuietCycle{300};
// After a sign-in on a second PC, cycles follow closely for this long.
inline constexpr std::chrono::seconds kFastWindow{900};
// A local change waits this long for the player's next edit before it goes.
inline constexpr std::chrono::seconds kSettleTime{5};

// The delay until the next cycle and the retry interval after it: a failure
// waits the current interval and doubles it up to 300 s; a success that
// asks again comes at once; any other end comes after 15 s inside the fast
// window, else 300 s. All but a failure reset the interval to 15 s.
NextCycle next_cycle(CycleEnd end, std::chrono::seconds retry_interval, std::chrono::steady_clock::time_point now,
                     std::optional<std::chrono::steady_clock::time_point> fast_window_end);

// Sets each kind's Local entry to the print given when it has none or
// another print, changed `now`. True when anything was set.
bool take_local_prints(Saved& record, const std::vector<LocalPrint>& prints, std::uint64_t now);

// A kind that syncs has a change not yet pushed: its Local print differs
// from its Known print and has stood for the settle time.
bool local_change_waiting(const Saved& record, std::uint64_t now);

}  // namespace brindlet::account
