/*
 * Writes price checks as rows for the history list, stores and restores the item and search each
 * one keeps, and decides when two searches are the same. A row starts from a view that points into
 * the entry and holds its enabled facts and stats, then goes out key by key through the small
 * writers. Reading loosens a copy of the stored item first, then hands the item and the search to
 * their own readers, and the first failure ends it.
 */
#include "trade/price_past.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "base/json_record.h"
#include "trade/stored_enums.h"

namespace brindlet {

namespace {

// Absent and non-finite numbers are null.
void number(JsonWriter& w, std::optional<double> value) {
  // JSON has no literal for NaN or infinity, so the finite test must come before the write.
  if (!value || !std::isfinite(*value)) {
    w.null();
  } else {
    w.float64(*value);
  }
}

void text_or_null(JsonWriter& w, const std::optional<std::string>& text) {
  if (text) {
    w.string(*text);
  } else {
    w.null();
  }
}

// Every object below is written with its keys in sorted order, as the page
// has always received them.

void write_answer(JsonWriter& w, const std::optional<Answer>& answer) {
  // The caller has already written the key, so a missing answer must still put one value after it.
  if (!answer) return w.null();
  w.begin_object();
  w.key("at");
  w.unsigned_integer(answer->at);
  w.key("currency");
  if (answer->currency) {
    w.begin_object();
    w.key("image");
    text_or_null(w, answer->currency->image);
    w.key("name");
    w.string(answer->currency->name);
    w.end_object();
  } else {
    w.null();
  }
  w.key("league");
  w.string(answer->league);
  w.key("price");
  if (answer->price) {
    w.begin_object();
    w.key("amount");
    number(w, answer->price->amount);
    w.key("currency");
    w.string(answer->price->currency);
    w.end_object();
  } else {
    w.null();
  }
  w.key("total");
  w.unsigned_integer(answer->total);
  w.end_object();
}

void write_fact(JsonWriter& w, const Fact& fact) {
  w.begin_object();
  w.key("enabled");
  w.boolean(fact.enabled);
  w.key("id");
  w.string(enum_name(fact.id));
  w.key("max");
  number(w, fact.max);
  w.key("min");
  number(w, fact.min);
  w.key("scaled");
  w.boolean(fact.scaled);
  w.key("text");
  w.string(fact.text);
  w.key("value");
  number(w, fact.value);
  w.end_object();
}

void write_stat(JsonWriter& w, const StatFilter& stat) {
  w.begin_object();
  w.key("enabled");
  w.boolean(stat.enabled);
  w.key("ids");
  w.begin_array();
  for (const std::string& id : stat.ids) w.string(id);
  w.end_array();
  w.key("kind");
  w.string(enum_name(stat.kind));
  w.key("lower");
  w.boolean(stat.lower);
  w.key("max");
  number(w, stat.max);
  w.key("min");
  number(w, stat.min);
  w.key("minor");
  w.boolean(stat.minor);
  w.key("range");
  // The two ends are checked separately: a range from 3 to infinity becomes 3 and null, so the
  // array keeps both its places.
  if (stat.range) {
    w.begin_array();
    number(w, (*stat.range)[0]);
    number(w, (*stat.range)[1]);
    w.end_array();
  } else {
    w.null();
  }
  w.key("text");
  w.string(stat.text);
  w.key("tier");
  if (stat.tier) {
    w.unsigned_integer(*stat.tier);
  } else {
    w.null();
  }
  w.key("value");
  number(w, stat.value);
  w.end_object();
}

}  // namespace

void SearchKind<CheckFields>::write_row(JsonWriter& w, const PriceEntry& entry, bool saved) {
  // The view borrows from `entry`, which must stay unchanged until the last stat is written.
  const PastEntryView past = saved_past_entries(entry);
  w.begin_object();
  w.key("before");
  write_answer(w, entry.before);
  w.key("corrupted");
  // Unlike facts and stats, this flag is written even when it is not enabled, so a reader has to
  // look at `enabled` as well as `value`.
  if (past.corrupted) {
    w.begin_object();
    w.key("enabled");
    w.boolean(past.corrupted->enabled);
    w.key("value");
    w.boolean(past.corrupted->value);
    w.end_object();
  } else {
    w.null();
  }
  w.key("facts");
  w.begin_array();
  // The view has dropped the disabled facts, so `enabled` is true in each one written here.
  for (const Fact* fact : past.facts) write_fact(w, *fact);
  w.end_array();
  w.key("id");
  w.unsigned_integer(entry.id);
  w.key("kind");
  w.string(past.kind);
  w.key("last");
  write_answer(w, entry.last);
  w.key("name");
  // Only an absent name falls back to the item's; an empty name given to the entry is shown as it
  // is.
  w.string(entry.name ? *entry.name : entry.kept.item.name);
  w.key("rarity");
  w.string(enum_name(past.rarity));
  w.key("saved");
  w.boolean(saved);
  w.key("stats");
  w.begin_array();
  for (const StatFilter* stat : past.stats) write_stat(w, *stat);
  w.end_array();
  w.end_object();
}

bool search_eq(const Search& a, const Search& b) { return a == b; }

namespace {

// Every member of the search but its listing status. Naming them all in
// one binding makes a member added to `Search` stop this compiling until
// it is added here too.
auto all_but_status(const Search& s) {
  // The names bind by position, not by the member's own name, so they must follow the declaration
  // order in `Search`. Reordering members there can still compile and leave the wrong one out of
  // the comparison.
  const auto& [name, base, category, status, rarity, unidentified, corrupted, mirrored, sanctified, facts, stats,
               unmatched] = s;
  (void)status;
  // The tuple holds references, so no list is copied, but it must not outlive `s`.
  return std::tie(name, base, category, rarity, unidentified, corrupted, mirrored, sanctified, facts, stats, unmatched);
}

}  // namespace

// Compared member by member rather than on a copy with the status changed:
// the lists compare each recent entry with every saved one.
bool same_price_search(const Search& a, const Search& b) { return all_but_status(a) == all_but_status(b); }

bool item_eq(const Item& a, const Item& b) { return a == b; }

// Writes two members into an object the caller has open, and leaves closing it to the caller.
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

