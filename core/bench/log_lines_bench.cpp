// Reading a whole real client log (1.7 MB, 13,570 lines) into sessions, as a
// start-up pass does.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "recap/log_lines.h"

namespace {

std::string campaign_log() {
  std::ifstream in(std::filesystem::path(BRINDLET_SHARED_DATA) / "logs" / "FullCampaign-Client.txt", std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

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
