// How a checked item fits the player's active build: the gear slots, the
// fit a price check's card shows, and the small interface through which the
// price check reads and changes a build.
//
// The builds store itself (builds.json, its gear entries and the choice of
// the entry an item fits) belongs to the builds subsystem, which implements
// `FitBuild` and `EditableBuild` over its own build record. The price check
// relies only on what these interfaces say; until a store implements them
// no build is ever active (trade/builds_seam.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/json_record.h"
#include "item/item.h"
#include "item/mods.h"

namespace brindlet {

// A gear slot; the codes order the slots.
enum class GearSlot : std::uint8_t {
  weapon1,
  offhand1,
  weapon2,
  offhand2,
  helmet,
  body,
  gloves,
  boots,
  amulet,
  belt,
  ring1,
  ring2,
  life_flask,
  mana_flask,
  charm1,
  charm2,
  charm3,
};

inline constexpr std::size_t kGearSlotCount = 17;

// Every slot, in code order.
constexpr std::array<GearSlot, kGearSlotCount> all_gear_slots() {
  std::array<GearSlot, kGearSlotCount> slots{};
  for (std::size_t i = 0; i < kGearSlotCount; ++i) slots[i] = static_cast<GearSlot>(i);
  return slots;
}

// The gear entry of a build's current stage that an item goes into, and how
// well the item meets it (the answer of `pob_slot_table`).
struct SlotFit {
  GearSlot slot = GearSlot::weapon1;
  std::vector<std::string> wanted;  // the entry's wanted modifier lines, in order
  std::vector<bool> met;            // one flag per wanted line; may be shorter
  std::uint64_t have = 0;           // how many wanted lines the item meets
  std::uint64_t of = 0;             // how many there are
};

// The active build as the price check reads it. An implementation is a
// copy taken under the builds store's lock, read afterwards with no lock.
class FitBuild {
 public:
  virtual ~FitBuild() = default;
  virtual std::string_view name() const = 0;
  // The stage names in order, and the index of the current one, which may
  // lie outside them.
  virtual std::vector<std::string_view> stage_names() const = 0;
  virtual std::size_t stage() const = 0;
  // The item worn in a slot; null when none is.
  virtual const Item* worn(GearSlot slot) const = 0;
  // pob_slot_table: the gear entry of the current stage that the item fits
  // best, with its fit; none when the item fits no entry. `pool` is the
  // published mod pool, null while none is loaded.
  virtual std::optional<SlotFit> slot_table(const Item& item, const ModPool* pool) const = 0;
};

// A build inside a builds change: the copy that is saved and, only when the
// save succeeds, put in the store's place.
class EditableBuild : public FitBuild {
 public:
  // Wears the item in the slot, replacing what was worn there; none takes
  // off what was worn there.
  virtual void set_worn(GearSlot slot, std::optional<Item> item) = 0;
};

// The name of the current stage; empty when the stage index lies outside
// the build's stages.
std::string current_stage_name(const FitBuild& build);

// One wanted modifier line of the build's gear and whether the item meets it.
struct ModMark {
  std::string text;
  bool met = false;

  bool operator==(const ModMark&) const = default;
};

// The "build" of a check in the price view.
struct BuildFit {
  std::string build;  // the active build's name
  std::string stage;  // its current stage's name, or empty
  GearSlot slot = GearSlot::weapon1;
  std::vector<ModMark> mods;
  std::uint64_t have = 0;
  std::uint64_t of = 0;
  bool worn = false;  // the build wears this very item in that slot

  bool operator==(const BuildFit&) const = default;
};

// A slot's value name, e.g. "life_flask".
void write_gear_slot(JsonWriter& w, GearSlot slot);

// The key "mods" and the list of {"text", "met"} objects.
void write_mod_marks(JsonWriter& w, const std::vector<ModMark>& marks);

// The key "build" and the fit's object, or null without one.
void write_build_fit_field(JsonWriter& w, const std::optional<BuildFit>& fit);

// The fit of one item to the build; none when the item fits no gear entry,
// or meets none of the entry's wanted lines and is not the one worn there.
std::optional<BuildFit> build_fit(const FitBuild& build, const Item& item, const ModPool* pool);

template <>
struct JsonEnum<GearSlot> {
  static constexpr std::array names{
      std::string_view("weapon1"),    std::string_view("offhand1"),   std::string_view("weapon2"),
      std::string_view("offhand2"),   std::string_view("helmet"),     std::string_view("body"),
      std::string_view("gloves"),     std::string_view("boots"),      std::string_view("amulet"),
      std::string_view("belt"),       std::string_view("ring1"),      std::string_view("ring2"),
      std::string_view("life_flask"), std::string_view("mana_flask"), std::string_view("charm1"),
      std::string_view("charm2"),     std::string_view("charm3")};
};

}  // namespace brindlet
