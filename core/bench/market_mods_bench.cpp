// The Market tab's mod picker: `market_mods` copies and writes the trade
// site's whole English stat list on every opening of the picker.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_data.h"
#include "trade/stat_list.h"
#include "trade/trade_part.h"

namespace {

using namespace brindlet;

void BM_MarketMods(benchmark::State& state) {
  auto data = std::make_shared<TradeData>();
  auto built = build_stat_index(brindlet::shared_data("trade2/en/stats.json"));
  if (!built.ok() || built->entries.empty()) {
    state.SkipWithError("the stats data did not read");
    return;
  }
  data->stats = std::move(*built);
  brindlet::TradePart trade;
  trade.trade_data.replace(data);
  state.counters["entries"] = static_cast<double>(data->stats.entries.size());
  for (auto _ : state) {
    std::string answer = write_market_mods(market_mod_list(trade));
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_MarketMods)->Unit(benchmark::kMillisecond);

}  // namespace
