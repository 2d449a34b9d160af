/*
 * Matches market searches against stored entries and turns an entry into its JSON row, laying the
 * entry's own keys over the members of the search.
 */
#include "market/market_past.h"

#include <optional>

#include "base/json_record.h"

namespace brindlet {

namespace {

// An answer in its written form, null for none.
Json answer_value(const std::optional<Answer>& answer) {
  // Writing to text and reading back gives the row the answer's written form; failed reading gives
  // null.
  auto value = read_json(to_json_text(answer));
  return value ? std::move(*value) : Json();
}

}  // namespace

bool same_search(const MarketSearch& search, const MarketEntry& stored) {
  return same_market_search(search, stored.kept);
}

void SearchKind<MarketSearch>::write_row(JsonWriter& w, const MarketEntry& entry, bool saved) {
  Json row = market_search_value(entry.kept);
  row["id"] = entry.id;
  row["name"] = entry.name ? *entry.name : entry.kept.text;
  row["last"] = answer_value(entry.last);
  row["before"] = answer_value(entry.before);
  row["saved"] = saved;
  w.value(row);
}

}  // namespace brindlet
