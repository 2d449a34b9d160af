// The progress view's work for one call, without the locks: the journals of
// every kept session, the shown one with its run's experience, and the JSON
// text of the answer. Over the whole real client log (two sessions, 319
// zones), and over the densest log its last 16 MiB can hold: nothing but
// zone entries with their scene names, deaths and level-ups: about 75,000
// zones.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench_data.h"
#include "recap/log_view.h"

namespace {

using brindlet::GameLog;

std::string clock_text(std::int64_t t) {
  const std::int64_t day = t / 86400;
  const std::int64_t second = t % 86400;
  char text[32];
  std::snprintf(text, sizeof text, "2025/%02d/%02d %02d:%02d:%02d", static_cast<int>(1 + day / 28),
                static_cast<int>(1 + day % 28), static_cast<int>(second / 3600), static_cast<int>(second / 60 % 60),
                static_cast<int>(second % 60));
  return text;
}

// 16 MiB of log: zones of 25 s each, every other one the town; a death every
// 7 zones, a level-up every 700 up to level 100; the game started again
// after every 4000 zones, two hours later: a new session. Without the
// restarts all of it is one session, whose journal the answer holds whole.
std::string dense_tail(bool restarts) {
  std::string text;
  std::int64_t t = 0;
  std::uint32_t level = 1;
  std::uint64_t seed = 1000;
  for (std::uint64_t zone = 0; text.size() < brindlet::kLogTailBytes; ++zone) {
    if (restarts && zone % 4000 == 0) {
      text += clock_text(t) + " 1004484500 2caa22da [INFO Client 1157464] ***** LOG FILE OPENING *****\n";
      t += 7200;
    }
    t += 25;
    const std::string at = clock_text(t) + " 1004484500 2caa22da [DEBUG Client 1157464] ";
    const bool town = zone % 2 == 0;
    text += at + "Generating level " + std::to_string(level) + " area \"" +
            (town ? std::string("G2_town") : "G2_" + std::to_string(zone % 13)) + "\" with seed " +
            std::to_string(town ? 1 : ++seed) + "\n";
    text += at + "[SCENE] Set Source [" + (town ? std::string("Ardura Caravan") : "The Dunes") + "]\n";
    if (zone % 7 == 3) text += at + ": HolyMolyThisIsCharName has been slain.\n";
    if (zone % 700 == 5 && level < 100) {
      text += at + ": HolyMolyThisIsCharName (Mercenary) is now level " + std::to_string(++level) + "\n";
    }
  }
  return text;
}

// The run of the newest session, with an entry for each area it earned in.
std::vector<brindlet::Run> runs_of(const GameLog& log) {
  brindlet::Run run{log.sessions.back().start, "HolyMolyThisIsCharName", {60, 0.2}, {61, 0.4}, 3.5e7, 5400, {}};
  for (const brindlet::ZoneEntry& zone : log.sessions.back().zones) {
    if (run.zones.size() < 200) run.zones.push_back({zone.id, zone.seed, 1000.0, zone.level});
  }
  return {run};
}

void run_view(benchmark::State& state, const GameLog& log) {
  if (log.sessions.empty()) {
    state.SkipWithError("no sessions read");
    return;
  }
  const std::vector<brindlet::Run> runs = runs_of(log);
  const std::int64_t now = log.sessions.back().last + 30;
  std::size_t bytes = 0;
  for (auto _ : state) {
    brindlet::LogView view = brindlet::view_log(log, true, now, std::nullopt);
    brindlet::join_run(view, runs);
    std::string answer = brindlet::to_json_text(view);
    bytes = answer.size();
    benchmark::DoNotOptimize(answer.data());
  }
  std::size_t zones = 0;
  for (const auto& session : log.sessions) zones += session.zones.size();
  state.counters["sessions"] = static_cast<double>(log.sessions.size());
  state.counters["zones"] = static_cast<double>(zones);
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}

void BM_LogViewCampaignLog(benchmark::State& state) {
  GameLog log;
  brindlet::apply_log_bytes(log, brindlet::shared_data("logs/FullCampaign-Client.txt"));
  run_view(state, log);
}
BENCHMARK(BM_LogViewCampaignLog)->Unit(benchmark::kMillisecond);

void BM_LogViewDenseTail(benchmark::State& state) {
  GameLog log;
  brindlet::apply_log_bytes(log, dense_tail(true));
  run_view(state, log);
}
BENCHMARK(BM_LogViewDenseTail)->Unit(benchmark::kMillisecond);

void BM_LogViewDenseTailOneSession(benchmark::State& state) {
  GameLog log;
  brindlet::apply_log_bytes(log, dense_tail(false));
  run_view(state, log);
}
BENCHMARK(BM_LogViewDenseTailOneSession)->Unit(benchmark::kMillisecond);

}  // namespace
