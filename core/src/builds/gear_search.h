// The market search made for one wanted piece of a build: its class and
// category, and each wanted line as a trade stat, for the Builds tab to
// show for editing and hand to the Market tab.
#pragma once

#include "builds/builds.h"
#include "item/mods.h"
#include "item/stats.h"
#include "trade/market_search.h"

namespace brindlet {

// A wanted unique: its name as the text and the rarity "unique", nothing
// else. Otherwise the category (by the slot's tag; for weapons and
// off-hands by the wanted base's tags in the pool, else "weapon"), the
// rarity "nonunique", the base as the text when no line is wanted, and per
// wanted line, matched alone as one explicit modifier, the first entry of
// the stat list that holds one of the match's ids, once per id, with the
// match's value as its lower bound (its upper bound when lower is better).
MarketSearch build_gear_search(const Gear& gear, const StatIndex& stats, const ModPool* pool);

}  // namespace brindlet
