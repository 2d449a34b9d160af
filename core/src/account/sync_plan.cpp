/*
 * Compares prints and versions to choose between pushing, pulling and leaving a kind alone, and
 * works out the timing around that choice. The functions keep no state: the bookkeeping is in the
 * Saved record the caller passes, where take_local_prints stamps the time a print changed and
 * local_change_waiting measures the settle time from that stamp. decide_sync wants its change time
 * on the service's clock, a conversion on_service_clock does.
 */
#include "account/sync_plan.h"

#include <algorithm>
#include <limits>

namespace brindlet::account {

namespace {

bool searches_kind(SyncKind kind) { return kind == SyncKind::searches || kind == SyncKind::market; }

SyncStep push(std::uint64_t base) { return SyncStep{SyncStep::Action::push, base, false}; }
SyncStep pull(bool merge) { return SyncStep{SyncStep::Action::pull, 0, merge}; }

}  // namespace

SyncStep decide_sync(SyncKind kind, const Row* row, const Known* known, std::string_view print,
                     std::uint64_t local_changed) {
  if (!row) return push(0);
  // With no Known entry there is no telling which side changed, so the account's body is taken;
  // only the two searches kinds keep what this PC had, by joining.
  if (!known) return pull(searches_kind(kind));
  const bool same_print = known->print == print;
  const bool same_version = known->version == row->version;
  if (same_print && same_version) return SyncStep{};
  if (same_print) return pull(false);
  if (same_version) return push(row->version);
  if (searches_kind(kind)) return pull(true);
  // Both sides moved on: with a local change at 100, a row changed at 100 is pulled, one changed
  // at 99 is pushed over.
  return local_changed > row->changed ? push(row->version) : pull(false);
}

std::uint64_t on_service_clock(std::uint64_t seconds, std::int64_t clock_offset) {
  constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  if (clock_offset >= 0) {
    const auto ahead = static_cast<std::uint64_t>(clock_offset);
    // Compared by subtraction, since seconds + ahead could wrap round to a small time.
    return seconds > most - ahead ? most : seconds + ahead;
  }
  // The magnitude of the most negative offset fits an unsigned value.
  const std::uint64_t behind = 0 - static_cast<std::uint64_t>(clock_offset);
  return seconds < behind ? 0 : seconds - behind;
}

NextCycle next_cycle(CycleEnd end, std::chrono::seconds retry_interval, std::chrono::steady_clock::time_point now,
                     std::optional<std::chrono::steady_clock::time_point> fast_window_end) {
  switch (end) {
    case CycleEnd::failed:
      // Starting from 15 s, failures in a row wait 15, 30, 60, 120, 240 and then 300 s.
      return NextCycle{retry_interval, std::min(retry_interval * 2, kLongestRetry)};
    case CycleEnd::success_again:
      return NextCycle{std::chrono::seconds(0), kFirstRetry};
    case CycleEnd::success:
    case CycleEnd::message:
      break;
  }
  const bool fast = fast_window_end && now < *fast_window_end;
  return NextCycle{fast ? kSoonCycle : kQuietCycle, kFirstRetry};
}

bool take_local_prints(Saved& record, const std::vector<LocalPrint>& prints, std::uint64_t now) {
  bool changed = false;
  for (const LocalPrint& print : prints) {
    auto it = record.here.find(print.kind);
    // An unchanged print keeps its old time; stamping it again would restart the settle wait on
    // each call.
    if (it != record.here.end() && it->second.print == print.print) continue;
    record.here[print.kind] = Local{print.print, now};
    changed = true;
  }
  return changed;
}

bool local_change_waiting(const Saved& record, std::uint64_t now) {
  for (const auto& [kind, known] : record.known) {
    if (std::find(record.off.begin(), record.off.end(), kind) != record.off.end()) continue;
    auto local = record.here.find(kind);
    if (local == record.here.end() || local->second.print == known.print) continue;
    const std::uint64_t settle = static_cast<std::uint64_t>(kSettleTime.count());
    // The first test guards the unsigned subtraction: with the clock set back, now 100 and changed
    // 103 would wrap to a huge age and count as settled.
    if (now >= local->second.changed && now - local->second.changed >= settle) return true;
  }
  return false;
}

}  // namespace brindlet::account
