/*
 * Fetches one kind's body from the account and settles it against the body this PC had when the
 * cycle began. Settings and triggers are parsed and queued in `arrived`, and the cycle records
 * them after the main thread has applied them. The two search lists go through merge_into and then
 * end_merge, which records the version and may push the joined list back. In the result, true asks
 * for another cycle, false means the kind is settled or queued, and a CallError ends it.
 */
#include "account/sync_pull.h"

#include <optional>
#include <utility>

#include "account/body_print.h"
#include "account/sync_answers.h"
#include "account/synced_bodies.h"
#include "account/synced_searches.h"
#include "trade/trade_views.h"
#include "trade/trade_worker.h"

namespace brindlet {

using account::SyncKind;

namespace {

CallError message(std::string_view text) { return CallError{CallError::Kind::message, std::string(text)}; }

// What a pulled list did to a store.
struct StoreMerge {
  std::string body;           // the store's body afterwards
  bool changed_here = false;  // the saved list was not `before`: nothing done
  // The merge turned the pulled list down; end_merge then tells the player and records no version.
  bool too_many = false;
};

// Serves both search stores, with the kind's own functions passed in. The comparison with
// `before`, the change and the write share one hold of the guard, so no change by the player can
// fall between them and be lost.
template <class What, class Body, class Merge, class Replace, class Write>
StoreMerge merge_into(Guarded<SearchStore<What>>& guarded, const std::string& before, bool merge,
                      std::vector<Kept<What>> pulled, const Body& body_of, const Merge& merge_list,
                      const Replace& replace_list, const Write& write) {
  return guarded.with([&](SearchStore<What>& store) {
    StoreMerge out;
    if (body_of(store) != before) {
      out.changed_here = true;
    } else if (merge) {
      out.too_many = !merge_list(store, std::move(pulled));
    } else {
      replace_list(store, std::move(pulled));
    }
    out.body = body_of(store);
    // Written even when nothing changed, as every change of the lists is.
    if (store.path) store.unsaved = write(store, *store.path).has_value();
    return out;
  });
}

SyncResult end_merge(AccountService& service, SyncKind kind, const StoreMerge& done, const account::Pulled& pulled,
                     bool merge) {
  if (done.changed_here) return true;
  if (done.too_many) return message(account::kTooManySavedText);
  record_synced(service, kind, pulled.version, account::body_print(done.body));
  // If the account holds A and B at version 7 and this PC holds B and C, the joined A, B and C
  // differ from what was pulled and are pushed with base 7. After a plain replacement nothing is
  // pushed.
  if (merge && done.body != pulled.body) return push_changes(service, kind, done.body, pulled.version);
  return false;
}

}  // namespace

SyncResult pull_changes(AccountService& service, SyncKind kind, const std::string& before, bool merge,
                        std::vector<account::Arrived>& arrived) {
  auto answer = call_backend(service, CallKind::query, "sync:pull", account::pull_arguments(kind));
  if (auto* error = std::get_if<CallError>(&answer)) return *error;
  const Json& value = std::get<Json>(answer);
  // There is no body to settle, so the cycle is asked to run again instead of failing.
  if (value.is_null()) return true;
  auto read = account::read_pulled(value);
  if (!read) return CallError{CallError::Kind::failed, {}};
  const account::Pulled pulled = std::move(*read);

  if (pulled.body == before) {
    record_synced(service, kind, pulled.version, account::body_print(pulled.body));
    return false;
  }

  switch (kind) {
    case SyncKind::settings: {
      auto settings = account::read_settings_body(pulled.body);
      if (!settings) return message(settings.error());
      // The own keys travel with the item as a copy, because the apply runs on the main thread and
      // isn't given the AccountService.
      arrived.push_back(account::Arrived{before, std::move(*settings), copy_own_keys(service), pulled.version, kind});
      return false;
    }
    case SyncKind::triggers: {
      auto triggers = account::read_triggers_body(pulled.body);
      if (!triggers) return message(triggers.error());
      arrived.push_back(account::Arrived{before, std::move(*triggers), copy_own_keys(service), pulled.version, kind});
      return false;
    }
    case SyncKind::searches: {
      auto list = account::read_checks_body(pulled.body);
      if (!list) return message(list.error());
      StoreMerge done = merge_into(
          service.shared.trade.price_history, before, merge, std::move(*list),
          [](const PriceHistory& s) { return account::checks_body(s); }, &account::merge_pulled_checks,
          &account::replace_with_pulled_checks, &write_search_store<CheckFields>);
      (void)emit(service.host.events, "past");
      show_price(trade_reach(service.shared), service.host.events);
      return end_merge(service, kind, done, pulled, merge);
    }
    case SyncKind::market: {
      auto list = account::read_market_body(pulled.body);
      if (!list) return message(list.error());
      StoreMerge done = merge_into(
          service.shared.market.market_history, before, merge, std::move(*list),
          [](const MarketHistory& s) { return account::market_body(s); }, &account::merge_pulled_market,
          &account::replace_with_pulled_market, &write_search_store<MarketSearch>);
      (void)emit(service.host.events, "market-past");
      // Comes after the window was told, so a push that fails doesn't keep the joined list from
      // showing.
      return end_merge(service, kind, done, pulled, merge);
    }
  }
  return false;
}

}  // namespace brindlet
