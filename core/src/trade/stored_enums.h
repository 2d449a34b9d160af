// Stored price-check records may give an enumeration as {"name": {}} as well
// as {"name": null}. These helpers rewrite such values in a parsed record to
// the plain name before the record's strict reader sees them.
#pragma once

#include <cstddef>

#include "base/json.h"

namespace brindlet {

// The member of a record given as an object (by key) or as an array (by
// place); null when it is not there.
Json* record_member(Json& record, const char* key, std::size_t index);

// {"name": {}} becomes "name"; anything else stays as it is.
void relax_enum(Json* slot);

// relax_enum on one member of every record of a list.
void relax_each(Json* list, const char* key, std::size_t index);

}  // namespace brindlet
