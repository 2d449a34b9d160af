// Writing the price view of a full window: 13 checks, each found with ten
// listings, their rolls, totals and currencies.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "trade/price_view.h"

namespace {

using namespace brindlet;

// Six filters alike but for their ids. Their positions 0 to 5 matter: the rolls and the totals'
// `covers` in `full_view` follow this order.
Search ring_search() {
  Search search;
  search.base = "Ruby Ring";
  search.rarity = "nonunique";
  const char* ids[] = {"explicit.stat_3299347043", "explicit.stat_3372524247", "explicit.stat_4220027924",
                       "explicit.stat_1671376347", "explicit.stat_4080418644", "pseudo.pseudo_total_resistance"};
  for (const char* id : ids) {
    StatFilter filter;
    filter.ids = {id};
    filter.text = "+# to a stat of the ring";
    filter.value = 30;
    filter.min = 27;
    filter.enabled = true;
    search.stats.push_back(filter);
  }
  search.facts = {Fact{FactKind::ilvl, "Item Level", 82, 80, {}, true, false}};
  return search;
}

PriceView full_view() {
  PriceView view;
  view.shown = PriceShown::card;
  view.from_left = true;
  view.max_height = 940;
  view.shortcut = "Ctrl+D";
  view.league = "Standard";
  view.sellers = true;
  view.avoid = {"Monsters are Armoured"};
  view.active = 13;
  // Counts down from the active check, 13, to 1; the unsigned id ends at 0 without wrapping. Each
  // check gets a `FoundState` of its own, so no listings are shared.
  for (std::uint64_t id = 13; id >= 1; --id) {
    auto found = std::make_shared<FoundState>();
    found->total = 812;
    found->estimate = Estimate{{3, "exalted"}, {1.5, "exalted"}, 10};
    for (int i = 0; i < 10; ++i) {
      Listing listing;
      // Unique across the view, as `i` stays below 100: check 13 ends in 1300 to 1309, check 1 in
      // 100 to 109.
      listing.id = "7f42e4abaea0b892c4d2a1e0" + std::to_string(id * 100 + i);
      listing.price = Price{1.5 + i * 0.25, i % 2 ? "exalted" : "divine"};
      listing.seller = "Seller#" + std::to_string(i);
      listing.online = i % 3 != 0;
      listing.indexed = "2027-01-01T00:00:00Z";
      listing.whisper = "@Seller#" + std::to_string(i) +
                        " Hi, I would like to buy your Storm Loop, Ruby Ring listed for 2 exalted in Standard "
                        "(stash tab \"Trade\"; position: left 4, top 7)";
      // Six rolls, one for each stat filter, the third absent; then one value for the single fact
      // and two for the totals. The life total 104 is rolls 0 and 4, 92 + 12.
      found->listings.push_back(
          RolledListing{listing, {92.0, 38.0, std::nullopt, 35.0, 12.0, 73.0}, {82.0}, {104.0, 73.0}});
    }
    Total life;
    life.kind = TotalKind::life;
    life.value = 120;
    // Positions in the search's stats; the two totals together cover all six, each once.
    life.covers = {0, 4};
    Total resistance;
    resistance.kind = TotalKind::resistance;
    resistance.value = 76;
    resistance.covers = {1, 2, 3, 5};
    found->totals = {life, resistance};
    found->currencies = {{"exalted", {"Exalted Orb", "https://web.poecdn.com/gen/image/exalted.png"}},
                         {"divine", {"Divine Orb", "https://web.poecdn.com/gen/image/divine.png"}}};
    Check check;
    check.id = id;
    // Pins 4, 8 and 12, while the flag given to `ViewCheck` is set for 3, 6, 9 and 12, so check 12
    // has both.
    check.pinned = id % 4 == 0;
    check.title = CheckTitle{"Storm Loop", "Ruby Ring", Rarity::rare};
    check.search = ring_search();
    // Assigned before `found`, because it replaces the whole state.
    check.state = CheckState::of(CheckState::Kind::found);
    check.state.found = std::move(found);
    view.checks.push_back(ViewCheck{std::move(check), id % 3 == 0});
  }
  return view;
}

// The view is built once outside the loop, so a pass times only the writing and the freeing of its
// text.
void BM_WritePriceView(benchmark::State& state) {
  const PriceView view = full_view();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = write_price_view(view);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WritePriceView)->Unit(benchmark::kMicrosecond);

}  // namespace
