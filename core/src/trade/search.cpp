/*
 * Reads and writes a Search through its JsonFields table; read_search differs from
 * search_from_value by loosening the enumerations beforehand.
 */
#include "trade/search.h"

#include "trade/stored_enums.h"

namespace brindlet {

void write_search(JsonWriter& w, const Search& search) { write_as(w, search); }

Result<Search> search_from_value(const Json& value) { return read_as<Search>(value); }

Result<Search> read_search(const Json& value) {
  // The loosening edits a copy. The numbers are the places of the fields in the JsonFields tables,
  // for searches stored as arrays, so reordering a table means changing them too.
  Json relaxed = value;
  relax_enum(record_member(relaxed, "status", 3));
  relax_each(record_member(relaxed, "facts", 9), "id", 0);
  relax_each(record_member(relaxed, "stats", 10), "kind", 2);
  return read_as<Search>(relaxed);
}

}  // namespace brindlet
