/*
 * Rewrites enumeration values in place inside parsed JSON. A null pointer or another shape passes
 * through untouched, so a looked-up member can be handed on unchecked.
 */
#include "trade/stored_enums.h"

namespace brindlet {

Json* record_member(Json& record, const char* key, std::size_t index) {
  if (record.is_object()) {
    auto it = record.find(key);
    return it == record.end() ? nullptr : &*it;
  }
  if (record.is_array() && index < record.size()) return &record[index];
  return nullptr;
}

void relax_enum(Json* slot) {
  if (slot && slot->is_object() && slot->size() == 1) {
    auto it = slot->begin();
    // {"rare": {}} becomes "rare", while {"rare": null} is left alone.
    if (it.value().is_object() && it.value().empty()) *slot = it.key();
  }
}

void relax_each(Json* list, const char* key, std::size_t index) {
  if (!list || !list->is_array()) return;
  for (auto& record : *list) relax_enum(record_member(record, key, index));
}

}  // namespace brindlet
