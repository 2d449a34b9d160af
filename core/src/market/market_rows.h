// The rows of a market search of items: one per fetched listing, with what
// the Market tab shows of the item (names, rarity, levels, marks, properties,
// modifier lines with their tiers, up to three totals) and the marks of the
// lines that answer the search's wanted stats.
//
// The item JSON is read leniently: a missing key or a value of another type
// is passed over; every fetched listing gives one row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "item/item.h"
#include "item/stat_ids.h"
#include "trade/answers.h"
#include "trade/listings.h"
#include "trade/market_search.h"

namespace brindlet {

struct ListingProperty {
  std::string name;                                           // or the whole line when the name holds the values
  std::vector<std::pair<std::string, std::uint64_t>> values;  // text, display kind

  bool operator==(const ListingProperty&) const = default;
};

struct ListingMod {
  std::string text;
  ModKind kind = ModKind::explicit_;
  std::string tier;     // the tiers of the modifier's parts, blank-separated
  bool wanted = false;  // set by `mark_wanted_mods`
  std::string stat;     // normalised stat id of the line, or empty; never written

  bool operator==(const ListingMod&) const = default;
};

struct MarketListing {
  Listing listing;
  std::string name;
  std::string base;
  Rarity rarity = Rarity::other;
  std::optional<std::uint64_t> item_level;
  std::optional<std::string> requires_level;  // JSON "requires"
  std::vector<std::string> needs;             // "120 Str"
  std::vector<std::string> marks;             // "Corrupted", "Mirrored", ...
  std::vector<ListingProperty> properties;
  std::vector<ListingMod> mods;
  std::vector<std::pair<TotalKind, double>> totals;  // at most three, each above 0

  bool operator==(const MarketListing&) const = default;
};

// The value texts of a property or requirement object, joined with ", ".
std::optional<std::string> value_text(const Json& value);

// The whole line of a property, requirement or granted skill.
std::optional<std::string> property_line(const Json& value);

MarketListing item_from_listing(RawResult result);

// The rows of a fetch answer, null entries skipped.
AnswerResult<std::vector<MarketListing>> read_market_fetch_answer(std::string_view text);

// Whether a line of the stat answers the wanted id; the pseudo totals of
// resistances, life, mana, attributes and energy shield take the stats
// they add up.
bool wanted_stat_match(std::string_view mod_stat, std::string_view wanted_id);

// Marks every line whose stat an enabled stat of the search asks for.
void mark_wanted_mods(const std::vector<MarketStat>& stats, std::vector<MarketListing>& rows);

// The row as one object: the listing's members, then "name" to "totals".
void write_market_listing(JsonWriter& w, const MarketListing& row);

}  // namespace brindlet
