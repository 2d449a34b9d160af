#include "recap/log_view.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace brindlet {

namespace {

// An area id and a number: the seed of one instance, or for a run zone of
// the earlier form the area level.
struct ZoneKey {
  std::string_view id;
  std::uint64_t number;
  bool operator==(const ZoneKey&) const = default;
};

struct ZoneKeyHash {
  std::size_t operator()(const ZoneKey& key) const {
    return std::hash<std::string_view>{}(key.id) ^ (std::hash<std::uint64_t>{}(key.number) * 0x9E3779B97F4A7C15ull);
  }
};

LogSession session_row(const PlayedRun& journal) {
  LogSession row;
  row.start = journal.start;
  row.seconds = journal.seconds;
  row.deaths = journal.deaths;
  row.zones = static_cast<std::uint64_t>(
      std::count_if(journal.zones.begin(), journal.zones.end(), [](const ZoneVisit& zone) { return !zone.town; }));
  if (!journal.levels.empty()) {
    const std::uint32_t first = journal.levels.front().level;
    row.from = first == 0 ? 0 : first - 1;
    row.to = journal.levels.back().level;
  }
  return row;
}

}  // namespace

LogView view_log(const GameLog& log, bool playing, std::int64_t now, std::optional<std::int64_t> start) {
  LogView view;
  view.looked = log.looked;
  view.found = log.path.has_value();
  view.playing = playing;

  const std::int64_t last = log.sessions.empty() ? now : log.sessions.back().last;
  const std::int64_t view_time = playing ? std::max(now, last) : last;
  const std::vector<GameSession> snapshot = snapshot_log(log, view_time);
  const LogNameCounts counts = count_log_names(snapshot);

  if (!start && !snapshot.empty()) start = snapshot.back().start;
  // The shown session: the oldest with that start. Its journal is the one
  // its row was made from.
  std::optional<std::size_t> shown;
  if (start) {
    auto it = std::find_if(snapshot.begin(), snapshot.end(),
                           [&](const GameSession& session) { return session.start == *start; });
    if (it != snapshot.end()) shown = static_cast<std::size_t>(it - snapshot.begin());
  }

  view.sessions.reserve(snapshot.size());
  for (std::size_t i = snapshot.size(); i-- > 0;) {
    PlayedRun journal = build_journal(snapshot[i], view_time, counts);
    view.sessions.push_back(session_row(journal));
    if (shown == i) view.played = std::move(journal);
  }
  if (view.played && !playing) {
    for (ZoneVisit& zone : view.played->zones) zone.now = false;
  }
  return view;
}

void join_run(LogView& view, const std::vector<Run>& runs) {
  if (!view.played) return;
  auto run = std::find_if(runs.begin(), runs.end(), [&](const Run& r) { return r.start == view.played->start; });
  if (run == runs.end()) return;
  // The first run zone of each id (towns), and of each instance: every row
  // of the journal is one instance and shows only what was earned in it. A
  // run zone of the earlier form holds every instance of its area and level,
  // and each of their rows shows it, as it did when it was written.
  std::unordered_map<std::string_view, double> by_id;
  std::unordered_map<ZoneKey, double, ZoneKeyHash> by_instance;
  std::unordered_map<ZoneKey, double, ZoneKeyHash> by_level;
  for (const RunZone& earned : run->zones) {
    by_id.try_emplace(earned.id, earned.exp);
    if (earned.seed) {
      by_instance.try_emplace(ZoneKey{earned.id, *earned.seed}, earned.exp);
    } else {
      by_level.try_emplace(ZoneKey{earned.id, earned.level}, earned.exp);
    }
  }
  for (ZoneVisit& zone : view.played->zones) {
    if (zone.town) {
      auto it = by_id.find(zone.id);
      zone.exp = it == by_id.end() ? 0.0 : it->second;
    } else if (auto it = by_instance.find(ZoneKey{zone.id, zone.seed}); it != by_instance.end()) {
      zone.exp = it->second;
    } else {
      auto earlier = by_level.find(ZoneKey{zone.id, zone.level});
      zone.exp = earlier == by_level.end() ? 0.0 : earlier->second;
    }
  }
  view.earned = level_progress(*run);
}

}  // namespace brindlet
