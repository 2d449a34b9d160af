/*
 * Passes market searches to and from JSON through the header's field tables, and compares two of
 * them.
 */
#include "trade/market_search.h"

namespace brindlet {

Result<MarketSearch> read_market_search(const Json& value) { return read_as<MarketSearch>(value); }

void write_market_search(JsonWriter& w, const MarketSearch& search) { write_as(w, search); }

void write_market_search_members(JsonWriter& w, const MarketSearch& search) {
  JsonCodec<MarketSearch>::write_members(w, search);
}

Json market_search_value(const MarketSearch& search) {
  auto value = read_json(to_json_text(search));
  // The value form goes through text, and a failed parse gives a default `Json` rather than an
  // error.
  return value ? std::move(*value) : Json();
}

bool same_market_search(const MarketSearch& a, const MarketSearch& b) {
  return a.text == b.text && a.filters == b.filters && a.stats == b.stats;
}

}  // namespace brindlet
