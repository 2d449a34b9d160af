/*
 * Builds the body this PC has for a kind, sends it to the account and notes what both sides now
 * hold. The sync cycle calls push_items first; its body then goes to push_changes or serves as the
 * starting point of a pull. Both ways note an agreed version through record_synced, which updates
 * the current record and saves the account file. Each store is read inside its guard.
 */
#include "account/sync_push.h"

#include <limits>
#include <utility>
#include <vector>

#include "account/account_store.h"
#include "account/body_print.h"
#include "account/sync_answers.h"
#include "account/sync_plan.h"
#include "account/synced_bodies.h"
#include "account/synced_searches.h"
#include "market/market_past.h"
#include "trade/price_past.h"

namespace brindlet {

using account::SyncKind;

// Goes through record() and not `current`, since a record can be in use while none is current. No
// record gives no keys.
std::optional<account::OwnKeys> copy_own_keys(AccountService& service) {
  const account::Saved* record = service.record();
  return record ? record->own_keys : std::nullopt;
}

std::optional<std::string> push_items(AccountService& service, SyncKind kind) {
  switch (kind) {
    case SyncKind::settings:
    case SyncKind::triggers: {
      const std::optional<account::OwnKeys> own_keys = copy_own_keys(service);
      return service.shared.settings.app_settings.with(
          [&](const AppConfig& config) { return account::push_item(kind, config, own_keys); });
    }
    case SyncKind::searches: {
      // The list is copied under the guard and turned into text after it is let go, so the store
      // isn't held for the writing.
      auto list = service.shared.trade.price_history.with(
          [](const PriceHistory& store) -> std::optional<std::vector<KeptCheck>> {
            // A store without a path gives no body, and the cycle skips the kind. An empty list
            // with a path does give a body, so a cleared list can still be synced.
            if (!store.path) return std::nullopt;
            return kept_of(store.saved);
          });
      if (!list) return std::nullopt;
      return account::write_checks_body(*list);
    }
    case SyncKind::market: {
      auto list = service.shared.market.market_history.with(
          [](const MarketHistory& store) -> std::optional<std::vector<KeptMarket>> {
            if (!store.path) return std::nullopt;
            return kept_of(store.saved);
          });
      if (!list) return std::nullopt;
      return account::write_market_body(*list);
    }
  }
  return std::nullopt;
}

namespace {

// Whether the kind's store still fails to hold on disk what it holds in
// memory. A store whose last write failed is written once more first: a
// pull that finds nothing new would otherwise leave the mark set for good.
bool store_unsaved(AccountService& service, SyncKind kind) {
  auto retried = [](auto& store) {
    if (store.unsaved) save_search_store(store);
    return store.unsaved;
  };
  switch (kind) {
    case SyncKind::searches:
      return service.shared.trade.price_history.with(retried);
    case SyncKind::market:
      return service.shared.market.market_history.with(retried);
    case SyncKind::settings:
    case SyncKind::triggers:
      break;
  }
  return false;
}

}  // namespace

void record_synced(AccountService& service, SyncKind kind, std::uint64_t version, const std::string& print) {
  if (!service.current) return;
  // Recording now would let the account file name a version that the store's file lacks; after a
  // restart the older list on disk would look like a change made here.
  if (store_unsaved(service, kind)) return;
  account::Saved& record = *service.current;
  auto local = record.here.find(kind);
  // The time of change survives only when the print is the same: with P1 noted at 1000, recording
  // P1 keeps 1000, while recording P2 takes the present time.
  const std::uint64_t changed = local != record.here.end() && local->second.print == print
                                    ? local->second.changed
                                    : service.host.clock.system_seconds();
  record.here[kind] = account::Local{print, changed};
  record.known[kind] = account::Known{version, print};
  save_account_file(record, service.file_path);
}

// `base` is the account version this body builds on. Without a noted local change, the present
// time is sent as the time of change.
SyncResult push_changes(AccountService& service, SyncKind kind, const std::string& body, std::uint64_t base) {
  std::uint64_t changed = service.host.clock.system_seconds();
  if (service.current) {
    if (auto local = service.current->here.find(kind); local != service.current->here.end()) {
      changed = local->second.changed;
    }
  }
  const std::uint64_t seconds = account::on_service_clock(changed, service.clock_offset);
  // Milliseconds, held at the largest value like the seconds.
  constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  // 1700000000 seconds become 1700000000000. Checking against most / 1000 before multiplying keeps
  // a huge value from wrapping round to a small, old-looking time.
  const std::uint64_t changed_ms = seconds > most / 1000 ? most : seconds * 1000;

  auto answer =
      call_backend(service, CallKind::mutation, "sync:push", account::push_arguments(kind, body, base, changed_ms));
  if (auto* error = std::get_if<CallError>(&answer)) return *error;
  auto pushed = account::read_pushed(std::get<Json>(answer));
  if (!pushed) return CallError{CallError::Kind::failed, {}};
  if (pushed->saved) record_synced(service, kind, pushed->version, account::body_print(body));
  // A push that was answered but not saved records nothing and returns true, so another cycle asks
  // for the account's status afresh.
  return !pushed->saved;
}

}  // namespace brindlet
