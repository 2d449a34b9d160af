/*
 * Answers the price window's calls on its stored searches by working on two guarded states, the
 * price history store and the window's list of checks. The two locks are taken one after the other
 * and never nested, so whatever passes between them is copied out first. Arguments are read before
 * the shared state, and a bad one ends the call with nothing changed. A search that has to run
 * leaves as a job for `price_requests`, after both locks are let go and the view is redrawn.
 */
#include "trade/past_commands.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "trade/check_list.h"
#include "trade/price_commands.h"
#include "trade/price_past.h"
#include "trade/search.h"
#include "trade/trade_views.h"
#include "trade/trade_worker.h"

namespace brindlet {

namespace {

// After a change of the store, its lock let go.
void show_past(CommandHost& host, Shared& shared) {
  (void)emit(host.events(), "past");
  show_price(trade_reach(shared), host.events());
}

}  // namespace

CommandAnswer price_past_command(CommandHost& host, const CommandCall& call) {
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  // The text is built under the store's lock and handed out as a string, so the answer needs
  // nothing from the store afterwards.
  std::string view = (*shared)->trade.price_history.with([](const price::PriceHistory& store) {
    return price::past_text(store);
  });
  return CommandAnswer::json(std::move(view));
}

// Opens a stored search as a new check in two steps: copy the entry's fields out of the store,
// then add a check for its item and give it the stored search. An entry that is no longer listed
// leaves `kept` empty; the view is still redrawn and the answer is null.
CommandAnswer price_recall_command(CommandHost& host, const CommandCall& call) {
  auto entry = command_arg<std::uint64_t>(call, "entry");
  if (!entry) return CommandAnswer::error(entry.error());
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  // A copy, because `found` points into the store and must not be used once its lock is let go.
  std::optional<price::CheckFields> kept =
      (*shared)->trade.price_history.with([&](const price::PriceHistory& store) -> std::optional<price::CheckFields> {
        const price::PriceEntry* found = price::find_listed(store, *entry);
        if (!found) return std::nullopt;
        return found->kept;
      });
  std::optional<price::TradeJob> job;
  if (kept) {
    job = (*shared)->trade.price_window.with([&](price::PriceWindow& w) -> std::optional<price::TradeJob> {
      // A hidden window takes no recalled check, and no job is sent.
      if (w.shown == price::PriceShown::hidden) return std::nullopt;
      std::optional<price::TradeJob> named = price::add_check(w, kept->item);
      // The job names its check by id and serial, which is how the new check is found again to
      // receive the stored search. Without a job there is no check to look up.
      price::Check* check = named ? w.find(named->id, named->serial) : nullptr;
      if (!check) return std::nullopt;
      check->search = std::move(kept->search);
      return named;
    });
  }
  show_price(trade_reach(**shared), host.events());
  if (job) (*shared)->trade.price_requests.send(std::move(*job));
  return CommandAnswer::null();
}

CommandAnswer price_rename_command(CommandHost& host, const CommandCall& call) {
  auto entry = command_arg<std::uint64_t>(call, "entry");
  if (!entry) return CommandAnswer::error(entry.error());
  auto name = command_arg<std::string>(call, "name");
  if (!name) return CommandAnswer::error(name.error());
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  (*shared)->trade.price_history.with([&](price::PriceHistory& store) {
    price::rename_saved(store, *entry, *name);
    // Written under the same lock as the rename, so no other change of the store can fall between
    // the two.
    price::save_search_store(store);
  });
  show_past(host, **shared);
  return CommandAnswer::null();
}

CommandAnswer price_keep_command(CommandHost& host, const CommandCall& call) {
  auto entry = command_arg<std::uint64_t>(call, "entry");
  if (!entry) return CommandAnswer::error(entry.error());
  auto on = command_arg<bool>(call, "on");
  if (!on) return CommandAnswer::error(on.error());
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  (*shared)->trade.price_history.with([&](price::PriceHistory& store) {
    // An id that is no longer listed changes no search, but the write and the events follow all
    // the same.
    if (const price::PriceEntry* found = price::find_listed(store, *entry)) {
      // Copies: the change may move or drop the entry itself.
      price::CheckFields kept = found->kept;
      price::keep_search(store, price::CheckFields{kept.item, kept.search}, *on);
    }
    price::save_search_store(store);
  });
  show_past(host, **shared);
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

  // What leaves the window's lock: a copy of the check's item and, when the search has to run, its
  // job.
  struct Taken {
    price::Item item;
    std::optional<price::TradeJob> job;
  };
  std::optional<Taken> taken = (*shared)->trade.price_window.with([&](price::PriceWindow& w) -> std::optional<Taken> {
    for (price::Check& c : w.checks) {
      if (c.id != *id) continue;
      if (!c.item) return std::nullopt;
      Taken out{*c.item, std::nullopt};
      // A search that differs only in its listing status is the one the
      // check already has.
      if (*on && (!c.search || !price::same_price_search(*c.search, *search))) {
        // Only keeping can start a search, and only when the check has none yet or has another
        // one. Un-keeping leaves the check as it is.
        out.job = price::search_again(w, c, *search);
      }
      return out;
    }
    return std::nullopt;
  });
  // The check is gone or holds no item to keep the search under, so neither the store nor the page
  // is touched.
  if (!taken) return CommandAnswer::null();
  (*shared)->trade.price_history.with([&](price::PriceHistory& store) {
    // The search kept is the one from the call, not the one the check held before.
    price::keep_search(store, price::CheckFields{taken->item, *search}, *on);
    price::save_search_store(store);
  });
  show_past(host, **shared);
  if (taken->job) (*shared)->trade.price_requests.send(std::move(*taken->job));
  return CommandAnswer::null();
}

std::span<const CommandEntry> price_past_commands() {
  // Static, because the returned span points into the array after the call has ended.
  static constexpr std::array kEntries{
      CommandEntry{{"price_past", CommandKind::async}, price_past_command},
      CommandEntry{{"price_recall", CommandKind::async}, price_recall_command},
      CommandEntry{{"price_rename", CommandKind::async}, price_rename_command},
      CommandEntry{{"price_keep", CommandKind::async}, price_keep_command},
      CommandEntry{{"price_save", CommandKind::async}, price_save_command},
  };
  return kEntries;
}

}  // namespace brindlet
