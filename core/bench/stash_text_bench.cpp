// The stash search text of a six-row search (in the stat list's own
// wordings, as the pages fill the rows) against the trade site's full
// English stat list, in its plain and compact forms, and the known mod
// texts built from that list (once for every stash text or stash view).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_data.h"
#include "item/stats.h"
#include "market/stash_mod_texts.h"
#include "overlay/stash_text.h"

namespace {

using namespace brindlet;

// Times the making of stash search text and of the known mod texts it depends on. Data flows one
// way: stat_list() reads and indexes the stats file, known() derives the texts from that list, and
// six_rows() supplies the search. Each is a function-local static, built on first call and then
// shared by the benchmarks. A file that fails to build gives an empty list, which the benchmarks
// test for before timing.
const std::vector<MarketMod>& stat_list() {
  static const std::vector<MarketMod> mods = [] {
    auto built = build_stat_index(shared_data("trade2/en/stats.json"));
    return built.ok() ? std::move(built->entries) : std::vector<MarketMod>{};
  }();
  return mods;
}

const std::vector<std::string>& known() {
  static const std::vector<std::string> texts = known_mod_texts(stat_list());
  return texts;
}

const StashSearch& six_rows() {
  // The lightning row is the only one with both numbers filled, so the text must cover a row of 25
  // and 45 as well as rows with a single number.
  static const StashSearch search{"Boots",
                                  false,
                                  {
                                      {"# to maximum Life", 70, std::nullopt, false},
                                      {"#% to Fire Resistance", 30, std::nullopt, false},
                                      {"#% to Cold Resistance", 30, std::nullopt, false},
                                      {"#% to Lightning Resistance", 25, 45, false},
                                      {"#% increased Movement Speed", 20, std::nullopt, false},
                                      {"Item Level: #", 80, std::nullopt, false},
                                  }};
  return search;
}

void BM_StashTextForm(benchmark::State& state) {
  // This first call also loads the file and builds the texts, which keeps that one-time cost out
  // of the timed loop.
  if (known().empty()) {
    state.SkipWithError("the stats data did not read");
    return;
  }
  const bool compact = state.range(0) != 0;
  // Declared outside the loop so that the last text's size can be reported afterwards.
  std::string text;
  for (auto _ : state) {
    text = join_stash_terms(six_rows(), known(), compact);
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_StashTextForm)->ArgName("compact")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StashSearchText(benchmark::State& state) {
  if (known().empty()) {
    state.SkipWithError("the stats data did not read");
    return;
  }
  for (auto _ : state) {
    std::string text = stash_search_text(six_rows(), known());
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_StashSearchText)->Unit(benchmark::kMillisecond);

void BM_KnownModTexts(benchmark::State& state) {
  if (stat_list().empty()) {
    state.SkipWithError("the stats data did not read");
    return;
  }
  for (auto _ : state) {
    std::vector<std::string> texts = known_mod_texts(stat_list());
    benchmark::DoNotOptimize(texts);
  }
  state.counters["entries"] = static_cast<double>(stat_list().size());
  // known() may be built here for the first time, after timing has ended; it comes from the same
  // list as the timed calls.
  state.counters["texts"] = static_cast<double>(known().size());
}
BENCHMARK(BM_KnownModTexts)->Unit(benchmark::kMillisecond);

}  // namespace
