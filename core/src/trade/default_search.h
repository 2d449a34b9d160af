// The first search of a price check, made from its item and the trade
// site's static data: the base or category, the rarity option, stat filters
// from the item's modifiers (same stats merged, bounds ten percent below or
// above the item's values, switched on by tier), one total elemental
// resistance in place of single resistances, and property filters with
// weapon and armour values normalised to 20% quality.
#pragma once

#include <optional>
#include <string_view>

#include "item/item.h"
#include "item/stats.h"
#include "trade/search.h"

namespace brindlet {

// None when the static data does not know the item's base.
std::optional<Search> build_default_search(const Item& item, const StatIndex& index, const BaseNames& bases);

// "Adds # to # Fire Damage", "#% increased Attack Speed", "#% increased
// Physical Damage": stats a weapon's damage per second already holds.
bool is_local_damage_text(std::string_view stat_template);

// "# to Armour", "#% increased Armour, Evasion and Energy Shield" and the
// like: stats an armour's defence values already hold.
bool is_local_defence_text(std::string_view stat_template);

}  // namespace brindlet
