// The stash_view answer for a full list of 50 kept six-row searches against
// the trade site's whole English stat list: the known mod texts built once,
// then every search's text under the store's lock.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_data.h"
#include "item/stats.h"
#include "overlay/stash_commands.h"
#include "support/fake_shell.h"

namespace {

using namespace brindlet;

// Six rows in the stat list's own wordings, as the pages fill them; each
// search's bounds differ so that no two texts are alike.
StashSearch six_rows(int n) {
  const double step = n % 10;
  return StashSearch{"Search " + std::to_string(n),
                     n % 2 == 0,
                     {
                         {"# to maximum Life", 60 + step, std::nullopt, false},
                         {"#% to Fire Resistance", 20 + step, std::nullopt, false},
                         {"#% to Cold Resistance", 20 + step, std::nullopt, false},
                         {"#% to Lightning Resistance", 15 + step, 45, false},
                         {"#% increased Movement Speed", 10 + step, std::nullopt, n % 3 == 0},
                         {"Item Level: #", 70 + step, std::nullopt, false},
                     }};
}

void BM_StashViewCommand(benchmark::State& state) {
  auto data = std::make_shared<TradeData>();
  auto stats = build_stat_index(shared_data("trade2/en/stats.json"));
  if (!stats) {
    state.SkipWithError("the stats data did not read");
    return;
  }
  data->stats = std::move(*stats);
  auto shared = std::make_shared<Shared>("/nonexistent/brindlet-bench/config.json");
  shared->trade.trade_data.replace(data);
  StashStore store;
  store.file = "/nonexistent/brindlet-bench/stash-searches.json";
  for (int n = 50; n >= 1; --n) store.stashes.all.push_back({static_cast<std::uint64_t>(n), six_rows(n)});
  store.stashes.last = 50;
  shared->overlay.stash_store.replace(std::move(store));

  RecordingEventSender events;
  FakeShell shell;
  TaskPool tasks{1};
  CommandHost host(events, shell, tasks);
  host.manage(shared);
  CommandCall call{"stash_view", Json::object(), std::nullopt, "main", {}};
  std::size_t bytes = 0;
  for (auto _ : state) {
    CommandAnswer answer = stash_view_command(host, call);
    if (answer.kind != CommandAnswer::Kind::json) state.SkipWithError("stash_view gave no list");
    bytes = answer.body.size();
    benchmark::DoNotOptimize(answer);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StashViewCommand)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
