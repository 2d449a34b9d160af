#include "builds/build_switch.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/mutex.h"
#include "builds/build_names.h"
#include "builds/builds_change.h"
#include "builds/builds_file.h"
#include "builds/setup_eq.h"
#include "market/market_past.h"
#include "settings/settings_commands.h"
#include "trade/builds_seam.h"
#include "trade/price_past.h"
#include "trade/trade_views.h"
#include "trade/trade_worker.h"

namespace brindlet {

namespace {

// A build brings at most this many saved searches of each kind into place,
// as many as the player can keep by hand (kMostSaved).
constexpr std::size_t kMostPlaced = kMostSaved;

// What is in place now: the rules in their order, and the saved searches of
// each history that has a file (a history that could not be loaded holds
// nothing known to keep).
Setup current_setup(Shared& shared) {
  Setup current;
  current.rules = shared.settings.app_settings.with([](const AppConfig& config) { return config.rules; });
  current.checks =
      shared.trade.price_history.with([](const PriceHistory& store) -> std::optional<std::vector<KeptCheck>> {
        if (!store.path) return std::nullopt;
        return kept_of(store.saved);
      });
  current.market =
      shared.market.market_history.with([](const MarketHistory& store) -> std::optional<std::vector<KeptMarket>> {
        if (!store.path) return std::nullopt;
        return kept_of(store.saved);
      });
  return current;
}

// The settings with the incoming rules in place, replacing the live ones as
// a page save does; the revision is raised so that a page holding the old
// settings saves them no more.
Result<void> put_rules_in_place(Shared& shared, ShellServices& shell, std::vector<RuleConfig> rules) {
  LockGuard write(shared.settings.settings_write_lock);
  const AppConfig old = shared.settings.app_settings.copy();
  AppConfig next = old;
  next.rules = std::move(rules);
  auto placed = replace_settings(shared, shell, old, std::move(next));
  if (placed) raise_settings_revision(shared);
  return placed;
}

// Puts the incoming saved checks in place of the saved ones: the first 100,
// each search once. The caller holds build_switch_lock.
void put_checks_in_place(Shared& shared, std::vector<KeptCheck> checks) {
  if (checks.size() > kMostPlaced) checks.resize(kMostPlaced);
  shared.trade.price_history.with([&](PriceHistory& store) {
    store.saved.clear();
    for (KeptCheck& kept : checks) {
      const bool twice = std::any_of(store.saved.begin(), store.saved.end(), [&](const PriceEntry& saved) {
        return item_eq(saved.kept.item, kept.kept.item) && search_eq(saved.kept.search, kept.kept.search);
      });
      if (!twice) add_saved(store, std::move(kept), std::nullopt);
    }
    save_search_store(store);
  });
}

// The same for the saved market searches.
void put_market_in_place(Shared& shared, std::vector<KeptMarket> market) {
  if (market.size() > kMostPlaced) market.resize(kMostPlaced);
  shared.market.market_history.with([&](MarketHistory& store) {
    store.saved.clear();
    for (KeptMarket& kept : market) {
      const bool twice = std::any_of(store.saved.begin(), store.saved.end(),
                                     [&](const MarketEntry& saved) { return same_search(kept.kept, saved); });
      if (!twice) add_saved(store, std::move(kept), std::nullopt);
    }
    save_search_store(store);
  });
}

// The switch of the builds store: the outgoing build keeps `current`, the
// target becomes active and builds.json is written; then the target's setup
// goes into the settings, and when it cannot, builds.json is put back.
// Answers the setup that was put in place, none when the target was active.
Result<std::optional<Setup>> switch_store(Shared& shared, ShellServices& shell, std::uint64_t id,
                                          const Setup& current) {
  return shared.builds.builds_store.with([&](BuildsStore& store) -> Result<std::optional<Setup>> {
    if (!store.file) return fail(std::string(kBuildsUnreadableText));
    Builds before = store.document;
    Builds work = store.document;
    Build* target = find_build(work, id);
    if (!target) return fail(std::string(kBuildGoneText));

    std::optional<Setup> incoming;
    if (work.active != id) {
      incoming = target->setup;
      Build* outgoing = work.active ? find_build(work, *work.active) : nullptr;
      if (outgoing) {
        outgoing->setup = current;
      } else if (incoming && !setup_eq(*incoming, current)) {
        // Nothing keeps what is in place, and it is about to be replaced.
        // Appended under a name no build has: it never replaces a build.
        Build kept = new_build(setup_build_name(work));
        kept.id = ++work.last;
        kept.setup = current;
        work.all.push_back(std::move(kept));
      }
      work.active = id;
    }

    if (save_builds(*store.file, work)) return fail(std::string(kBuildsNotSavedText));
    store.document = std::move(work);
    store.rewrite_owed = false;
    if (!incoming) return std::optional<Setup>{};

    auto placed = put_rules_in_place(shared, shell, incoming->rules);
    if (placed) return incoming;
    // The settings are as they were: so must the builds be. When builds.json
    // cannot be put back, memory still follows the settings, and the next
    // change of the builds writes the whole file.
    const bool undone = !save_builds(*store.file, before);
    store.document = std::move(before);
    if (!undone) {
      store.rewrite_owed = true;
      return fail(std::string(kBuildsNotSavedText));
    }
    return std::move(placed).take_error();
  });
}

}  // namespace

Result<void> apply_build(Shared& shared, ShellServices& shell, EventSender& events, std::uint64_t id) {
  std::optional<Setup> placed;
  {
    // Held until the histories are in place too: the next switch keeps what
    // is in place with this one's target.
    LockGuard switching(shared.settings.build_switch_lock);
    const Setup current = current_setup(shared);
    auto switched = switch_store(shared, shell, id, current);
    if (!switched) return std::move(switched).take_error();
    placed = std::move(*switched);
    if (placed && placed->checks) put_checks_in_place(shared, *placed->checks);
    if (placed && placed->market) put_market_in_place(shared, *placed->market);
  }

  if (placed) emit_config(events);
  if (placed && placed->checks) {
    (void)emit(events, "past");
    show_price(trade_reach(shared), events);
  }
  if (placed && placed->market) (void)emit(events, "market-past");
  (void)emit(events, "builds");
  show_price(trade_reach(shared), events);
  return {};
}

CommandAnswer builds_switch_command(CommandHost& host, const CommandCall& call) {
  auto id = command_arg<std::uint64_t>(call, "id");
  if (!id) return CommandAnswer::error(id.error());
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  auto done = apply_build(**shared, host.shell(), host.events(), *id);
  return done ? CommandAnswer::null() : CommandAnswer::error(done.error());
}

std::span<const CommandEntry> build_switch_commands() {
  static constexpr std::array kEntries{
      CommandEntry{{"builds_switch", CommandKind::async}, builds_switch_command},
  };
  return kEntries;
}

}  // namespace brindlet
