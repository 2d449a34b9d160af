// The sync looks at the settings and alert-rule bodies and their prints on
// every cycle: making both from a settings record, and reading one back.
#include <benchmark/benchmark.h>

#include <string>

#include "account/body_print.h"
#include "account/synced_bodies.h"
#include "bench_configs.h"
#include "settings/settings.h"

namespace {

using namespace brindlet;

// A settings record with `rules` alert rules, one of them hidden on the overlay.
AppConfig config_with_hidden_rule(int rules) {
  AppConfig config = config_with_rules(rules);
  config.overlay.hidden = {"life-flask-0"};
  return config;
}

void BM_LocalPrints(benchmark::State& state) {
  const AppConfig config = config_with_hidden_rule(static_cast<int>(state.range(0)));
  const account::OwnKeys own{std::nullopt, account::OwnKey{"F3", "Ctrl+D"}, std::nullopt};
  for (auto _ : state) {
    for (auto kind : {account::SyncKind::settings, account::SyncKind::triggers}) {
      auto body = account::push_item(kind, config, own);
      benchmark::DoNotOptimize(account::body_print(*body));
    }
  }
}
BENCHMARK(BM_LocalPrints)->Arg(3)->Arg(40);

void BM_ReadTriggersBody(benchmark::State& state) {
  const std::string body =
      *account::push_item(account::SyncKind::triggers, config_with_hidden_rule(static_cast<int>(state.range(0))), {});
  for (auto _ : state) {
    auto read = account::read_triggers_body(body);
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_ReadTriggersBody)->Arg(3)->Arg(40);

void BM_ReadSettingsBody(benchmark::State& state) {
  const std::string body = *account::push_item(account::SyncKind::settings, default_config(), {});
  for (auto _ : state) {
    auto read = account::read_settings_body(body);
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_ReadSettingsBody);

}  // namespace
