#include "recap/journal.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "game/experience.h"

namespace brindlet {

namespace {

// Differences of two log times need 65 bits, a product of two such
// differences 130; every sum here is worked out wide and only then brought
// back into the signed 64-bit range.
__extension__ using Wide = __int128;
__extension__ using WideUnsigned = unsigned __int128;

constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();

std::int64_t clamp_time(Wide value) {
  if (value > kMost) return kMost;
  if (value < kLeast) return kLeast;
  return static_cast<std::int64_t>(value);
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b) { return clamp_time(Wide{a} + b); }

// The seconds of a zone up to `end` that were not AFK; never below zero.
Wide active_seconds(const ZoneEntry& zone, std::int64_t end) {
  return std::max<Wide>(0, Wide{end} - zone.entered - zone.afk);
}

// The active seconds of a zone that fall between `from` and `to`, the
// zone's AFK time spread evenly over its length. A zone not yet left ends
// at `to`. Never more than the zone's active seconds, so below 2^65.
Wide active_share(const ZoneEntry& zone, std::int64_t from, std::int64_t to) {
  const std::int64_t end = zone.left.value_or(to);
  const Wide overlap = std::max<Wide>(0, Wide{std::min(end, to)} - std::max(from, zone.entered));
  if (overlap == 0) return 0;
  const Wide active = active_seconds(zone, end);
  const Wide span = std::max<Wide>(Wide{end} - zone.entered, 1);
  WideUnsigned product = 0;
  if (__builtin_mul_overflow(static_cast<WideUnsigned>(active), static_cast<WideUnsigned>(overlap), &product)) {
    // The span is below 2^64, so the share is above 2^64: any sum holding
    // it is past the 64-bit range.
    return Wide{kMost};
  }
  return static_cast<Wide>(product / static_cast<WideUnsigned>(span));
}

// True when the zones follow one another in time: each left no earlier than
// it was entered and no later than the next was entered, and none but the
// last still open. This is what the log reader makes of a log whose clock
// never went back; it lets the level steps find the zones of a stretch of
// time by bisection instead of visiting every zone for every level-up.
bool zones_in_sequence(const std::vector<ZoneEntry>& zones) {
  for (std::size_t i = 0; i < zones.size(); ++i) {
    const ZoneEntry& zone = zones[i];
    if (!zone.left) {
      if (i + 1 != zones.size()) return false;
      continue;
    }
    if (*zone.left < zone.entered) return false;
    if (i + 1 < zones.size() && *zone.left > zones[i + 1].entered) return false;
  }
  return true;
}

// The active seconds of a session's zones between two level-ups, each
// zone's share as `active_share` gives it.
class LevelClock {
 public:
  explicit LevelClock(const std::vector<ZoneEntry>& zones) : zones_(zones), in_sequence_(zones_in_sequence(zones)) {
    if (!in_sequence_) return;
    closed_ = zones_.size();
    if (closed_ > 0 && !zones_.back().left) --closed_;
    // A zone lying wholly inside a stretch gives all its active seconds;
    // one left the moment it was entered gives none.
    whole_.assign(closed_ + 1, 0);
    for (std::size_t i = 0; i < closed_; ++i) {
      const ZoneEntry& zone = zones_[i];
      whole_[i + 1] = whole_[i] + (*zone.left > zone.entered ? active_seconds(zone, *zone.left) : 0);
    }
  }

  // The active seconds between `from` and `to`, at most the largest
  // signed 64-bit value.
  std::int64_t between(std::int64_t from, std::int64_t to) const {
    Wide sum = 0;
    auto add = [&](const ZoneEntry& zone) { sum = std::min<Wide>(sum + active_share(zone, from, to), kMost); };
    if (!in_sequence_) {
      for (const ZoneEntry& zone : zones_) add(zone);
      return clamp_time(sum);
    }
    // Both the entries and the leavings of the closed zones rise, so the
    // zones that reach into the stretch are one run of them: from the first
    // left after `from` to the last entered before `to`. Those strictly
    // inside that run lie wholly inside the stretch.
    auto closed_begin = zones_.begin();
    auto closed_end = zones_.begin() + static_cast<std::ptrdiff_t>(closed_);
    auto first =
        std::partition_point(closed_begin, closed_end, [&](const ZoneEntry& zone) { return *zone.left <= from; }) -
        closed_begin;
    auto after =
        std::partition_point(closed_begin, closed_end, [&](const ZoneEntry& zone) { return zone.entered < to; }) -
        closed_begin;
    if (first < after) {
      add(zones_[static_cast<std::size_t>(first)]);
      if (after - 1 > first) add(zones_[static_cast<std::size_t>(after - 1)]);
      if (after - 1 > first + 1) {
        sum = std::min<Wide>(
            sum + whole_[static_cast<std::size_t>(after - 1)] - whole_[static_cast<std::size_t>(first + 1)], kMost);
      }
    }
    if (closed_ < zones_.size()) add(zones_.back());
    return clamp_time(sum);
  }

