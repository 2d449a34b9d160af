// The sync makes the bodies and prints of all four kinds at every step of
// the account worker, and a pull of saved checks reads the account's list
// and joins it to this PC's under the store's lock.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "account/account_service.h"
#include "account/sync_cycle.h"
#include "account/synced_searches.h"
#include "bench_configs.h"
#include "bench_data.h"
#include "item/stats.h"
#include "market/market_past.h"
#include "shell/events.h"
#include "support/fake_credentials.h"
#include "support/fake_shell.h"
#include "support/item_copies.h"
#include "trade/default_search.h"
#include "trade/price_past.h"

namespace {

using namespace brindlet;

// Saved checks of the real item copies, each made distinct by its note.
std::vector<CheckFields> real_checks(int count) {
  static const StatIndex stats = *build_stat_index(shared_data("trade2/en/stats.json"));
  static const BaseNames bases = *read_base_names(shared_data("trade2/en/items.json"));
  const std::vector<const char*> copies = {
      testing::kRareBodyArmour, testing::kRareCrossbow,   testing::kUniqueAmulet, testing::kMagicGloves,
      testing::kRareWaystone,   testing::kCorruptedJewel, testing::kRareSceptre,  testing::kAdvancedRareBelt};
  std::vector<CheckFields> out;
  for (int n = 0; n < count; ++n) {
    auto item = parse_item_text(copies[static_cast<std::size_t>(n) % copies.size()]);
    if (!item) continue;
    auto search = build_default_search(*item, stats, bases);
    if (!search) continue;
    item->note = "note " + std::to_string(n);
    out.push_back(CheckFields{std::move(*item), std::move(*search)});
  }
  return out;
}

MarketSearch market_search(int n) {
  MarketSearch s;
  s.text = "Expert Bombard Crossbow " + std::to_string(n);
  s.filters["ilvl"] = MarketFilter{75.0, 86.0, std::nullopt};
  s.stats = {MarketStat{
      "explicit.stat_1509134228", {}, "#% increased Physical Damage", ModKind::explicit_, 100.0, std::nullopt, true}};
  s.sort = Sort{"price", false};
  return s;
}

void BM_LocalPrintsOfAllKinds(benchmark::State& state) {
  const auto folder = std::filesystem::temp_directory_path();
  Shared shared(folder / "config.json", config_with_rules(20));
  shared.trade.price_history.with([&](PriceHistory& store) {
    store.path = folder / "searches.json";
    for (auto& check : real_checks(100)) add_saved(store, {std::nullopt, std::move(check)}, {});
  });
  shared.market.market_history.with([&](MarketHistory& store) {
    store.path = folder / "market-searches.json";
    for (int n = 0; n < 100; ++n) add_saved(store, {std::nullopt, market_search(n)}, {});
  });
  RecordingEventSender events;
  FakeShell shell;
  testing::FakeCredentials credentials;
  auto client = build_http_client(kAccountHttpSeconds);
  AccountService service(AccountHost{events, shell, credentials, system_account_clock(), {}}, shared,
                         std::move(*client));
  for (auto _ : state) {
    auto prints = local_prints(service);
    if (prints.size() != 4) state.SkipWithError("a kind gave no body");
    benchmark::DoNotOptimize(prints);
  }
}
BENCHMARK(BM_LocalPrintsOfAllKinds)->Unit(benchmark::kMicrosecond);

// A store of 100 saved checks, and the account's body of 100 more: half
// held here too, half new.
struct PullScene {
  PriceHistory here;
  std::string body;
};

PullScene pull_scene() {
  const std::vector<CheckFields> checks = real_checks(200);
  PullScene scene;
  for (int n = 0; n < 100; ++n) {
    add_saved(scene.here, {std::nullopt, checks[static_cast<std::size_t>(n)]}, {});
  }
  std::vector<KeptCheck> pulled;
  for (int n = 50; n < 150; ++n) pulled.push_back({std::nullopt, checks[static_cast<std::size_t>(n)]});
  scene.body = account::write_checks_body(pulled);
  return scene;
}

// Reads the pulled body and hands it, with a fresh copy of the saved
// checks, to `apply` (the merge or the replace), then writes the result.
template <class Apply>
void pull_into_saved(benchmark::State& state, Apply apply) {
  const auto [here, body] = pull_scene();
  for (auto _ : state) {
    state.PauseTiming();
    PriceHistory store = here;
    state.ResumeTiming();
    auto list = account::read_checks_body(body);
    if (!list) state.SkipWithError("the body did not read");
    apply(store, std::move(*list));
    benchmark::DoNotOptimize(account::checks_body(store));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

void BM_PullHundredChecksIntoHundred(benchmark::State& state) {
  // 100 saved and 50 new: more than 100 together, so nothing is added, but
  // every pulled entry is compared with every saved one.
  pull_into_saved(state, [](PriceHistory& store, auto&& list) {
    benchmark::DoNotOptimize(account::merge_pulled_checks(store, std::move(list)));
  });
}
BENCHMARK(BM_PullHundredChecksIntoHundred)->Unit(benchmark::kMicrosecond);

void BM_ReplaceHundredChecks(benchmark::State& state) {
  pull_into_saved(
      state, [](PriceHistory& store, auto&& list) { account::replace_with_pulled_checks(store, std::move(list)); });
}
BENCHMARK(BM_ReplaceHundredChecks)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
