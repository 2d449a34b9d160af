/*
 * Keeps price checks and market searches in stores with a saved and a recent list. A new answer
 * first updates the saved entries it matches, then replaces the matching recent ones with a fresh
 * entry. Saved price checks match by item and search, listing status aside, while recent ones
 * match by item alone; market searches use one test for both lists. The rest turns an entry's kept
 * part into JSON and back, and picks out what a past check shows.
 */
#include "trade/history.h"

#include <algorithm>
#include <tuple>

#include "base/unicode_text.h"
#include "trade/stored_enums.h"

namespace brindlet::price {

bool search_eq(const Search& a, const Search& b) { return a == b; }

namespace {

// Every member of the search but its listing status. Naming them all in
// one binding makes a member added to `Search` stop this compiling until
// it is added here too.
auto all_but_status(const Search& s) {
  const auto& [name, base, category, status, rarity, unidentified, corrupted, mirrored, sanctified, facts, stats,
               unmatched] = s;
  (void)status;
  // The tuple holds references into `s`, so no member is copied and the result must not outlive
  // that search.
  return std::tie(name, base, category, rarity, unidentified, corrupted, mirrored, sanctified, facts, stats,
                  unmatched);
}

}  // namespace

// Compared member by member rather than on a copy with the status changed:
// the lists compare each recent entry with every saved one.
bool same_price_search(const Search& a, const Search& b) { return all_but_status(a) == all_but_status(b); }

bool item_eq(const Item& a, const Item& b) { return a == b; }

// The earlier answer is kept only if it comes from the same league, has a price, and differs from
// the new price in amount or currency. An earlier 5 against a new 5 of the same currency gives
// nothing; against a new 6, or no new price, it is kept.
std::optional<Answer> keep_earlier_answer(std::optional<Answer> candidate, const std::string& league,
                                          const std::optional<Price>& price) {
  if (!candidate || candidate->league != league || !candidate->price) return std::nullopt;
  if (price && candidate->price->amount == price->amount && candidate->price->currency == price->currency) {
    return std::nullopt;
  }
  return candidate;
}

void push_recent_check(PriceHistory& store, PriceEntry entry) { push_recent(store, std::move(entry)); }

std::optional<std::string> saved_name(std::string_view typed, std::string_view shown) {
  // Trimming before the cut keeps leading white space from using up the character limit.
  std::string name = take_chars(trim_white(typed), kMostNameChars);
  if (name.empty() || name == shown) return std::nullopt;
  return name;
}

void record_price_answer(PriceHistory& store, const Item& item, const Search& search, const Answer& answer) {
  for (PriceEntry& entry : store.saved) {
    if (item_eq(entry.kept.item, item) && same_price_search(entry.kept.search, search)) take_answer(entry, answer);
  }
  // The search is not compared, so checking an item again with other filters replaces its recent
  // entry. The arguments must not refer into `recent`, because they are copied only after this
  // erase.
  std::erase_if(store.recent, [&](const PriceEntry& entry) { return item_eq(entry.kept.item, item); });
  PriceEntry fresh;
  fresh.kept = CheckFields{item, search};
  fresh.last = answer;
  push_recent_check(store, std::move(fresh));
}

Result<MarketSearch> read_market_fields(const Json& entry_object) { return read_market_search(entry_object); }

bool same_search(const MarketSearch& search, const MarketEntry& stored) {
  return same_market_search(search, stored.kept);
}

void record_market_answer(MarketHistory& store, const MarketSearch& search, const Answer& answer) {
  for (MarketEntry& entry : store.saved) {
    if (same_search(search, entry)) take_answer(entry, answer);
  }
  // Here the search itself has to match, so different market searches stay side by side.
  std::erase_if(store.recent, [&](const MarketEntry& entry) { return same_search(search, entry); });
  MarketEntry fresh;
  fresh.kept = search;
  fresh.last = answer;
  push_recent(store, std::move(fresh));
}

void write_answer_field(JsonWriter& w, std::string_view key, const std::optional<Answer>& answer) {
  w.key(key);
  write_as(w, answer);
}

void write_check_fields(JsonWriter& w, const Item& item, const Search& search) {
  w.key("item");
  write_item(w, item);
  w.key("search");
  write_search(w, search);
}

Result<CheckFields> read_check_fields(const Json& object) {
  auto item_it = object.find("item");
  if (item_it == object.end()) return fail("missing field `item`");
  auto search_it = object.find("search");
  if (search_it == object.end()) return fail("missing field `search`");

  // The relax steps edit the JSON in place, so they need a copy and must run before read_item; the
  // search is read as stored.
  Json item_value = *item_it;
  relax_enum(record_member(item_value, "rarity", 1));
  if (Json* properties = record_member(item_value, "properties", 16); properties && properties->is_array()) {
    for (Json& pair : *properties) {
      // Pairs of another shape are left as they are for read_item to judge.
      if (pair.is_array() && !pair.empty()) relax_enum(&pair[0]);
    }
  }
  Json* mods = record_member(item_value, "mods", 17);
  relax_each(mods, "kind", 0);
  relax_each(mods, "affix", 1);

  auto item = read_item(item_value);
  if (!item) return std::move(item).take_error();
  auto search = read_search(*search_it);
  if (!search) return std::move(search).take_error();
  return CheckFields{std::move(*item), std::move(*search)};
}

Result<CheckFields> EntryKeys<CheckFields>::read(const Json& entry_object) { return read_check_fields(entry_object); }

void EntryKeys<CheckFields>::write(JsonWriter& w, const CheckFields& kept) {
  write_check_fields(w, kept.item, kept.search);
}

// The view holds pointers to the entry's own facts and stats, so it must not be used once the
// entry is changed, moved or destroyed.
PastEntryView saved_past_entries(const PriceEntry& entry) {
  const Search& search = entry.kept.search;
  PastEntryView view;
  view.rarity = entry.kept.item.rarity;
  // A category whose `any` is not set does not count here, and the base is shown instead.
  view.kind = search.category && search.category->any ? std::string_view(search.category->name)
                                                      : std::string_view(search.base);
  view.corrupted = search.corrupted;
  for (const Fact& fact : search.facts) {
    if (fact.enabled) view.facts.push_back(&fact);
  }
  for (const StatFilter& stat : search.stats) {
    if (stat.enabled) view.stats.push_back(&stat);
  }
  return view;
}

Result<MarketSearch> EntryKeys<MarketSearch>::read(const Json& entry_object) {
  return read_market_fields(entry_object);
}

void EntryKeys<MarketSearch>::write(JsonWriter& w, const MarketSearch& kept) {
  write_market_search_members(w, kept);
}

std::optional<Error> write_price_history(const PriceHistory& store, const std::filesystem::path& path) {
  return write_search_store(store, path);
}

std::optional<Error> write_saved_searches(const MarketHistory& store, const std::filesystem::path& path) {
  return write_search_store(store, path);
}

}  // namespace brindlet::price
