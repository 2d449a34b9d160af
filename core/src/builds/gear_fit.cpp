/*
 * Judges how well an item serves the gear a build wants and picks the piece it would go into.
 * Slots with a fixed class find their table row by tag, while the class of a wanted base comes
 * from the tags the mod pool lists for it. pob_slot_table first drops the pieces whose slot or
 * base class rules the item out, then scores the rest with gear_fit and keeps the best;
 * gear_slot_names scores the worn item of one slot the same way.
 */
#include "builds/gear_fit.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "base/json_record.h"
#include "item/stats.h"
#include "trade/price_past.h"

namespace brindlet {

namespace {

// Each tag that gear_slot_tag returns needs a row here, or slot_accepts turns down every item for
// that slot. A weapon row needs a category that begins with "weapon", as is_weapon_class tests
// nothing else. A row removed without lowering kEquipmentRows leaves an empty row at the end, not
// an error.
constexpr std::array<EquipmentRow, kEquipmentRows> kTable{{
    {"helmet", "Helmets", "armour.helmet"},
    {"body_armour", "Body Armours", "armour.chest"},
    {"gloves", "Gloves", "armour.gloves"},
    {"boots", "Boots", "armour.boots"},
    {"buckler", "Bucklers", "armour.buckler"},
    {"focus", "Foci", "armour.focus"},
    {"quiver", "Quivers", "armour.quiver"},
    {"targe", "Targes", "armour.targe"},
    {"crest", "Shields", "armour.crestshield"},
    {"shield", "Shields", "armour.shield"},
    {"amulet", "Amulets", "accessory.amulet"},
    {"belt", "Belts", "accessory.belt"},
    {"ring", "Rings", "accessory.ring"},
    {"life_flask", "Life Flasks", "flask.life"},
    {"mana_flask", "Mana Flasks", "flask.mana"},
    {"utility_flask", "Charms", "flask.charm"},
    {"crossbow", "Crossbows", "weapon.crossbow"},
    {"bow", "Bows", "weapon.bow"},
    {"wand", "Wands", "weapon.wand"},
    {"sceptre", "Sceptres", "weapon.sceptre"},
    {"warstaff", "Quarterstaves", "weapon.warstaff"},
    {"staff", "Staves", "weapon.staff"},
    {"spear", "Spears", "weapon.spear"},
    {"flail", "Flails", "weapon.flail"},
    {"claw", "Claws", "weapon.claw"},
    {"dagger", "Daggers", "weapon.dagger"},
    {"talisman", "Talismans", "weapon.talisman"},
    {"trap", "Traps", "weapon.trap"},
    {"mace", "One Hand Maces", "weapon.onemace"},
    {"sword", "One Hand Swords", "weapon.onesword"},
    {"axe", "One Hand Axes", "weapon.oneaxe"},
    {"mace", "Two Hand Maces", "weapon.twomace"},
    {"sword", "Two Hand Swords", "weapon.twosword"},
    {"axe", "Two Hand Axes", "weapon.twoaxe"},
}};

// The classes an off-hand takes besides the weapons.
constexpr std::string_view kOffhandClasses[] = {"Foci", "Targes", "Quivers", "Shields", "Bucklers"};

std::string slot_names_list() {
  std::string out = "one of ";
  bool first = true;
  for (std::string_view name : JsonEnum<GearSlot>::names) {
    out += first ? "`" : ", `";
    out += name;
    out += '`';
    first = false;
  }
  return out;
}

bool is_weapon_class(std::string_view item_class) {
  return std::any_of(kTable.begin(), kTable.end(), [&](const EquipmentRow& row) {
    return row.item_class == item_class && row.category.starts_with("weapon");
  });
}

// The class of the wanted base differs from the item's, so the item does
// not count for this piece.
bool other_class(const Gear& gear, const Item& item, const ModPool* pool) {
  // Whatever is unknown counts as no mismatch: without a pool, a wanted base, an item class or a
  // table row for the base, the item stays in and its fit decides.
  if (!pool || !gear.base || !item.item_class) return false;
  std::optional<EquipmentRow> row = base_class(*pool, *gear.base);
  return row && row->item_class != *item.item_class;
}

// Compares by item_eq, not by address, so a checked item equal to the worn one counts as worn; two
// slots holding equal rings both answer yes.
bool wears(const Build& build, GearSlot slot, const Item& item) {
  auto it = build.worn.find(slot);
  return it != build.worn.end() && item_eq(it->second, item);
}

}  // namespace

Result<GearSlot> read_gear_slot(std::string_view text) {
  if (std::optional<GearSlot> slot = enum_from_name<GearSlot>(text)) return *slot;
  return fail(ErrorKind::unreadable, "unknown variant `" + std::string(text) + "`, expected " + slot_names_list());
}

Result<GearSlot> read_gear_slot_arg(const Json& value) {
  if (value.is_string()) return read_gear_slot(value.get_ref<const std::string&>());
  if (value.is_object()) {
    // The size is tested first, since an empty object has no first entry to read. {"helmet": null}
    // reads as helmet, while {"helmet": 1} fails like an object with two keys.
    if (value.size() == 1 && value.begin().value().is_null()) return read_gear_slot(value.begin().key());
    return fail(ErrorKind::unreadable, "invalid value: map, expected map with a single key");
  }
  return fail(ErrorKind::unreadable, "invalid type: " + describe_json(value) + ", expected string or map");
}

const std::array<EquipmentRow, kEquipmentRows>& equipment_table() { return kTable; }

const EquipmentRow* equipment_row_of_tag(std::string_view tag) {
  for (const EquipmentRow& row : kTable) {
    if (row.tag == tag) return &row;
  }
  return nullptr;
}

std::optional<std::string_view> gear_slot_tag(GearSlot slot) {
  switch (slot) {
    case GearSlot::weapon1:
    case GearSlot::offhand1:
    case GearSlot::weapon2:
    case GearSlot::offhand2:
      return std::nullopt;
    case GearSlot::helmet:
      return "helmet";
    case GearSlot::body:
      return "body_armour";
    case GearSlot::gloves:
      return "gloves";
    case GearSlot::boots:
      return "boots";
    case GearSlot::amulet:
      return "amulet";
    case GearSlot::belt:
      return "belt";
    case GearSlot::ring1:
    case GearSlot::ring2:
      return "ring";
    case GearSlot::life_flask:
      return "life_flask";
    case GearSlot::mana_flask:
      return "mana_flask";
    case GearSlot::charm1:
    case GearSlot::charm2:
    case GearSlot::charm3:
      return "utility_flask";
  }
  return std::nullopt;
}

bool slot_accepts(GearSlot slot, std::string_view item_class) {
  // A slot with a tag takes one class, that of the tag's first row. The other four take every
  // weapon class, off-hands included; "Quivers" passes for offhand1 but not for weapon1.
  if (std::optional<std::string_view> tag = gear_slot_tag(slot)) {
    const EquipmentRow* row = equipment_row_of_tag(*tag);
    return row && row->item_class == item_class;
  }
  if (is_weapon_class(item_class)) return true;
  const bool offhand = slot == GearSlot::offhand1 || slot == GearSlot::offhand2;
  return offhand &&
         std::find(std::begin(kOffhandClasses), std::end(kOffhandClasses), item_class) != std::end(kOffhandClasses);
}

std::optional<EquipmentRow> gear_class_of_tags(const std::vector<std::string>& tags) {
  const bool two_handed = std::find(tags.begin(), tags.end(), "two_hand_weapon") != tags.end();
  // Classes that name no handedness, such as "Bows", are not passed over either way. The tags
  // "mace" and "two_hand_weapon" skip "One Hand Maces" and give "Two Hand Maces"; "mace" alone
  // gives the one-handed row. With several matching tags the row order decides, not the order of
  // the tags.
  const std::string_view passed_over = two_handed ? "One Hand" : "Two Hand";
  for (const EquipmentRow& row : kTable) {
    if (row.item_class.starts_with(passed_over)) continue;
    if (std::find(tags.begin(), tags.end(), row.tag) != tags.end()) return row;
  }
  return std::nullopt;
}

std::optional<EquipmentRow> base_class(const ModPool& pool, std::string_view base) {
  const std::vector<std::string>* tags = base_of_item(pool.bases, base);
  if (!tags) return std::nullopt;
  return gear_class_of_tags(*tags);
}

// 2 of 3 gives 200 / 3 = 66; dividing before multiplying would give 0 for every partial fit.
std::uint64_t fit_percent(const GearFit& fit) { return fit.have * 100 / (fit.of == 0 ? 1 : fit.of); }

GearFit gear_fit(const Gear& gear, const Item& item) {
  GearFit fit;
  if (gear.unique) {
    fit.have = item.rarity == Rarity::unique && item.name == *gear.unique ? 1 : 0;
    fit.of = 1;
    return fit;
  }
  if (!gear.mods.empty()) {
    std::unordered_map<std::string, double> sums;
    for (const ItemMod& mod : item.mods) {
      for (const std::string& line : mod.lines) {
        StatLineKey key = stat_line_key(line, mod.increase.has_value(), mod.increase.value_or(0));
        // Lines with the same key add up across mods: means of 20 and 25 give 45 and meet a wanted
        // 40. Only the key string is moved from, so `mean` can still be read.
        sums[std::move(key.key)] += key.mean;
      }
    }
    fit.met.reserve(gear.mods.size());
    for (const std::string& line : gear.mods) {
      StatLineKey wanted = stat_line_key(line, false, 0);
      auto it = sums.find(wanted.key);
      // The small allowance keeps a sum that equals the wanted value from failing through
      // floating-point rounding.
      const bool met = it != sums.end() && std::fabs(it->second) + 1e-9 >= std::fabs(wanted.mean);
      fit.met.push_back(met);
      fit.have += met ? 1 : 0;
    }
    fit.of = gear.mods.size();
    return fit;
  }
  // The base may stand anywhere in the line, so words around it do not matter. Gear that names no
  // unique, lines or base ends at 0 of 1.
  const std::string& line = item.base_line ? *item.base_line : item.name;
  fit.have = gear.base && line.find(*gear.base) != std::string::npos ? 1 : 0;
  fit.of = 1;
  return fit;
}

std::optional<GearFit> gear_slot_names(const std::map<GearSlot, Item>& worn, const Gear& gear, const ModPool* pool) {
  auto it = worn.find(gear.slot);
  if (it == worn.end()) return std::nullopt;
  if (other_class(gear, it->second, pool)) return std::nullopt;
  return gear_fit(gear, it->second);
}

std::optional<GearChoice> pob_slot_table(const Build& build, const Item& item, const ModPool* pool) {
  if (!item.item_class || build.stage >= build.stages.size()) return std::nullopt;
  const Stage& stage = build.stages[build.stage];
  std::optional<GearChoice> best;
  for (const Gear& gear : stage.gear) {
    if (!slot_accepts(gear.slot, *item.item_class) || other_class(gear, item, pool)) continue;
    // The pointer leads into the build's own gear list, so the choice must not outlive the build
    // or a change to that list.
    GearChoice candidate{&gear, gear_fit(gear, item)};
    if (!best) {
      best = std::move(candidate);
      continue;
    }
    const bool later_wears = wears(build, gear.slot, item);
    const bool best_wears = wears(build, best->gear->slot, item);
    bool preferred = false;
    if (later_wears != best_wears) {
      preferred = later_wears;
    } else if (fit_percent(candidate.fit) != fit_percent(best->fit)) {
      // The percentage ranks before the count: 1 of 1 (100) beats 3 of 4 (75).
      preferred = fit_percent(candidate.fit) > fit_percent(best->fit);
    } else if (candidate.fit.have != best->fit.have) {
      // Reached on equal percentages: 2 of 4 and 1 of 2 both give 50, and the larger count wins.
      preferred = candidate.fit.have > best->fit.have;
    } else {
      // With two ring entries of equal fit, ring1 in use and ring2 free, the later ring2 entry
      // takes over. In any other tie this is false and the earlier entry stays.
      preferred = !build.worn.contains(gear.slot) && build.worn.contains(best->gear->slot);
    }
    if (preferred) best = std::move(candidate);
  }
  return best;
}

}  // namespace brindlet
