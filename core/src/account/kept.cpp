/*
 * Moves saved searches between three forms: the JSON list, the Kept list and the entries of a
 * store. The work is done by templates over the kept part, and the public functions only pick the
 * type for price checks or market searches. Both JSON directions go through price::EntryKeys, so
 * the members of a search are defined in one place. Adding to a store also decides which earlier
 * answers the new entry starts with.
 */
#include "account/kept.h"

#include <algorithm>
#include <utility>

#include "base/json_record.h"

namespace brindlet::account {

namespace {

// Stops at the first element that does not read and returns its error, so a caller never gets part
// of a list.
template <class What>
Result<std::vector<Kept<What>>> read_list(const Json& list) {
  if (!list.is_array()) return json_detail::invalid_type(list, "a list of saved searches");
  std::vector<Kept<What>> out;
  out.reserve(list.size());
  for (const Json& element : list) {
    // Counts from 1. Each earlier element was appended, so with two read the next is "saved search
    // 3: ".
    const std::string at = "saved search " + std::to_string(out.size() + 1) + ": ";
    if (!element.is_object()) {
      Error error = json_detail::invalid_type(element, "a saved search object");
      error.text = at + error.text;
      return error;
    }
    Kept<What> kept;
    if (auto it = element.find("name"); it != element.end()) {
      auto name = read_as<std::optional<std::string>>(*it);
      if (!name) {
        Error error = std::move(name).take_error();
        error.text = at + "name: " + error.text;
        return error;
      }
      kept.name = std::move(*name);
    }
    // Gets the whole element, "name" included, because the kept part's members lie beside the name
    // and not in an object of their own.
    auto what = price::EntryKeys<What>::read(element);
    if (!what) {
      Error error = std::move(what).take_error();
      error.text = at + error.text;
      return error;
    }
    kept.kept = std::move(*what);
    out.push_back(std::move(kept));
  }
  return out;
}

// The name and the kept part share one object, so EntryKeys adds its members between the begin and
// end written here.
template <class What>
void write_list(JsonWriter& w, const std::vector<Kept<What>>& list) {
  w.begin_array();
  for (const Kept<What>& kept : list) {
    w.begin_object();
    w.key("name");
    write_as(w, kept.name);
    price::EntryKeys<What>::write(w, kept.kept);
    w.end_object();
  }
  w.end_array();
}

// Leaves out the id and the answers; add_saved gives an entry new ones on the way back.
template <class What>
std::vector<Kept<What>> kept_of(const std::vector<price::Entry<What>>& saved) {
  std::vector<Kept<What>> out;
  out.reserve(saved.size());
  for (const price::Entry<What>& entry : saved) out.push_back(Kept<What>{entry.name, entry.kept});
  return out;
}

// The new entry at the end of `saved`; `same`(kept part, recent entry) tells
// a recent entry holding the search when the caller gave no earlier entry.
template <class What, class Same>
void add_saved(price::SearchStore<What>& store, Kept<What> kept, std::optional<price::Entry<What>> earlier,
               std::optional<std::string> name, const Same& same) {
  // The name to store comes in as `name`; the one inside `kept` is not used here.
  price::Entry<What> entry;
  // A given earlier entry wins outright: the recent list is not searched, even if that entry holds
  // no answers.
  if (!earlier) {
    auto recent = std::find_if(store.recent.begin(), store.recent.end(),
                               [&](const price::Entry<What>& e) { return same(kept.kept, e); });
    if (recent != store.recent.end()) {
      // Copied, because the recent entry keeps its answers; those of `earlier` are moved, since it
      // is this function's own.
      entry.last = recent->last;
      entry.before = recent->before;
    }
  } else {
    entry.last = std::move(earlier->last);
    entry.before = std::move(earlier->before);
  }
  entry.name = std::move(name);
  // Moved only now, as the search through the recent entries above still compares against it.
  entry.kept = std::move(kept.kept);
  entry.id = store.next_id();
  store.saved.push_back(std::move(entry));
}

}  // namespace

Result<std::vector<KeptCheck>> read_saved_checks(const Json& list) { return read_list<price::CheckFields>(list); }

Result<std::vector<KeptMarket>> read_saved_market(const Json& list) { return read_list<price::MarketSearch>(list); }

void write_saved_checks(JsonWriter& w, const std::vector<KeptCheck>& list) { write_list(w, list); }

void write_saved_market(JsonWriter& w, const std::vector<KeptMarket>& list) { write_list(w, list); }

std::vector<KeptCheck> kept_checks(const std::vector<price::PriceEntry>& saved) { return kept_of(saved); }

std::vector<KeptMarket> kept_market(const std::vector<price::MarketEntry>& saved) { return kept_of(saved); }

void add_saved_check(price::PriceHistory& store, KeptCheck kept, std::optional<price::PriceEntry> earlier) {
  // Worked out before `kept` is moved into the call below, since it reads both the name and the
  // item.
  std::optional<std::string> name =
      kept.name ? price::saved_name(*kept.name, kept.kept.item.name) : std::nullopt;
  auto same = [](const price::CheckFields& fields, const price::PriceEntry& recent) {
    return price::item_eq(recent.kept.item, fields.item) && price::same_price_search(recent.kept.search, fields.search);
  };
  add_saved(store, std::move(kept), std::move(earlier), std::move(name), same);
}

// Same path as a check, but the name is measured against the search text, and price::same_search
// decides what counts as the same search.
void add_saved_market(price::MarketHistory& store, KeptMarket kept, std::optional<price::MarketEntry> earlier) {
  std::optional<std::string> name = kept.name ? price::saved_name(*kept.name, kept.kept.text) : std::nullopt;
  auto same = [](const price::MarketSearch& search, const price::MarketEntry& recent) {
    return price::same_search(search, recent);
  };
  add_saved(store, std::move(kept), std::move(earlier), std::move(name), same);
}

}  // namespace brindlet::account
