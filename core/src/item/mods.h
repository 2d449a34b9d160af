// The modifier pool: base items and modifier families with their tiers,
// condensed from a community export of the game's data ("mods" and
// "base_items"), kept as "mods.json", and turned into the mods view of a
// checked item: every family that can roll on the item's base, with a short
// name, its best roll and the value ranges and levels of all its tiers.
//
// Export reading: each file is one JSON object of records keyed by record
// id. A record id given twice: the later record wins; a key given twice
// inside a record makes the export unreadable. Records are visited in
// ascending order of their ids.
//
// A pool is built whole and never changed; readers share it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_record.h"
#include "base/result.h"
#include "item/item.h"
#include "item/stats.h"

namespace brindlet {

// One spawn weight of an export modifier.
struct RawSpawnWeight {
  std::string tag;
  std::uint32_t weight = 0;
};

// One modifier of the export's mods file.
struct RawExportMod {
  std::string domain;
  std::string generation_type;
  std::string name;
  std::vector<RawSpawnWeight> spawn_weights;
  std::uint32_t required_level = 0;
  std::optional<std::string> text;
  std::string type;
};

// One base item of the export's base_items file.
struct RawBase {
  std::string domain;
  std::string name;
  std::string release_state;
  std::vector<std::string> tags;
};

// Whether a tier may spawn on bases with the tag (its weight is above 0).
struct Spawn {
  std::string tag;
  bool allowed = false;

  bool operator==(const Spawn&) const = default;
};

// One tier of a family.
struct Row {
  std::string name;
  std::uint32_t level = 0;  // required level
  std::string text;         // ranges written as in an advanced copy: "+10(10-19) to maximum Life"
  std::vector<Spawn> spawns;

  bool operator==(const Row&) const = default;
};

struct Base {
  std::string domain;
  std::vector<std::string> tags;

  bool operator==(const Base&) const = default;
};

// The tiers of one modifier type in one domain and affix, highest level
// first.
struct Family {
  Affix affix = Affix::prefix;
  std::string domain;
  std::vector<Row> rows;

  bool operator==(const Family&) const = default;
};

struct ModPool {
  TextMap<Base> bases;  // by base name
  std::vector<Family> families;

  bool operator==(const ModPool&) const = default;
};

// Condenses the export's two texts into a pool; none when a text is not an
// object of valid records, or when no base or no family is kept.
std::optional<ModPool> read_mod_export(std::string_view mods_text, std::string_view base_items_text);

// An export modifier text in the pool's form: "[Link|Shown]" links give
// their shown part, "(a-b)" ranges become "a(a-b)".
std::string convert_mod_text(std::string_view text);

// The pool as "mods.json" text (compact; bases in name order).
std::string write_mod_pool(const ModPool& pool);

// Reads "mods.json": records as objects (keys in any order, unknown keys
// skipped) or arrays of their values; a missing or repeated key, another
// "affix" than "prefix" or "suffix", or a spawn that is not [text, boolean]
// makes the whole text unreadable.
Result<ModPool> read_mod_pool(std::string_view text);

// The tags of the base named by the longest run of words of the base line
// (the later of equally long ones), or none.
const std::vector<std::string>* base_of_item(const TextMap<Base>& bases, std::string_view base_line);

// The rows of one family that can roll on a base.
struct FamilyRows {
  Affix affix = Affix::prefix;
  std::vector<const Row*> rows;
};

// Walks the families of one domain, giving those with rows that can roll on
// the base, in family order. Holds references into the families and the
// base, which must outlive it.
class RollableRows {
 public:
  RollableRows(const std::vector<Family>& families, std::string domain, const Base& base);
  std::optional<FamilyRows> next();

 private:
  const std::vector<Family>& families_;
  std::string domain_;
  const Base& base_;
  std::size_t at_ = 0;
};

RollableRows rollable_rows(const std::vector<Family>& families, std::string_view domain, const Base& base);

// Whether a row can roll on bases with these tags: the first spawn whose tag
// the base has decides.
bool row_can_roll(const Row& row, const std::vector<std::string>& tags);

struct ModTier {
  double low = 0;
  double high = 0;
  std::uint32_t level = 0;
  std::string roll;

  bool operator==(const ModTier&) const = default;
};

struct RollableStat {
  std::vector<std::string> ids;
  std::string text;  // template form
  bool lower = false;
  std::vector<ModTier> tiers;  // empty when some row does not give the stat

  bool operator==(const RollableStat&) const = default;
};

struct RollableMod {
  Affix affix = Affix::prefix;
  std::string name;
  std::string best;
  std::vector<RollableStat> stats;

  bool operator==(const RollableMod&) const = default;
};

// The stats a pool text (lines joined by "\n") matches, as an explicit
// modifier of the item's class with the given increase.
std::vector<StatMatch> match_mod_text(std::string_view text, const Item& item, std::optional<std::uint32_t> increase,
                                      const StatIndex& index);

// One family of `rollable_rows` as the mods view shows it; none when its top
// tier matches no stat.
std::optional<RollableMod> describe_mod(const FamilyRows& family, const Item& item, const StatIndex& index);

// The tiers of the stat with these ids over all rows; none when a row does
// not give it with a value.
std::optional<std::vector<ModTier>> mod_range_texts(const std::vector<const Row*>& rows,
                                                    const std::vector<std::vector<StatMatch>>& matches,
                                                    const std::vector<std::string>& ids);

// "10-19", "1-2 to 3-5", "20-30%": the ranges of a match's numbers.
std::string range_text(const StatMatch& match);

// The text with its numbers as "#": "+10 to maximum Life" -> "# to maximum Life".
std::string word_template(std::string_view text);

// "Maximum Life" for "# to maximum Life", "Adds Fire Damage" for
// "Adds # to # Fire Damage".
std::string stat_short_name(std::string_view matched_text);

// Prefixes first, then by lower-cased name; a stable sort.
void sort_mod_rows(std::vector<RollableMod>& mods);

template <>
struct JsonFields<ModTier> {
  static constexpr std::string_view name = "ModTier";
  static constexpr auto fields =
      std::make_tuple(json_required("low", &ModTier::low), json_required("high", &ModTier::high),
                      json_required("level", &ModTier::level), json_required("roll", &ModTier::roll));
};

template <>
struct JsonFields<RollableStat> {
  static constexpr std::string_view name = "RollableStat";
  static constexpr auto fields =
      std::make_tuple(json_required("ids", &RollableStat::ids), json_required("text", &RollableStat::text),
                      json_required("lower", &RollableStat::lower), json_required("tiers", &RollableStat::tiers));
};

template <>
struct JsonFields<RollableMod> {
  static constexpr std::string_view name = "RollableMod";
  static constexpr auto fields =
      std::make_tuple(json_required("affix", &RollableMod::affix), json_required("name", &RollableMod::name),
                      json_required("best", &RollableMod::best), json_required("stats", &RollableMod::stats));
};

}  // namespace brindlet
