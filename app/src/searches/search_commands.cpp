/*
 * Serves the saved searches of two places with one set of command templates, each filled in by a
 * place type that says what an entry keeps, where its store lives and who hears of a change.
 * Arguments are read before the shared state is fetched, so a bad one ends the command with no
 * store touched. Changes go through one helper that edits and saves under the store's lock and
 * notifies after it. Two price commands also work on open checks: they take the window's lock and
 * the store's one after the other, not nested, and send any trade job last.
 */
#include "searches/search_commands.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "market/market_past.h"
#include "trade/check_list.h"
#include "trade/price_commands.h"
#include "trade/price_past.h"
#include "trade/trade_views.h"
#include "trade/trade_worker.h"

namespace brindlet {

namespace {

// A place of saved searches as the commands below reach it:
//   using Kept = ...;                                    // what its entries keep
//   static Guarded<SearchStore<Kept>>& store(Shared&);
//   static void changed(CommandHost&, Shared&);          // the store's lock let go

struct PricePlace {
  using Kept = CheckFields;
  static Guarded<PriceHistory>& store(Shared& shared) { return shared.trade.price_history; }
  static void changed(CommandHost& host, Shared& shared) {
    (void)emit(host.events(), "past");
    show_price(trade_reach(shared), host.events());
  }
};

struct MarketPlace {
  using Kept = MarketSearch;
  static Guarded<MarketHistory>& store(Shared& shared) { return shared.market.market_history; }
  static void changed(CommandHost& host, Shared&) { (void)emit(host.events(), "market-past"); }
};

// Runs a change of the place's store and writes its file, then tells the
// place's window with the lock let go.
template <class Place, class Change>
CommandAnswer change_store(CommandHost& host, Shared& shared, const Change& change) {
  // The change and the save share one hold of the lock, so no other change can come between them
  // and the file is written from the store just as this change left it. The save and the notice
  // follow even when the change found nothing to do.
  Place::store(shared).with([&](SearchStore<typename Place::Kept>& store) {
    change(store);
    save_search_store(store);
  });
  Place::changed(host, shared);
  return CommandAnswer::null();
}

// The text is built under the lock and only the finished string leaves it, so no reference into
// the store outlives the hold.
template <class Place>
CommandAnswer past_command(CommandHost& host, const CommandCall& call) {
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  std::string view =
      Place::store(**shared).with([](const SearchStore<typename Place::Kept>& store) { return past_text(store); });
  return CommandAnswer::json(std::move(view));
}

template <class Place>
CommandAnswer rename_command(CommandHost& host, const CommandCall& call) {
  auto entry = command_arg<std::uint64_t>(call, "entry");
  if (!entry) return CommandAnswer::error(entry.error());
  auto name = command_arg<std::string>(call, "name");
  if (!name) return CommandAnswer::error(name.error());
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  // The lambda can capture the arguments by reference because change_store runs it before it
  // returns.
  return change_store<Place>(host, **shared,
                             [&](SearchStore<typename Place::Kept>& store) { rename_saved(store, *entry, *name); });
}

// Keeps or un-keeps the search of a listed entry, saved or recent.
template <class Place>
CommandAnswer keep_listed_command(CommandHost& host, const CommandCall& call) {
  auto entry = command_arg<std::uint64_t>(call, "entry");
  if (!entry) return CommandAnswer::error(entry.error());
  auto on = command_arg<bool>(call, "on");
  if (!on) return CommandAnswer::error(on.error());
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  return change_store<Place>(host, **shared, [&](SearchStore<typename Place::Kept>& store) {
    // An id that is no longer listed, such as one from a list the page drew earlier, leaves the
    // entries as they are and still answers null.
    if (const auto* found = find_listed(store, *entry)) {
      // A copy: the change may move or drop the entry itself.
      typename Place::Kept kept = found->kept;
      keep_search(store, kept, *on);
    }
  });
}

// Keeps or un-keeps the search given as the argument `search`.
template <class Place>
CommandAnswer keep_given_command(CommandHost& host, const CommandCall& call) {
  // The search comes whole from the page, so unlike in keep_listed_command it need not be in the
  // store already.
  auto search = command_arg<typename Place::Kept>(call, "search");
  if (!search) return CommandAnswer::error(search.error());
  auto on = command_arg<bool>(call, "on");
  if (!on) return CommandAnswer::error(on.error());
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  return change_store<Place>(host, **shared,
                             [&](SearchStore<typename Place::Kept>& store) { keep_search(store, *search, *on); });
}

// The price window's own two: a check's search is kept from the card, and
// a listed entry opens as a check.

CommandAnswer price_recall_command(CommandHost& host, const CommandCall& call) {
  auto entry = command_arg<std::uint64_t>(call, "entry");
  if (!entry) return CommandAnswer::error(entry.error());
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  // The entry's fields are copied out, so the store's lock is free again before the window's is
  // taken and a later change of the store cannot pull the entry away.
  std::optional<CheckFields> kept =
      (*shared)->trade.price_history.with([&](const PriceHistory& store) -> std::optional<CheckFields> {
        const PriceEntry* found = find_listed(store, *entry);
        if (!found) return std::nullopt;
        return found->kept;
      });
  std::optional<TradeJob> job;
  if (kept) {
    job = (*shared)->trade.price_window.with([&](PriceWindow& w) -> std::optional<TradeJob> {
      // A hidden window gets no new check, and so no job is sent.
      if (w.shown == PriceShown::hidden) return std::nullopt;
      std::optional<TradeJob> named = add_check(w, kept->item);
      // The job's id and serial together pick out the check it was made for. If that check is not
      // there, the job is dropped.
      Check* check = named ? w.find(named->id, named->serial) : nullptr;
      if (!check) return std::nullopt;
      // The kept search goes into the check under the same hold that added it, and thus before the
      // job is sent to the queue.
      check->search = std::move(kept->search);
      return named;
    });
  }
  // The view is shown even when no check was opened, and before the job goes out.
  show_price(trade_reach(**shared), host.events());
  if (job) (*shared)->trade.price_requests.send(std::move(*job));
  return CommandAnswer::null();
}

CommandAnswer price_save_command(CommandHost& host, const CommandCall& call) {
  auto id = command_arg<std::uint64_t>(call, "id");
  if (!id) return CommandAnswer::error(id.error());
  auto search = search_argument(call);
  if (!search) return CommandAnswer::error(search.error());
  auto on = command_arg<bool>(call, "on");
  if (!on) return CommandAnswer::error(on.error());
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());

