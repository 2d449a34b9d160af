// The market view of a search with 100 offers read from the real fetch
// answers: the "market" event's text, written after every change, and the
// `market_view` answer, the same view with every object's members by name.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_data.h"
#include "market/market_commands.h"
#include "support/fake_shell.h"
#include "trade/trade_views.h"

namespace {

using namespace brindlet;

// Pools the listings of both answers and repeats them in turn until there are 100 offers: with 27
// read, offer 30 is a copy of read[3].
MarketState hundred_offers() {
  std::vector<MarketListing> read;
  for (const char* name :
       {"trade2/samples/ee2/fetch-standard-7-items.json", "trade2/samples/ee2/fetch-fate-of-the-vaal-20-items.json"}) {
    auto offers = read_market_fetch_answer(shared_data(name));
    // An answer that can't be read adds nothing, and the other one alone can still fill the list.
    if (offers) read.insert(read.end(), offers->begin(), offers->end());
  }
  MarketState m;
  m.state = CheckState::of(CheckState::Kind::listed);
  m.generation = 10;
  m.list = 1;
  m.search.text = "Expert Waxed Jacket";
  m.league = "Standard";
  m.total = 10'000;
  // The empty check also keeps the remainder below from dividing by zero.
  for (std::size_t i = 0; !read.empty() && m.offers.size() < 100; ++i) {
    MarketListing offer = read[i % read.size()];
    // The running index keeps the ids of repeated listings apart.
    offer.listing.id += "-" + std::to_string(i);
    // Keyed by currency, so repeats overwrite their own entry; an offer without a price adds none.
    if (offer.listing.price) m.currencies[offer.listing.price->currency] = Currency{"Orb", std::nullopt};
    m.offers.push_back(std::move(offer));
  }
  m.left = 0;
  return m;
}

void BM_WriteMarketView(benchmark::State& state) {
  const MarketState m = hundred_offers();
  // One listing is enough to fill the list, so the count is either 100 or, when neither answer
  // gave one, 0.
  if (m.offers.size() != 100) state.SkipWithError("the fetch answers gave too few offers");
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = write_market_view(m);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteMarketView)->Unit(benchmark::kMillisecond);

void BM_MarketViewCommand(benchmark::State& state) {
  auto shared = std::make_shared<Shared>("/nonexistent/brindlet-bench/config.json");
  // The command is given only the host and the call, so the offers go into the shared state that
  // the host manages. All of this is built before the loop and stays out of the time.
  shared->market.market_state.replace(hundred_offers());
  RecordingEventSender events;
  FakeShell shell;
  TaskPool tasks{1};
  CommandHost host(events, shell, tasks);
  host.manage(shared);
  CommandCall call{"market_view", Json::object(), std::nullopt, "main", {}};
  for (auto _ : state) {
    CommandAnswer answer = market_view_command(host, call);
    // An answer of another kind fails the row, so that the time of a refusal isn't reported as
    // that of a view.
    if (answer.kind != CommandAnswer::Kind::json) state.SkipWithError("market_view gave no view");
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_MarketViewCommand)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
