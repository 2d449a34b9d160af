// The answer of `price_past` for a full store: 100 saved and 30 recent
// price checks, each with six stat filters, two facts and two answers,
// built under the store's lock and written as the page receives it.
#include <benchmark/benchmark.h>

#include <string>

#include "support/past_entries.h"
#include "trade/price_past.h"

namespace {

using namespace brindlet;

Search full_search(ListingStatus status, double min) {
  Search search = testing::ring_search(status, min);
  search.corrupted = Flag{false, true};
  search.facts.push_back(Fact{FactKind::quality, "Quality", 20, 18.0, std::nullopt, true, true});
  const char* ids[] = {"explicit.stat_3372524247", "explicit.stat_4220027924", "explicit.stat_1671376347",
                       "explicit.stat_4080418644", "pseudo.pseudo_total_resistance"};
  for (const char* id : ids) {
    search.stats.push_back(StatFilter{{id},
                                      "+#% to a Resistance of the ring",
                                      ModKind::explicit_,
                                      2u,
                                      30.0,
                                      std::array<double, 2>{26, 30},
                                      27.0,
                                      std::nullopt,
                                      true,
                                      false,
                                      false});
  }
  return search;
}

PriceEntry full_entry(const std::string& item, ListingStatus status, double min, std::uint64_t at) {
  PriceEntry entry;
  entry.kept = CheckFields{testing::ring(item), full_search(status, min)};
  entry.last =
      Answer{at, "Standard", 812, Price{3.5, "exalted"}, Currency{"Exalted Orb", "https://web.poecdn.com/e.png"}};
  entry.before = Answer{at - 1000, "Standard", 790, Price{3.0, "exalted"}, Currency{"Exalted Orb", std::nullopt}};
  return entry;
}

// `one_item`: every entry checks the same ring with its own limit, and the
// recent ones another listing status, so each recent row is compared in
// full with every saved one.
PriceHistory full_store(bool one_item) {
  PriceHistory store;
  for (int i = 0; i < 100; ++i) {
    store.saved.push_back(
        full_entry(one_item ? "Ring" : "Ring " + std::to_string(i), ListingStatus::online, 20 + i, 1767225600000 + i));
  }
  for (int i = 0; i < 30; ++i) {
    store.recent.push_back(full_entry(one_item ? "Ring" : "Ring " + std::to_string(i * 3), ListingStatus::available,
                                      one_item ? 200 + i : 20 + i * 3, 1767229200000 + i));
  }
  for (auto* list : {&store.saved, &store.recent}) {
    for (auto& entry : *list) entry.id = store.next_id();
  }
  return store;
}

void BM_PricePast(benchmark::State& state) {
  const PriceHistory store = full_store(state.range(0) != 0);
  for (auto _ : state) {
    std::string text = past_text(store);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_PricePast)->ArgName("one_item")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
