// When a build becomes active, the setup in place is kept with a new build
// only when it differs from the one coming in: these equalities tell, and
// pick the name of that new build.
#pragma once

#include <string>
#include <vector>

#include "builds/builds.h"
#include "market/market_past.h"
#include "trade/price_past.h"

namespace brindlet {

// Two lists of saved market searches, position by position: the names both
// none or equal byte for byte, and the searches equal (text, filters by
// name, stats in order, sort; a NaN equals nothing). Lists of different
// lengths are unequal.
bool rules_eq(const std::vector<KeptMarket>& a, const std::vector<KeptMarket>& b);

// Two setups hold the same: equal rules in the same order (every field,
// conditions by condition_eq); saved checks both none, or entry by entry the
// same name, item (item_eq) and search (search_eq); saved market searches
// both none, or equal by rules_eq. None and an empty list differ.
bool setup_eq(const Setup& a, const Setup& b);

// The name of a build made to keep the setup in place: "My build", or when a
// build has that exact name, "My build N" with the first N from 2 that no
// build has. Not translated: it is stored, and shown as the player's own.
std::string setup_build_name(const Builds& builds);

}  // namespace brindlet
