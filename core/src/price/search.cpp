#include "price/search.h"

namespace brindlet::price {

namespace {

// The member of a record given as an object (by key) or as an array (by place).
Json* member(Json& record, const char* key, std::size_t index) {
  if (record.is_object()) {
    auto it = record.find(key);
    return it == record.end() ? nullptr : &*it;
  }
  if (record.is_array() && index < record.size()) return &record[index];
  return nullptr;
}

// {"name": {}} becomes "name".
void relax_enum(Json* slot) {
  if (slot && slot->is_object() && slot->size() == 1) {
    auto it = slot->begin();
    if (it.value().is_object() && it.value().empty()) *slot = it.key();
  }
}

void relax_each(Json* list, const char* key, std::size_t index) {
  if (!list || !list->is_array()) return;
  for (auto& record : *list) relax_enum(member(record, key, index));
}

}  // namespace

void write_search(JsonWriter& w, const Search& search) { write_as(w, search); }

Result<Search> search_from_value(const Json& value) { return read_as<Search>(value); }

Result<Search> read_search(const Json& value) {
  Json relaxed = value;
  relax_enum(member(relaxed, "status", 3));
  relax_each(member(relaxed, "facts", 9), "id", 0);
  relax_each(member(relaxed, "stats", 10), "kind", 2);
  return read_as<Search>(relaxed);
}

}  // namespace brindlet::price
