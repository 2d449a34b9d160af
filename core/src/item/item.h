// The parsed item: what is known of one game item after reading its copied
// text, its one JSON form, shared by every store that keeps an item (price
// history, builds, synced price checks), and the reader of the English text
// the game copies (Ctrl+C, and Ctrl+Alt+C with modifier headers).
//
// JSON: an object with the 18 keys of `Item` in declared order (or, on
// reading, an array of the 18 values in that order). Optional values are
// written as null; enumerations as their lower-case names; "properties" as
// two-element arrays [name, number]; floats by `write_float`, so they are
// never written as anything but finite numbers or null.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/json_record.h"

namespace brindlet {

enum class Rarity : std::uint8_t { normal, magic, rare, unique, currency, gem, other };

// Where a modifier comes from. The parser gives the first eight; `sanctum`
// and `pseudo` are kinds of trade-site stats only.
enum class ModKind : std::uint8_t {
  explicit_,
  fractured,
  desecrated,
  crafted,
  implicit,
  enchant,
  rune,
  skill,
  sanctum,
  pseudo,
};

enum class Affix : std::uint8_t { prefix, suffix };

// Numeric facts of an item. Items' properties use aps, crit, ar, ev, es,
// ward, block and spirit; the others are the derived and header values a
// price check's property filters offer.
enum class FactKind : std::uint8_t {
  dps,
  pdps,
  edps,
  aps,
  crit,
  ar,
  ev,
  es,
  ward,
  block,
  spirit,
  rune_sockets,
  ilvl,
  quality,
  gem_level,
};

// Average weapon damage by type: the sum over the ranges of (low + high) / 2.
struct Damage {
  double physical = 0.0;
  double elemental = 0.0;  // fire, cold, lightning and elemental lines together
  double chaos = 0.0;

  bool operator==(const Damage&) const = default;
};

// One numeric property line, in JSON the array [kind name, value].
struct ItemProperty {
  FactKind kind = FactKind::ar;
  double value = 0.0;

  bool operator==(const ItemProperty&) const = default;
};

// One group of modifier lines. From a plain copy: a run of consecutive lines
// of one kind from one block, with no affix, name, tier or increase. From an
// advanced copy: one header and the lines up to the next header.
struct ItemMod {
  ModKind kind = ModKind::explicit_;
  std::optional<Affix> affix;
  std::optional<std::string> name;
  std::optional<std::uint32_t> tier;
  std::optional<std::uint32_t> increase;
  std::vector<std::string> lines;

  bool operator==(const ItemMod&) const = default;
};

// Equality compares every field; floats by numeric equality, so a value that
// is not a number equals nothing.
struct Item {
  std::optional<std::string> item_class;  // JSON "class"
  Rarity rarity = Rarity::normal;
  std::string name;
  std::optional<std::string> base_line;
  std::optional<std::uint32_t> item_level;
  std::optional<std::uint32_t> quality;
  std::uint32_t sockets = 0;
  std::optional<std::uint32_t> gem_level;
  std::optional<std::uint32_t> stack_size;
  std::optional<std::uint32_t> requires_level;
  std::optional<std::string> note;
  bool unidentified = false;
  bool corrupted = false;
  bool mirrored = false;
  bool sanctified = false;
  Damage damage;
  std::vector<ItemProperty> properties;
  std::vector<ItemMod> mods;