  // Relaxing edits the value in place and `object` is const, hence the copy.
  Json item_value = *item_it;
  relax_enum(record_member(item_value, "rarity", 1));
  if (Json* properties = record_member(item_value, "properties", 16); properties && properties->is_array()) {
    for (Json& pair : *properties) {
      // The first element of a pair is its enumeration. An empty array or another shape is passed
      // over, since it has no first element to take, and is left for `read_item` to judge.
      if (pair.is_array() && !pair.empty()) relax_enum(&pair[0]);
    }
  }
  Json* mods = record_member(item_value, "mods", 17);
  relax_each(mods, "kind", 0);
  relax_each(mods, "affix", 1);

  // This has to follow the relaxing above, as it reads the edited copy; the search below is read
  // straight from the stored object.
  auto item = read_item(item_value);
  if (!item) return std::move(item).take_error();
  auto search = read_search(*search_it);
  if (!search) return std::move(search).take_error();
  return CheckFields{std::move(*item), std::move(*search)};
}

PastEntryView saved_past_entries(const PriceEntry& entry) {
  const Search& search = entry.kept.search;
  PastEntryView view;
  view.rarity = entry.kept.item.rarity;
  // A category not marked `any` still gives the base, just as no category does.
  view.kind =
      search.category && search.category->any ? std::string_view(search.category->name) : std::string_view(search.base);
  view.corrupted = search.corrupted;
  for (const Fact& fact : search.facts) {
    // The loop variable is a reference so that the pointer leads to the entry's own element; with
    // a copy it would dangle after each turn.
    if (fact.enabled) view.facts.push_back(&fact);
  }
  for (const StatFilter& stat : search.stats) {
    if (stat.enabled) view.stats.push_back(&stat);
  }
  return view;
}

}  // namespace brindlet
