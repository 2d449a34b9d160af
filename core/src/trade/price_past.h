// The price checks as saved and recent searches: what an entry keeps (the
// item and the search made for it), how two such entries are the same
// search, and their rows as the price window reads them.
//
// An entry matches an item and a search when the items are equal and the
// searches are the same apart from the listing status. A new answer of an
// item takes the place of every recent entry of an equal item.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "item/item.h"
#include "searches/kept.h"
#include "searches/search_store.h"
#include "trade/search.h"

namespace brindlet {

// What a price check keeps: the item and the search made for it.
struct CheckFields {
  Item item;
  Search search;

  bool operator==(const CheckFields&) const = default;
};

using PriceEntry = Entry<CheckFields>;
using PriceHistory = SearchStore<CheckFields>;
using KeptCheck = Kept<CheckFields>;

// Every field equal; real numbers by value, so a NaN equals nothing.
bool search_eq(const Search& a, const Search& b);

// search_eq with the listing status left out.
bool same_price_search(const Search& a, const Search& b);

// Every field of the two items equal.
bool item_eq(const Item& a, const Item& b);

// The keys `item` and `search` of a kept price check.
void write_check_fields(JsonWriter& w, const Item& item, const Search& search);

// The `item` and `search` of a kept price check's object; other keys are
// left to the record's own reader. Inside such a record an enumeration's
// object form may hold an empty object as well as null.
Result<CheckFields> read_check_fields(const Json& object);

template <>
struct SearchKind<CheckFields> {
  static Result<CheckFields> read(const Json& entry_object) { return read_check_fields(entry_object); }
  static void write(JsonWriter& w, const CheckFields& kept) { write_check_fields(w, kept.item, kept.search); }
  static bool same(const CheckFields& a, const CheckFields& b) {
    return item_eq(a.item, b.item) && same_price_search(a.search, b.search);
  }
  static bool replaces(const CheckFields& fresh, const CheckFields& old) { return item_eq(old.item, fresh.item); }
  static std::string_view shown(const CheckFields& kept) { return kept.item.name; }
  // {"before", "corrupted", "facts", "id", "kind", "last", "name", "rarity",
  //  "saved", "stats"}: a row without a name of its own shows its item's
  // name. Absent and non-finite numbers are null; every object's keys come
  // sorted.
  static void write_row(JsonWriter& w, const PriceEntry& entry, bool saved);
};

// What a price-check entry's row in the history list takes from the entry
// and its search, pointing into the entry (valid while it is unchanged).
struct PastEntryView {
  Rarity rarity = Rarity::normal;  // of the item
  std::string_view kind;           // the category's name for an any-item search, else the base
  std::optional<Flag> corrupted;
  std::vector<const Fact*> facts;        // the enabled ones, in order
  std::vector<const StatFilter*> stats;  // the enabled ones, in order
};

PastEntryView saved_past_entries(const PriceEntry& entry);

}  // namespace brindlet