  bool operator==(const Item&) const = default;
};

// Appends the item's JSON object (compact or indented, as the writer is).
void write_item(JsonWriter& w, const Item& item);

// Reads an item from a parsed JSON value: an object by its keys (unknown
// keys skipped, required keys named when missing) or an array of the 18
// values in declared order.
Result<Item> read_item(const Json& value);

// The item as compact JSON text.
std::string item_json_text(const Item& item);

// The most bytes of a copied text that can be an item. The game's largest
// copies (a quiver or bow in Thai, advanced form) stay under 2 KiB; the
// clipboard may hold anything, and a larger text is refused whole rather
// than read line by line.
inline constexpr std::size_t kMostItemTextBytes = 64 * 1024;

// Reads an English item copy: blocks of lines between "--------" lines, the
// header first (class, rarity, names), then properties, requirements,
// sockets, item level, modifier blocks and fixed lines. None when the text
// is no item (longer than `kMostItemTextBytes`, no blocks, no rarity line
// where one belongs, no name line).
std::optional<Item> parse_item_text(std::string_view text);

// The text with the game's chat-link markup resolved: "[A|B]" reads as "B"
// and "[A]" as "A". A "[" without its "]" on the same line stays as it is.
std::string remove_link_markup(std::string_view text);

// Appends a block's modifier lines to `mods`: consecutive lines of one kind
// (the line's tag, else `default_kind`) form one mod; reminder lines and
// the place-holders of unrevealed modifiers ("Desecrated Prefix",
// "Desecrated Suffix") are left out; a call never continues a mod of an
// earlier call.
void add_mod_lines(const std::vector<std::string_view>& lines, ModKind default_kind, std::vector<ItemMod>& mods);

struct TaggedLine {
  std::string_view text;        // the line without its tag
  std::optional<ModKind> kind;  // the tag's kind, none without a tag
};

// Splits a trailing kind tag such as " (implicit)" or " (rune)" off a line.
TaggedLine split_mod_tag(std::string_view line);

// The lines without reminder text: a line that begins with "(" opens it, and
// it runs to the first line that ends with ")".
std::vector<std::string_view> skip_reminder_lines(const std::vector<std::string_view>& lines);

// The first run of ASCII digits in the text, when it fits 32 bits.
std::optional<std::uint32_t> leading_integer(std::string_view text);

// A decimal number after leading "+" signs, with "," separators removed;
// none for an empty or unreadable number (a leading "-" among them).
std::optional<double> parse_number(std::string_view text);

// The summed averages of "low-high" ranges separated by ", ".
double average_damage(std::string_view value);

// The current size of a "Stack Size" value ("1,234/5,000" gives 1234).
std::optional<std::uint32_t> stack_size_value(std::string_view value);

template <>
struct JsonEnum<Rarity> {
  static constexpr std::array names{std::string_view("normal"), std::string_view("magic"),    std::string_view("rare"),
                                    std::string_view("unique"), std::string_view("currency"), std::string_view("gem"),
                                    std::string_view("other")};
};

template <>
struct JsonEnum<ModKind> {
  static constexpr std::array names{std::string_view("explicit"),   std::string_view("fractured"),
                                    std::string_view("desecrated"), std::string_view("crafted"),
                                    std::string_view("implicit"),   std::string_view("enchant"),
                                    std::string_view("rune"),       std::string_view("skill"),
                                    std::string_view("sanctum"),    std::string_view("pseudo")};
};

template <>
struct JsonEnum<Affix> {
  static constexpr std::array names{std::string_view("prefix"), std::string_view("suffix")};
};

template <>
struct JsonEnum<FactKind> {
  static constexpr std::array names{
      std::string_view("dps"),   std::string_view("pdps"),    std::string_view("edps"),
      std::string_view("aps"),   std::string_view("crit"),    std::string_view("ar"),
      std::string_view("ev"),    std::string_view("es"),      std::string_view("ward"),
      std::string_view("block"), std::string_view("spirit"),  std::string_view("rune_sockets"),
      std::string_view("ilvl"),  std::string_view("quality"), std::string_view("gem_level")};
};

template <>
struct JsonFields<Damage> {
  static constexpr std::string_view name = "Damage";
  static constexpr auto fields =
      std::make_tuple(json_required("physical", &Damage::physical), json_required("elemental", &Damage::elemental),
                      json_required("chaos", &Damage::chaos));
};

// A property is the two-element array [kind, value], nothing else.
template <>
struct JsonCodec<ItemProperty> {
  static Result<ItemProperty> read(const Json& v);
  static void write(JsonWriter& w, const ItemProperty& p);
};

template <>
struct JsonFields<ItemMod> {
  static constexpr std::string_view name = "ItemMod";
  static constexpr auto fields =
      std::make_tuple(json_required("kind", &ItemMod::kind), json_field("affix", &ItemMod::affix),
                      json_field("name", &ItemMod::name), json_field("tier", &ItemMod::tier),
                      json_field("increase", &ItemMod::increase), json_required("lines", &ItemMod::lines));
};

template <>
struct JsonFields<Item> {
  static constexpr std::string_view name = "Item";
  static constexpr auto fields =
      std::make_tuple(json_field("class", &Item::item_class), json_required("rarity", &Item::rarity),
                      json_required("name", &Item::name), json_field("base_line", &Item::base_line),
                      json_field("item_level", &Item::item_level), json_field("quality", &Item::quality),
                      json_required("sockets", &Item::sockets), json_field("gem_level", &Item::gem_level),
                      json_field("stack_size", &Item::stack_size), json_field("requires_level", &Item::requires_level),
                      json_field("note", &Item::note), json_required("unidentified", &Item::unidentified),
                      json_required("corrupted", &Item::corrupted), json_required("mirrored", &Item::mirrored),
                      json_required("sanctified", &Item::sanctified), json_required("damage", &Item::damage),
                      json_required("properties", &Item::properties), json_required("mods", &Item::mods));
};

}  // namespace brindlet
