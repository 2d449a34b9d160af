// The saved searches as they travel between the player's PCs and as a
// build keeps them: the player's name and what the search keeps, without
// the answers and the id this PC learned about it.
//
// A list is a compact JSON array of objects, each written with "name" (text
// or null) first, then the members of the store entry's kept part in the
// store's own order and form ("item", "search" for a price check; "text",
// "filters", "stats", "sort" for a market search). So a saved search has one
// JSON form in the stores, in what is synced and in builds.json, and the
// same list always gives the same text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "trade/history.h"
#include "trade/market_search.h"

namespace brindlet::account {

// One saved search without what this PC learned about it.
template <class What>
struct Kept {
  std::optional<std::string> name;
  What kept;

  bool operator==(const Kept&) const = default;
};

using KeptCheck = Kept<price::CheckFields>;
using KeptMarket = Kept<price::MarketSearch>;

// A list of a parsed value: it must be an array of objects; in each, "name"
// is a text, null or missing (none), and the other members are read as
// those of a store entry (members of other names ignored). Any element that
// does not read refuses the whole list; the number of elements is the
// callers' to bound. A key given twice is refused by the parse itself
// (Duplicates::refuse), which is how the callers read these lists.
Result<std::vector<KeptCheck>> read_saved_checks(const Json& list);
Result<std::vector<KeptMarket>> read_saved_market(const Json& list);

// The array as one value into the text being written.
void write_saved_checks(JsonWriter& w, const std::vector<KeptCheck>& list);
void write_saved_market(JsonWriter& w, const std::vector<KeptMarket>& list);

// One Kept per saved entry, in order: copies of the name and the kept part.
std::vector<KeptCheck> kept_checks(const std::vector<price::PriceEntry>& saved);
std::vector<KeptMarket> kept_market(const std::vector<price::MarketEntry>& saved);

// Appends a new saved entry for `kept` under the next id, with the answers
// of `earlier`; without one, copies of the answers of the first recent
// entry holding the same search (a check's listing status and a market
// search's sort are not compared), which stays where it is. The name is
// trimmed and cut to 40 characters, and none when that leaves nothing or
// the item's name (a check) or the search text (a market search).
// Nothing is removed or limited: a caller that must not save a search twice
// looks first. The caller holds the store's lock and writes its file.
void add_saved_check(price::PriceHistory& store, KeptCheck kept, std::optional<price::PriceEntry> earlier);
void add_saved_market(price::MarketHistory& store, KeptMarket kept, std::optional<price::MarketEntry> earlier);

}  // namespace brindlet::account
