// Gear slots and items: which item classes each slot takes, the constant
// table that links base tags to the game's item classes and the trade
// site's categories, how well an item meets one wanted piece, and the
// wanted piece of a build's current stage that a checked item goes into.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "builds/builds.h"
#include "item/mods.h"

namespace brindlet {

// A slot's name as the pages and builds.json write it: exactly one of the
// 17 names. Anything else fails with
// "unknown variant `X`, expected one of `weapon1`, ..., `charm3`".
Result<GearSlot> read_gear_slot(std::string_view text);

// A slot as a command argument: its name, or an object whose one key is the
// name and whose value is null. Another object fails with "invalid value:
// map, expected map with a single key"; any other JSON type with
// "invalid type: ..., expected string or map".
Result<GearSlot> read_gear_slot_arg(const Json& value);

// One row of the equipment table.
struct EquipmentRow {
  std::string_view tag;         // the mod data's base tag
  std::string_view item_class;  // as the game writes it in an item's class line
  std::string_view category;    // the trade site's type filter
};

inline constexpr std::size_t kEquipmentRows = 34;

// Read in row order wherever a first match counts: "Shields" stands twice,
// and "mace", "sword" and "axe" once per handedness, one-handed first.
const std::array<EquipmentRow, kEquipmentRows>& equipment_table();

// The first row of the tag; null when no row has it.
const EquipmentRow* equipment_row_of_tag(std::string_view tag);

// The tag whose first row gives the class of an armour, jewellery, flask or
// charm slot; none for the four weapon and off-hand slots, whose class
// depends on the base.
std::optional<std::string_view> gear_slot_tag(GearSlot slot);

// Whether an item of the class (compared exactly) can go into the slot.
bool slot_accepts(GearSlot slot, std::string_view item_class);

// The class and category of a base with these tags: two-handed rows are
// passed over unless a tag is "two_hand_weapon", one-handed rows when one
// is; the first remaining row whose tag is among them. None for no tags.
std::optional<EquipmentRow> gear_class_of_tags(const std::vector<std::string>& tags);

// The class of a wanted base by the mod data; none when the pool does not
// know the base or its tags give no class.
std::optional<EquipmentRow> base_class(const ModPool& pool, std::string_view base);

// How well one item meets one wanted piece.
struct GearFit {
  std::vector<bool> met;  // per wanted line; empty for a unique or a base
  std::uint64_t have = 0;
  std::uint64_t of = 0;

  bool operator==(const GearFit&) const = default;
};

// have x 100 / of, rounded down; an `of` of 0 counts as 1.
std::uint64_t fit_percent(const GearFit& fit);

// A wanted unique: 1 of 1 when the item is that unique (rarity and exact
// name). Wanted lines: each met when the item's lines of the same template
// (each scaled back by its mod's increase) add up to at least the wanted
// value, by absolute values. Otherwise 1 of 1 when a wanted base is part of
// the item's base line (its name without one), else 0 of 1.
GearFit gear_fit(const Gear& gear, const Item& item);

// The fit of what the build wears in the gear's slot: none when nothing is
// worn there, or when the pool gives the wanted base another class than the
// worn item's (a one-handed mace worn where a two-handed one is wanted).
std::optional<GearFit> gear_slot_names(const std::map<GearSlot, Item>& worn, const Gear& gear, const ModPool* pool);

// The wanted piece of the current stage that an item goes into.
struct GearChoice {
  const Gear* gear = nullptr;  // into the build's current stage
  GearFit fit;
};

// The entry of the build's current stage that the item fits best: among the
// entries whose slot takes the item's class (and whose base, by the pool,
// is of that class), the one whose slot wears this very item, then the
// higher fit percentage, then the higher count, then a later entry whose
// slot is free over an earlier one whose slot is in use; the earlier entry
// when nothing tells them apart. None when the item has no class, the stage
// lies outside the build's stages or no entry takes the item.
std::optional<GearChoice> pob_slot_table(const Build& build, const Item& item, const ModPool* pool);

}  // namespace brindlet