  // What leaves the window's lock: a copy of the item for the store, and a job if the check has to
  // be searched again.
  struct Taken {
    Item item;
    std::optional<TradeJob> job;
  };
  std::optional<Taken> taken = (*shared)->trade.price_window.with([&](PriceWindow& w) -> std::optional<Taken> {
    for (Check& c : w.checks) {
      if (c.id != *id) continue;
      // A check without an item has nothing to keep the search under, so the command answers null
      // and leaves the store alone.
      if (!c.item) return std::nullopt;
      Taken out{*c.item, std::nullopt};
      // A search that differs only in its listing status is the one the
      // check already has.
      if (*on && (!c.search || !same_price_search(*c.search, *search))) {
        out.job = search_again(w, c, *search);
      }
      return out;
    }
    return std::nullopt;
  });
  // Reached with nothing when no open check has the id, for instance because it was closed in the
  // meantime, or when that check has no item.
  if (!taken) return CommandAnswer::null();
  // The entry joins the check's item with the search from the page, not with the one the check
  // holds. The answer of change_store is dropped, as it is null in every case.
  change_store<PricePlace>(host, **shared, [&](PriceHistory& store) {
    keep_search(store, CheckFields{taken->item, *search}, *on);
  });
  // Sent only after the store is saved and the price window told, with neither lock held.
  if (taken->job) (*shared)->trade.price_requests.send(std::move(*taken->job));
  return CommandAnswer::null();
}

}  // namespace

// The two places differ in how a search is kept: the Market tab sends the whole search, while the
// price window names a listed entry or an open check.
std::span<const CommandEntry> search_commands() {
  static constexpr std::array kEntries{
      CommandEntry{{"price_past", CommandKind::async}, past_command<PricePlace>},
      CommandEntry{{"price_recall", CommandKind::async}, price_recall_command},
      CommandEntry{{"price_rename", CommandKind::async}, rename_command<PricePlace>},
      CommandEntry{{"price_keep", CommandKind::async}, keep_listed_command<PricePlace>},
      CommandEntry{{"price_save", CommandKind::async}, price_save_command},
      CommandEntry{{"market_past", CommandKind::async}, past_command<MarketPlace>},
      CommandEntry{{"market_save", CommandKind::async}, keep_given_command<MarketPlace>},
      CommandEntry{{"market_rename", CommandKind::async}, rename_command<MarketPlace>},
  };
  return kEntries;
}

}  // namespace brindlet
