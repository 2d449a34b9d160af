// The rules of the price window's saved and recent searches: keeping and
// un-keeping a search, naming a saved one, and the lists as the page reads
// them.
//
// An entry matches an item and a search when the items are equal and the
// searches are the same apart from the listing status.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "item/item.h"
#include "trade/history.h"
#include "trade/search.h"

namespace brindlet::price {

bool entry_matches(const PriceEntry& entry, const Item& item, const Search& search);

// With `on`: a matching saved entry stays where it is; with 100 or more
// saved nothing changes; otherwise the first matching recent entry is
// copied (name and answers too), or a bare entry made, and goes first in
// `saved` under a new id.
// Without `on`: the first matching saved entry leaves `saved`; it is
// dropped when a recent entry matches, else it goes first in `recent`.
// The caller holds the store's lock and writes the file afterwards.
void update_price_history(PriceHistory& store, const Item& item, const Search& search, bool on);

// The saved entry of `id`, else the recent one; nullptr when none has it.
const PriceEntry* find_listed(const PriceHistory& store, std::uint64_t id);

// The name a saved search takes from what the player typed (saved_name):
// none when it comes to the item's own name.
std::optional<std::string> saved_check_name(std::string_view typed, const Item& item);

// The lists as the page reads them, as compact JSON text:
//   {"full", "recent", "saved", "unsaved"}
// with one row per entry in list order,
//   {"before", "corrupted", "facts", "id", "kind", "last", "name",
//    "rarity", "saved", "stats"}
// A row without a name of its own shows its item's name; a recent row is
// saved when a saved entry matches it. Absent and non-finite numbers are
// null. Every object's keys come sorted.
std::string price_past_text(const PriceHistory& store);

}  // namespace brindlet::price
