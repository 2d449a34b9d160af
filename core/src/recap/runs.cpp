/*
 * Keeps a record of the experience earned in each play session, by run and by zone, and stores it
 * as JSON. Loading fills the store, the log's sessions give the player's current place, and each
 * reading of the experience bar at that place is compared with the run's last accepted one to find
 * the gain. Saving compares the live runs with the copy last stored and writes when they differ.
 */
#include "recap/runs.h"

#include <algorithm>
#include <cmath>

#include "base/json_store.h"
#include "base/store_file.h"
#include "game/experience.h"

namespace brindlet {

namespace {

Error tuple_length(const Json& v, std::size_t size) {
  return fail("invalid length " + std::to_string(v.size()) + ", expected a tuple of size " + std::to_string(size));
}

}  // namespace

Result<LevelShare> JsonCodec<LevelShare>::read(const Json& v) {
  if (!v.is_array()) return detail::invalid_type(v, "a tuple of size 2");
  if (v.size() != 2) return tuple_length(v, 2);
  auto level = read_as<std::uint32_t>(v[0]);
  if (!level) return std::move(level).take_error();
  auto share = read_as<double>(v[1]);
  if (!share) return std::move(share).take_error();
  return LevelShare{*level, *share};
}

void JsonCodec<LevelShare>::write(JsonWriter& w, const LevelShare& v) {
  w.begin_array();
  w.unsigned_integer(v.level);
  w.float64(v.share);
  w.end_array();
}

// A row of three is of the earlier form, without the seed.
Result<RunZone> JsonCodec<RunZone>::read(const Json& v) {
  if (!v.is_array()) return detail::invalid_type(v, "a tuple of size 3 or 4");
  if (v.size() != 3 && v.size() != 4) {
    return fail("invalid length " + std::to_string(v.size()) + ", expected a tuple of size 3 or 4");
  }
  auto id = read_as<std::string>(v[0]);
  if (!id) return std::move(id).take_error();
  auto level = read_as<std::uint64_t>(v[1]);
  if (!level) return std::move(level).take_error();
  auto exp = read_as<double>(v[2]);
  if (!exp) return std::move(exp).take_error();
  // The row holds id, level, exp, seed, but the struct takes the seed second and the level last.
  RunZone zone{std::move(*id), std::nullopt, *exp, *level};
  if (v.size() == 4) {
    auto seed = read_as<std::uint64_t>(v[3]);
    if (!seed) return std::move(seed).take_error();
    zone.seed = *seed;
  }
  return zone;
}

void JsonCodec<RunZone>::write(JsonWriter& w, const RunZone& v) {
  w.begin_array();
  w.string(v.id);
  w.unsigned_integer(v.level);
  w.float64(v.exp);
  // The row's length alone tells the two forms apart, so a zone without a seed must stay at three
  // elements to read back the same.
  if (v.seed) w.unsigned_integer(*v.seed);
  w.end_array();
}

RunStore load_run_store(const std::filesystem::path& path) {
  RunStore store;
  auto bytes = read_file_bytes(path);
  if (!bytes) {
    // The path is set when the file is missing or was parsed. After any other failure it stays
    // empty, which makes save_progress return early and leaves the existing file as it is.
    if (is_missing(bytes.failure())) store.path = path;
    return store;
  }
  auto runs = from_json_text<std::vector<Run>>(bytes.value());
  if (!runs) return store;
  store.runs = *runs;
  store.stored = std::move(*runs);
  store.path = path;
  return store;
}

std::string progress_text(const std::vector<Run>& runs) { return to_json_text(runs); }

void save_progress(RunStore& store) {
  if (store.runs == store.stored) return;
  std::vector<Run> copy = store.runs;
  if (!store.path) return;
  // A true result returns before `stored` changes, so the next call still finds a difference and
  // writes again.
  if (write_json_file(*store.path, copy, kNewJson, JsonLayout::compact, false)) return;
  store.stored = std::move(copy);
}

// Searches backwards for the name, then for that name's latest level-up, so a session with no
// events yet borrows both from an earlier one. Without either there is no place.
std::optional<RunPlace> run_place(const std::vector<GameSession>& sessions) {
  if (!in_open_zone(sessions)) return std::nullopt;
  LogNameCounts counts = count_log_names(sessions);
  std::optional<std::string> who;
  for (auto session = sessions.rbegin(); session != sessions.rend() && !who; ++session) {
    who = pick_log_name(*session, counts);
  }
  if (!who) return std::nullopt;
  std::optional<std::uint32_t> level;
  for (auto session = sessions.rbegin(); session != sessions.rend() && !level; ++session) {
    for (auto event = session->events.rbegin(); event != session->events.rend(); ++event) {
      if (event->kind == kLevelUpEvent && event->name == *who) {
        level = event->level;
        break;
      }
    }
  }
  if (!level) return std::nullopt;
  const GameSession& latest = sessions.back();
  const ZoneEntry& zone = latest.zones.back();
  return RunPlace{std::move(*who), *level, latest.start, zone.id, zone.seed, zone.level};
}

bool in_open_zone(const std::vector<GameSession>& sessions) {
  return !sessions.empty() && !sessions.back().zones.empty() && !sessions.back().zones.back().left;
}

void update_runs(RunStore& store, const RunPlace& place, double share, Instant now, std::uint64_t idle_seconds) {
  Instant::duration since_update{0};
  // The first call, or a clock that did not advance, counts as no time.
  if (store.last_update && *store.last_update < now) since_update = now - *store.last_update;
  store.last_update = now;

  auto run = std::find_if(store.runs.begin(), store.runs.end(),
                          [&](const Run& r) { return r.start == place.session_start && r.who == place.who; });
  if (run == store.runs.end()) {
    // A session start has one run: when another character is picked for it, the old run is
    // replaced.
    std::erase_if(store.runs, [&](const Run& r) { return r.start == place.session_start; });
    LevelShare at{place.level, share};
    // The first reading is the baseline and earns nothing.
    store.runs.push_back(Run{place.session_start, place.who, at, at, 0.0, 0.0, {}});
    while (store.runs.size() > kMaxRuns) store.runs.erase(store.runs.begin());
    store.jump_since.reset();
    return;
  }

  // An interval that breaks either limit is dropped whole, not shortened.
  if (idle_seconds <= kMaxCountedIdleSeconds && since_update <= kMaxReadingGap) {
    run->seconds += std::chrono::duration<double>(since_update).count();
  }
  bool jump = place.level != run->now.level || std::abs(share - run->now.share) > kJumpShare;
  if (jump) {
    // A level change or large step must last for kJumpConfirm before it is accepted. Until then
    // `now` keeps the old reading, and one close to it again clears the timer.
    if (!store.jump_since) store.jump_since = now;
    if (now - *store.jump_since < kJumpConfirm) return;
  }
  store.jump_since.reset();
  // `now` stays put here so that small gains add up: from 0.500, a reading of 0.501 is skipped,
  // but 0.5025 is then measured from 0.500.
  if (place.level == run->now.level && std::abs(share - run->now.share) < 0.002) return;

  auto before = total_experience(run->now.level, run->now.share);
  auto after = total_experience(place.level, share);
  // The baseline moves even when the gain is then rejected, so a loss of experience lowers it
  // without reducing `earned`.
  run->now = LevelShare{place.level, share};
  if (!before || !after) return;
  double gain = *after - *before;
  if (!(gain > 0)) return;
  run->earned += gain;
  bool town = is_town(place.area_id);
  // A town matches by id alone, so visits to its different instances share one row.
  auto zone = std::find_if(run->zones.begin(), run->zones.end(), [&](const RunZone& z) {
    return z.id == place.area_id && (town || z.seed == place.area_seed);
  });
  // A run begun before instances were told apart goes on adding to its row
  // of the area and level, rather than starting a second one beside it.
  if (zone == run->zones.end()) {
    zone = std::find_if(run->zones.begin(), run->zones.end(), [&](const RunZone& z) {
      return z.id == place.area_id && !z.seed && z.level == place.area_level;
    });
  }
  if (zone == run->zones.end()) {
    run->zones.push_back(RunZone{place.area_id, place.area_seed, gain, place.area_level});
  } else {
    zone->exp += gain;
  }
}

}  // namespace brindlet
