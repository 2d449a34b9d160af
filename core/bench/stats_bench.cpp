// Building the stat index from the trade site's full English stats data,
// reading a rare item's copy with six modifiers into stat matches, and
// matching one modifier section of many repeated lines.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_data.h"
#include "item/item.h"
#include "item/stats.h"

namespace {

using namespace brindlet;

// Times three stages of stat matching: building the index from the raw JSON, matching an item
// already parsed, and parsing plus matching together. The raw text and the built index are statics
// made on first use, with index() drawing on stats_text(). The matching benchmarks fetch the index
// before their loops, so its build is not counted there. The long-section run swaps the item for
// one mod of repeated lines.
const std::string& stats_text() {
  static const std::string text = brindlet::shared_data("trade2/en/stats.json");
  return text;
}

const StatIndex& index() {
  static const StatIndex built = [] {
    auto r = build_stat_index(stats_text());
    // A failed build leaves an empty index instead of stopping, so the failure shows up later as
    // too few matches.
    return r.ok() ? std::move(*r) : StatIndex{};
  }();
  return built;
}

// A copied item with CRLF line ends and dashed lines between its sections. The last section holds
// the six modifier lines that BM_ParseAndMatchRare counts on, so adding or removing one means
// changing its 6 too.
const char* const kRare =
    "Item Class: Body Armours\r\n"
    "Rarity: Rare\r\n"
    "Storm Shell\r\n"
    "Sacrificial Regalia\r\n"
    "--------\r\n"
    "Quality: +20% (augmented)\r\n"
    "Armour: 552 (augmented)\r\n"
    "Evasion Rating: 503 (augmented)\r\n"
    "Energy Shield: 191 (augmented)\r\n"
    "--------\r\n"
    "Requires: Level 65, 54 Str, 54 Dex, 54 Int\r\n"
    "--------\r\n"
    "Item Level: 83\r\n"
    "--------\r\n"
    "71% increased Armour, Evasion and Energy Shield\r\n"
    "+83 to maximum Life\r\n"
    "+23% to Cold Resistance\r\n"
    "+31% to Fire Resistance\r\n"
    "+12 to Strength\r\n"
    "8% reduced Movement Speed\r\n";

void BM_BuildStatIndex(benchmark::State& state) {
  const std::string& text = stats_text();
  for (auto _ : state) {
    auto built = build_stat_index(text);
    if (!built.ok() || built->entries.empty()) state.SkipWithError("stats data did not read");
    benchmark::DoNotOptimize(built);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BuildStatIndex)->Unit(benchmark::kMillisecond);

void BM_MatchRareMods(benchmark::State& state) {
  const StatIndex& idx = index();
  // Parsed once, outside the loop, so this benchmark times matching alone; BM_ParseAndMatchRare
  // repeats the parse on each pass.
  auto item = parse_item_text(kRare);
  if (!item) {
    state.SkipWithError("the rare did not parse");
    return;
  }
  for (auto _ : state) {
    std::size_t matched = 0;
    for (const auto& mod : item->mods) matched += match_stat_lines(idx, *item->item_class, mod).matched.size();
    benchmark::DoNotOptimize(matched);
  }
}
BENCHMARK(BM_MatchRareMods)->Unit(benchmark::kMicrosecond);

void BM_ParseAndMatchRare(benchmark::State& state) {
  const StatIndex& idx = index();
  for (auto _ : state) {
    auto item = parse_item_text(kRare);
    std::size_t matched = 0;
    if (item) {
      for (const auto& mod : item->mods) {
        matched += match_stat_lines(idx, item->item_class.value_or(""), mod).matched.size();
      }
    }
    if (matched != 6) state.SkipWithError("not every modifier matched");
    benchmark::DoNotOptimize(matched);
  }
}
BENCHMARK(BM_ParseAndMatchRare)->Unit(benchmark::kMicrosecond);

// One section of the same modifier line over and over, as a plain copy's
// reader makes one mod of it: the matcher's work must grow with the lines.
void BM_MatchLongSection(benchmark::State& state) {
  const StatIndex& idx = index();
  const auto lines = static_cast<std::size_t>(state.range(0));
  ItemMod mod;
  mod.lines.assign(lines, "+5 to maximum Life");
  for (auto _ : state) {
    StatMatches matches = match_stat_lines(idx, "Body Armours", mod);
    if (matches.matched.size() != lines) state.SkipWithError("not every line matched");
    benchmark::DoNotOptimize(matches);
  }
  // Counting lines as items gives a rate per line, which stays about level between the two sizes
  // if the work grows in step with the lines.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines));
}
// 10000 lines are 12.5 times 800, so linear work should take about 12.5 times as long per pass.
BENCHMARK(BM_MatchLongSection)->Arg(800)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