 private:
  const std::vector<ZoneEntry>& zones_;
  bool in_sequence_;
  std::size_t closed_ = 0;
  std::vector<Wide> whole_;  // sums of the whole zones' active seconds, 0 first
};

struct InstanceKey {
  std::string_view id;
  std::uint64_t seed;  // 0 for towns: every visit to a town is the same place
  bool operator==(const InstanceKey&) const = default;
};

struct InstanceKeyHash {
  std::size_t operator()(const InstanceKey& key) const {
    return std::hash<std::string_view>{}(key.id) ^ (std::hash<std::uint64_t>{}(key.seed) * 0x9E3779B97F4A7C15ull);
  }
};

}  // namespace

std::vector<GameSession> snapshot_log(const GameLog& log, std::int64_t view_time) {
  std::vector<GameSession> sessions = log.sessions;
  if (log.afk_since && !sessions.empty() && !sessions.back().zones.empty() && !sessions.back().zones.back().left) {
    ZoneEntry& zone = sessions.back().zones.back();
    const Wide running = std::max<Wide>(0, Wide{view_time} - std::max(zone.entered, *log.afk_since));
    zone.afk = clamp_time(Wide{zone.afk} + running);
  }
  return sessions;
}

PlayedRun build_journal(const GameSession& session, std::int64_t view_time, const LogNameCounts& counts) {
  PlayedRun run;
  run.start = session.start;
  const std::optional<std::string> who = pick_log_name(session, counts);

  std::vector<std::int64_t> deaths;  // of the player's character, in time order
  std::vector<const CharacterEvent*> level_ups;
  if (who) {
    for (const CharacterEvent& event : session.events) {
      if (event.name != *who) continue;
      if (event.kind == kDeathEvent) deaths.push_back(event.at);
      if (event.kind == kLevelUpEvent) level_ups.push_back(&event);
    }
  }
  run.deaths = deaths.size();
  std::sort(deaths.begin(), deaths.end());
  auto deaths_from = [&](std::int64_t at) { return std::lower_bound(deaths.begin(), deaths.end(), at); };

  // The instances in order of their first visit, each with the index of its
  // latest visit; the journal lists them by that, latest first.
  std::vector<std::pair<ZoneVisit, std::size_t>> records;
  std::unordered_map<InstanceKey, std::size_t, InstanceKeyHash> found;
  std::unordered_map<std::string_view, bool> towns;
  records.reserve(session.zones.size());
  found.reserve(session.zones.size());
  for (std::size_t i = 0; i < session.zones.size(); ++i) {
    const ZoneEntry& zone = session.zones[i];
    const std::int64_t end = zone.left.value_or(view_time);
    const std::int64_t seconds = clamp_time(active_seconds(zone, end));
    std::uint64_t died = 0;
    if (!zone.left) {
      died = static_cast<std::uint64_t>(deaths.end() - deaths_from(zone.entered));
    } else if (*zone.left > zone.entered) {
      died = static_cast<std::uint64_t>(deaths_from(*zone.left) - deaths_from(zone.entered));
    }
    auto town = towns.try_emplace(zone.id, false);
    if (town.second) town.first->second = is_town(zone.id);
    const bool is_a_town = town.first->second;

    auto [at, added] = found.try_emplace(InstanceKey{zone.id, is_a_town ? 0 : zone.seed}, records.size());
    if (added) {
      records.push_back(
          {ZoneVisit{zone.id, zone.name, zone.level, seconds, died, is_a_town, !zone.left, std::nullopt, zone.seed},
           i});
      continue;
    }
    auto& [record, latest] = records[at->second];
    record.seconds = saturating_add(record.seconds, seconds);
    record.deaths += died;
    if (zone.name) record.name = zone.name;
    record.now = !zone.left;
    latest = i;
  }
  // Each visit is the latest of at most one record.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> latest_of(session.zones.size(), kNone);
  for (std::size_t i = 0; i < records.size(); ++i) latest_of[records[i].second] = i;
  run.zones.reserve(records.size());
  for (auto it = latest_of.rbegin(); it != latest_of.rend(); ++it) {
    if (*it == kNone) continue;
    ZoneVisit& record = records[*it].first;
    run.seconds = saturating_add(run.seconds, record.seconds);
    if (record.town) run.town = saturating_add(run.town, record.seconds);
    run.zones.push_back(std::move(record));
  }

  if (!level_ups.empty()) {
    const LevelClock clock(session.zones);
    std::int64_t previous = session.start;
    for (const CharacterEvent* event : level_ups) {
      run.levels.push_back({event->level, clock.between(previous, event->at)});
      previous = event->at;
    }
  }
  return run;
}

Earned level_progress(const Run& run) {
  Earned earned;
  earned.level = run.now.level;
  earned.share = run.now.share;
  earned.from_level = run.from.level;
  earned.earned = run.earned;
  // fmin takes the other side of a NaN.
  earned.from_share = run.from.level == run.now.level ? std::fmin(run.from.share, run.now.share) : 0.0;
  if (run.seconds >= 60 && run.earned > 0) earned.an_hour = run.earned / run.seconds * 3600;
  if (earned.an_hour && earned.level >= 1 && earned.level < kMaxLevel) {
    const double cur = static_cast<double>(kExperienceTable[earned.level - 1]);
    const double nxt = static_cast<double>(kExperienceTable[earned.level]);
    const double remaining = nxt - (cur + earned.share * (nxt - cur));
    const double seconds = remaining / *earned.an_hour * 3600;
    if (std::isnan(seconds)) {
      earned.next = 0;
    } else if (seconds >= 0x1p63) {
      earned.next = kMost;
    } else if (seconds < -0x1p63) {
      earned.next = kLeast;
    } else {
      earned.next = static_cast<std::int64_t>(seconds);
    }
  }
  return earned;
}

}  // namespace brindlet
