// Reading a whole real client log (1.7 MB, 13,570 lines) into sessions, as a
// start-up pass does.
#include <benchmark/benchmark.h>

#include "bench_data.h"
#include "recap/log_lines.h"

namespace {

std::string campaign_log() { return brindlet::shared_data("logs/FullCampaign-Client.txt"); }

void BM_ApplyCampaignLog(benchmark::State& state) {
  const std::string text = campaign_log();
  for (auto _ : state) {
    brindlet::GameLog log;
    benchmark::DoNotOptimize(brindlet::apply_log_bytes(log, text));
    benchmark::DoNotOptimize(log.sessions.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ApplyCampaignLog)->Unit(benchmark::kMillisecond);

}  // namespace
