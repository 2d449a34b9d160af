// The price card's finder: the stats found by one to three typed words over
// the trade site's full English stat list, and the mods view of a rare
// against a generated pool of 60 families of 8 tiers in its base's domain.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_data.h"
#include "item/item.h"
#include "item/mods.h"
#include "support/item_copies.h"
#include "trade/mods_view.h"
#include "trade/stat_list.h"
#include "trade/stat_suggestions.h"

namespace {

using namespace brindlet;

const TradeData& trade_data() {
  static const TradeData data = [] {
    TradeData d;
    auto built = build_stat_index(brindlet::shared_data("trade2/en/stats.json"));
    if (built.ok()) d.stats = std::move(*built);
    for (const char* name : {"Sacrificial Regalia", "Linen Belt"}) {
      d.bases.all.insert(name);
      d.bases.words.insert(name);
    }
    d.bases.most_words = 2;
    return d;
  }();
  return data;
}

// What `price_stats` does for one typed text: find, copy, write.
void BM_PriceStats(benchmark::State& state) {
  static const char* const kTyped[] = {"life", "maximum life", "increased maximum life"};
  const char* typed = kTyped[state.range(0) - 1];
  const StatIndex& index = trade_data().stats;
  if (index.entries.empty()) {
    state.SkipWithError("the stats data did not read");
    return;
  }
  for (auto _ : state) {
    std::vector<MarketMod> found;
    for (const StatEntry* e : find_stat_suggestions(index, typed)) found.push_back(*e);
    std::string answer = write_market_mods(found);
    benchmark::DoNotOptimize(answer);
  }
  state.SetLabel(typed);
}
BENCHMARK(BM_PriceStats)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

// "+80(80-89) to maximum Life" from "# to maximum Life": tier `tier` of 8,
// the best highest.
std::string tier_text(const std::string& stat_text, int tier) {
  const int low = 10 * (8 - tier);
  const std::string range = std::to_string(low) + "(" + std::to_string(low) + "-" + std::to_string(low + 9) + ")";
  std::string out = stat_text;
  out.replace(out.find('#'), 1, range);
  return out;
}

// 60 families of 8 tiers, half prefixes, each of one single-number explicit
// stat of the list, all rolling on the base.
ModPool generated_pool(const std::string& base, const std::vector<std::string>& tags) {
  ModPool pool;
  pool.bases.emplace(base, Base{"item", tags});
  std::vector<std::string> texts;
  for (const StatEntry& e : trade_data().stats.entries) {
    if (e.kind != ModKind::explicit_ || e.text.find('\n') != std::string::npos) continue;
    if (std::count(e.text.begin(), e.text.end(), '#') != 1) continue;
    texts.push_back(e.text);
  }
  for (int f = 0; f < 60 && !texts.empty(); ++f) {
    Family family;
    family.affix = f % 2 == 0 ? Affix::prefix : Affix::suffix;
    family.domain = "item";
    const std::string& text = texts[(static_cast<std::size_t>(f) * 37) % texts.size()];
    for (int t = 0; t < 8; ++t) {
      family.rows.push_back(Row{"Tier " + std::to_string(t),
                                static_cast<std::uint32_t>(80 - 10 * t),
                                tier_text(text, t),
                                {{tags.front(), true}}});
    }
    pool.families.push_back(std::move(family));
  }
  return pool;
}

// What `price_mods` does for one check: the view and its text.
void run_mods_view(benchmark::State& state, const char* copy, const std::string& base,
                   const std::vector<std::string>& tags) {
  const auto item = parse_item_text(copy);
  const ModPool pool = generated_pool(base, tags);
  if (!item || trade_data().stats.entries.empty()) {
    state.SkipWithError("the item or the stats data did not read");
    return;
  }
  const ModsView view = mods_view(&*item, &trade_data(), &pool, false);
  if (view.state != ModsView::State::ready) {
    state.SkipWithError("no mods view for the item");
    return;
  }
  state.counters["listed"] = static_cast<double>(view.mods.size());
  for (auto _ : state) {
    std::string answer = write_mods_view(mods_view(&*item, &trade_data(), &pool, false));
    benchmark::DoNotOptimize(answer);
  }
}

void BM_PriceModsRare(benchmark::State& state) {
  run_mods_view(state, brindlet::testing::kRareBodyArmour, "Sacrificial Regalia", {"body_armour", "default"});
}
BENCHMARK(BM_PriceModsRare)->Unit(benchmark::kMillisecond);

// An advanced copy: each of its three mods goes through every family of its
// affix, for the tiers of its own stats.
void BM_PriceModsAdvancedRare(benchmark::State& state) {
  run_mods_view(state, brindlet::testing::kAdvancedRareBelt, "Linen Belt", {"belt", "default"});
}
BENCHMARK(BM_PriceModsAdvancedRare)->Unit(benchmark::kMillisecond);

}  // namespace
