/*
 * Turns the text copied from a game item into an Item, and reads and writes items as JSON.
 * parse_item_text cleans the text, cuts it into sections at the separator lines and takes class,
 * rarity and name from the first one. It then tries the later sections in a fixed order: braced
 * modifier headers, tagged lines, a granted skill, properties. They all fill the same Item, whose
 * mods keep the order in which they were added. A section that none of these claims may become the
 * explicit modifiers, which is decided after the last section has been looked at.
 */
#include "item/item.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "base/unicode_text.h"

namespace brindlet {

// The position in the array is the format: kind first, value second, just as write puts them out.
// The length is checked before either element is touched, and an error in the kind is returned
// before the value is read.
Result<ItemProperty> JsonCodec<ItemProperty>::read(const Json& v) {
  if (!v.is_array()) return detail::invalid_type(v, "a property pair [kind, value]");
  if (v.size() != 2) {
    return fail("invalid length " + std::to_string(v.size()) + ", expected a property pair [kind, value]");
  }
  auto kind = read_as<FactKind>(v[0]);
  if (!kind) return std::move(kind).take_error();
  auto value = read_as<double>(v[1]);
  if (!value) return std::move(value).take_error();
  return ItemProperty{*kind, *value};
}

void JsonCodec<ItemProperty>::write(JsonWriter& w, const ItemProperty& p) {
  w.begin_array();
  write_as(w, p.kind);
  w.float64(p.value);
  w.end_array();
}

void write_item(JsonWriter& w, const Item& item) { write_as(w, item); }

Result<Item> read_item(const Json& value) { return read_as<Item>(value); }

std::string item_json_text(const Item& item) { return to_json_text(item); }

}  // namespace brindlet

// ---------------------------------------------------------------------------
// Reading the copied text.

namespace brindlet {
namespace {

using Lines = std::vector<std::string_view>;

// Compared with a whole trimmed line, so a longer or shorter run of dashes is ordinary text.
constexpr std::string_view kSeparator = "--------";
constexpr std::string_view kCannotUse = "You cannot use this item. Its stats will be ignored";
constexpr std::string_view kEmDash = "\xE2\x80\x94";

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Cuts the text into blocks of trimmed, non-empty lines.
std::vector<Lines> split_sections(std::string_view text) {
  // Starts with one empty section so that back() is valid before the first separator. The lines
  // are views into `text`, which must outlive them.
  std::vector<Lines> sections(1);
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = trim_white(text.substr(pos, end - pos));
    if (line == kSeparator) {
      sections.emplace_back();
    } else if (!line.empty()) {
      sections.back().push_back(line);
    }
    pos = end + 1;
  }
  // Dropped here, so that callers may use front() and back() of a section without a check. Two
  // separators in a row leave no trace.
  std::erase_if(sections, [](const Lines& s) { return s.empty(); });
  return sections;
}

Rarity rarity_of(std::string_view line) {
  if (line == "Rarity: Normal") return Rarity::normal;
  if (line == "Rarity: Magic") return Rarity::magic;
  if (line == "Rarity: Rare") return Rarity::rare;
  if (line == "Rarity: Unique") return Rarity::unique;
  if (line == "Rarity: Currency") return Rarity::currency;
  if (line == "Rarity: Gem") return Rarity::gem;
  // Quest items count as normal, so they get no explicit modifiers from untagged lines.
  if (line == "Rarity: Quest") return Rarity::normal;
  return Rarity::other;
}

std::optional<FactKind> property_of(std::string_view key) {
  if (key == "Armour") return FactKind::ar;
  if (key == "Evasion Rating") return FactKind::ev;
  if (key == "Energy Shield") return FactKind::es;
  if (key == "Runic Ward") return FactKind::ward;
  if (key == "Block chance" || key == "Block Chance") return FactKind::block;
  if (key == "Spirit") return FactKind::spirit;
  if (key == "Attacks per Second") return FactKind::aps;
  if (key == "Critical Hit Chance") return FactKind::crit;
  return std::nullopt;
}

// Counts the tokens that are exactly "S": "S S S" gives 3, and an empty value gives 0.
std::size_t count_sockets(std::string_view value) {
  std::size_t n = 0;
  for (auto token : split_white(value)) {
    if (token == "S") ++n;
  }
  return n;
}

// Reads one line of a property block; true when one of its rules took it.
bool read_property_line(std::string_view line, Item& item) {
  if (line == "Mirrored") {
    item.mirrored = true;
    return true;
  }
  if (line == "Corrupted" || line == "Twice Corrupted") {
    item.corrupted = true;
    return true;
  }
  if (line == "Sanctified") {
    item.sanctified = true;
    return true;
  }
  if (line == "Unidentified" || (line.size() >= 19 && starts_with(line, "Unidentified (Tier "))) {
    item.unidentified = true;
    return true;
  }
  // Nothing is stored, but the line must count as taken: otherwise a block holding just this line
  // could be mistaken for the explicit modifiers.
  if (line == "Fractured Item") return true;

  // Splits at the first ": ", so a note that contains another one keeps it in its value.
  std::size_t colon = line.find(": ");
  if (colon == std::string_view::npos) return false;
  std::string_view key = line.substr(0, colon);
  std::string_view value = line.substr(colon + 2);

  if (key == "Note") {
    item.note = std::string(value);
  } else if (key == "Level") {
    // Outside gems the line stays unclaimed, and whether its block counts as recognised depends on
    // the block's other lines.
    if (item.rarity != Rarity::gem) return false;
    item.gem_level = leading_integer(value);
  } else if (key == "Item Level") {
    item.item_level = leading_integer(value);
  } else if (key == "Quality" || starts_with(key, "Quality (")) {
    item.quality = leading_integer(value);
  } else if (key == "Requires") {
    // "Level 65, 100 Str" gives 65. Requirements that do not begin with a level are still claimed,
    // with requires_level left unset.
    if (value.size() > 5 && starts_with(value, "Level ")) item.requires_level = leading_integer(value.substr(6));
  } else if (key == "Sockets") {
    item.sockets = static_cast<std::uint32_t>(count_sockets(value));
  } else if (key == "Stack Size") {
    item.stack_size = stack_size_value(value);
  } else if (key == "Physical Damage") {
    item.damage.physical += average_damage(value);
  } else if (key == "Fire Damage" || key == "Cold Damage" || key == "Lightning Damage" || key == "Elemental Damage") {
    // Adds up, because fire, cold and lightning can each have a line of their own: averages of 15
    // and 10 make 25 elemental.
    item.damage.elemental += average_damage(value);
  } else if (key == "Chaos Damage") {
    item.damage.chaos += average_damage(value);
  } else if (auto kind = property_of(key)) {
    // A known property whose value is no number adds nothing, yet the line still counts as
    // recognised.
    if (auto number = parse_number(value)) item.properties.push_back({*kind, *number});
  } else {
    return false;
  }
  return true;
}

// The text of `head` before its first double quote (all of it without one).
std::string_view before_quote(std::string_view head) { return head.substr(0, head.find('"')); }

// Reads a header line, which must be at least two characters long because the braces are cut off
// unseen. For { Prefix Modifier "Sturdy" (Tier: 3) — Defences — 20% Increased } the first piece
// gives an explicit prefix named Sturdy of tier 3, and a later piece gives the increase of 20.
ItemMod read_mod_header(std::string_view line) {
  std::string_view inner = line.substr(1, line.size() - 2);
  std::vector<std::string_view> parts;
  std::size_t pos = 0;
  while (true) {
    std::size_t dash = inner.find(kEmDash, pos);
    if (dash == std::string_view::npos) {
      parts.push_back(inner.substr(pos));
      break;
    }
    parts.push_back(inner.substr(pos, dash - pos));
    pos = dash + kEmDash.size();
  }
  std::string_view head = trim_white(parts.front());
  // Kind and affix are looked for before the quote, so that a modifier whose name contains
  // "Crafted" or "Prefix" is not misjudged.
  std::string_view words = before_quote(head);
  auto has = [&](std::string_view w) { return words.find(w) != std::string_view::npos; };

  ItemMod mod;
  // The first match wins, so the order matters: a header with both "Corruption" and "Implicit"
  // becomes an enchant. The affix is found separately, which lets a fractured modifier still be a
  // prefix.
  if (has("Fractured"))
    mod.kind = ModKind::fractured;
  else if (has("Desecrated"))
    mod.kind = ModKind::desecrated;
  else if (has("Crafted"))
    mod.kind = ModKind::crafted;
  else if (has("Corruption") || has("Enhancement"))
    mod.kind = ModKind::enchant;
  else if (has("Implicit"))
    mod.kind = ModKind::implicit;
  else
    mod.kind = ModKind::explicit_;

  if (has("Prefix"))
    mod.affix = Affix::prefix;
  else if (has("Suffix"))
    mod.affix = Affix::suffix;

  std::size_t open = head.find('"');
  if (open != std::string_view::npos) {
    std::size_t close = head.find('"', open + 1);
    // An empty or unclosed pair of quotes leaves the name empty.
    if (close != std::string_view::npos && close > open + 1)
      mod.name = std::string(head.substr(open + 1, close - open - 1));
  }
  constexpr std::string_view kTier = "(Tier: ";
  std::size_t tier = head.find(kTier);
  if (tier != std::string_view::npos) mod.tier = leading_integer(head.substr(tier + kTier.size()));

  constexpr std::string_view kIncreased = "% Increased";
  for (std::size_t i = 1; i < parts.size(); ++i) {
    std::string_view part = trim_white(parts[i]);
    if (ends_with(part, kIncreased)) {
      mod.increase = leading_integer(part.substr(0, part.size() - kIncreased.size()));
      break;
    }
  }
  return mod;
}

// Each header opens a modifier and the lines below it belong to that one; lines before the first
// header are dropped. A tag at the end of a line overrides the kind the header gave.
void read_advanced_section(const Lines& section, Item& item) {
  ItemMod* current = nullptr;
  for (std::string_view line : skip_reminder_lines(section)) {
    if (line.size() >= 2 && line.front() == '{' && line.back() == '}') {
      item.mods.push_back(read_mod_header(line));
      // push_back may move the vector's elements, so the pointer is taken anew after each one.
      // Nothing else may add to item.mods while this loop uses it.
      current = &item.mods.back();
      continue;
    }
    if (current == nullptr) continue;
    TaggedLine tagged = split_mod_tag(line);
    if (tagged.kind) current->kind = *tagged.kind;
    current->lines.emplace_back(tagged.text);
  }
}

}  // namespace

// Takes one tag off the end, with the space before it: "+12 to Strength (rune)" gives "+12 to
// Strength" and rune. The text returned is a view into `line`; without a known tag it is the whole
// line, with no kind.
TaggedLine split_mod_tag(std::string_view line) {
  static constexpr std::pair<std::string_view, ModKind> kTags[] = {
      {" (rune)", ModKind::rune},         {" (added rune)", ModKind::rune},     {" (enchant)", ModKind::enchant},
      {" (implicit)", ModKind::implicit}, {" (fractured)", ModKind::fractured}, {" (desecrated)", ModKind::desecrated},
      {" (crafted)", ModKind::crafted},
  };
  if (line.size() >= 7) {
    for (const auto& [tag, kind] : kTags) {
      if (ends_with(line, tag)) return {line.substr(0, line.size() - tag.size()), kind};
    }
  }
  return {line, std::nullopt};
}

std::vector<std::string_view> skip_reminder_lines(const std::vector<std::string_view>& lines) {
  std::vector<std::string_view> out;
  bool in_reminder = false;
  for (std::string_view line : lines) {
    // The opening and closing tests both run on the same line, so "(text)" is a complete reminder
    // by itself. One that never closes swallows all the lines after it.
    if (!in_reminder && !line.empty() && line.front() == '(') in_reminder = true;
    if (in_reminder) {
      if (!line.empty() && line.back() == ')') in_reminder = false;
      continue;
    }
    out.push_back(line);
  }
  return out;
}

// An unrevealed modifier shows only where it sits: no stat to search for,
// nor a line the trade site failed to know.
static bool unrevealed_mod_line(std::string_view text) {
  return text == "Desecrated Prefix" || text == "Desecrated Suffix";
}

// Neighbouring lines of one kind become one modifier: two rune lines followed by an untagged one
// give a rune modifier with two lines and one modifier of the default kind.
void add_mod_lines(const std::vector<std::string_view>& lines, ModKind default_kind, std::vector<ItemMod>& mods) {
  bool first = true;
  for (std::string_view line : skip_reminder_lines(lines)) {
    TaggedLine tagged = split_mod_tag(line);
    if (unrevealed_mod_line(trim_white(tagged.text))) continue;
    ModKind kind = tagged.kind.value_or(default_kind);
    // `first` keeps a new call from extending the last modifier of an earlier section, even when
    // the kinds agree. Skipped unrevealed lines leave it set.
    if (first || mods.empty() || mods.back().kind != kind) {
      ItemMod mod;
      mod.kind = kind;
      mod.lines.emplace_back(tagged.text);
      mods.push_back(std::move(mod));
    } else {
      mods.back().lines.emplace_back(tagged.text);
    }
    first = false;
  }
}

// Replaces [key|shown] by the part after the last bar, and [word] by the word: "[Fire|Fire
// Damage]" becomes "Fire Damage". A bracket that meets a line end or another "[" before its "]"
// stays as plain text, so "[a[b]" gives "[ab".
std::string remove_link_markup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '[') {
      const std::size_t close = text.find_first_of("]\n[", i + 1);
      if (close != std::string_view::npos && text[close] == ']') {
        std::string_view link = text.substr(i + 1, close - i - 1);
        const std::size_t bar = link.rfind('|');
        out.append(bar == std::string_view::npos ? link : link.substr(bar + 1));
        i = close + 1;
        continue;
      }
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

// The first run of digits, whatever stands before it: "+20% (augmented)" gives 20. A comma ends
// the run, so "1,234" gives 1, and a minus sign is ignored.
std::optional<std::uint32_t> leading_integer(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && !is_digit(text[start])) ++start;
  if (start == text.size()) return std::nullopt;
  std::uint64_t value = 0;
  for (std::size_t i = start; i < text.size() && is_digit(text[i]); ++i) {
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
    // Checked after every digit, so the 64-bit value cannot overflow however long the run is. Too
    // large a number gives nothing rather than a clamped value.
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// Unlike leading_integer this drops commas and keeps decimals: "+1,234.5 (augmented)" gives
// 1234.5. The number must come first, so "-3" gives nothing.
std::optional<double> parse_number(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && text[start] == '+') ++start;
  std::string digits;
  for (std::size_t i = start; i < text.size(); ++i) {
    char c = text[i];
    if (c == ',') continue;
    if (!is_digit(c) && c != '.') break;
    digits.push_back(c);
  }
  if (digits.empty()) return std::nullopt;
  double value = 0.0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed);
  // from_chars stops at a second point, so "1.2.3" is caught by the end not being reached.
  if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

double average_damage(std::string_view value) {
  double sum = 0.0;
  std::size_t pos = 0;
  while (true) {
    // Splits at comma and space, not at the comma alone: "1,000-1,200" stays one range and
    // averages 1100, while "10-20, 5-15" gives 15 + 10 = 25.
    std::size_t comma = value.find(", ", pos);
    std::string_view piece = value.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
    std::size_t dash = piece.find('-');
    if (dash != std::string_view::npos) {
      auto low = parse_number(piece.substr(0, dash));
      auto high = parse_number(piece.substr(dash + 1));
      if (low && high) sum += (*low + *high) * 0.5;
    }
    if (comma == std::string_view::npos) break;
    pos = comma + 2;
  }
  return sum;
}

// Joins all the digits before the slash, whatever separates them: "1,234/5,000" gives 1234, where
// leading_integer would stop at 1.
std::optional<std::uint32_t> stack_size_value(std::string_view value) {
  value = value.substr(0, value.find('/'));
  std::uint64_t n = 0;
  bool any = false;
  for (char c : value) {
    if (!is_digit(c)) continue;
    any = true;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    if (n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  if (!any) return std::nullopt;
  return static_cast<std::uint32_t>(n);
}

std::optional<Item> parse_item_text(std::string_view text) {
  if (text.size() > kMostItemTextBytes) return std::nullopt;
  // Bytes that are no UTF-8 become U+FFFD, so every text of the item can be
  // stored and read back as it is.
  const std::string clean = remove_link_markup(replace_all(lossy_utf8(text), "\xE2\x80\x8B", ""));
  // The sections hold views into `clean`, so it has to live until the end of the function; what
  // goes into the item is copied into strings.
  std::vector<Lines> sections = split_sections(clean);
  if (sections.empty()) return std::nullopt;

  Lines& header = sections.front();
  // The warning is followed by a separator that cuts the header in two, so the next section, with
  // the name, is joined back on. Erasing that second section leaves the reference to the first one
  // valid.
  if (header.back() == kCannotUse) {
    header.pop_back();
    if (sections.size() > 1) {
      header.insert(header.end(), sections[1].begin(), sections[1].end());
      sections.erase(sections.begin() + 1);
    }
    if (header.empty()) return std::nullopt;
  }

  Item item;
  std::size_t rarity_at = 0;
  constexpr std::string_view kClass = "Item Class: ";
  if (header[0].size() >= 12 && starts_with(header[0], kClass)) {
    item.item_class = std::string(header[0].substr(kClass.size()));
    rarity_at = 1;
  }
  // The class line may be absent, but without a rarity line and a name after it the text is not
  // taken for an item.
  if (rarity_at >= header.size() || !starts_with(header[rarity_at], "Rarity: ")) return std::nullopt;
  item.rarity = rarity_of(header[rarity_at]);
  if (rarity_at + 1 >= header.size()) return std::nullopt;
  item.name = std::string(header[rarity_at + 1]);
  if (rarity_at + 2 < header.size()) item.base_line = std::string(header[rarity_at + 2]);

  const bool has_explicits =
      item.rarity == Rarity::magic || item.rarity == Rarity::rare || item.rarity == Rarity::unique;
  bool advanced = false;
  // Once a block has given explicit lines, the unrecognised blocks after it
  // are flavour text and descriptions (a unique's poem, a waystone's usage
  // line), never the explicit block.
  bool explicits_read = false;
  const Lines* candidate = nullptr;
  for (std::size_t s = 1; s < sections.size(); ++s) {
    const Lines& section = sections[s];
    if (starts_with(section.front(), "{")) {
      read_advanced_section(section, item);
      advanced = true;
      continue;
    }
    bool tagged = false;
    for (auto line : section) {
      if (split_mod_tag(line).kind) {
        tagged = true;
        break;
      }
    }
    if (tagged) {
      Lines lines;
      for (auto line : skip_reminder_lines(section)) {
        auto kind = split_mod_tag(line).kind;
        // An item without explicit modifiers keeps only its tagged lines:
        // the others name things (a logbook's areas and factions).
        if (!kind && !has_explicits) continue;
        // Rune, enchant and implicit lines do not set the flag, since the explicit block may still
        // follow them.
        if (!kind || *kind == ModKind::fractured || *kind == ModKind::desecrated || *kind == ModKind::crafted) {
          explicits_read = true;
        }
        lines.push_back(line);
      }
      add_mod_lines(lines, ModKind::explicit_, item.mods);
      continue;
    }
    if (section.front().size() >= 14 && starts_with(section.front(), "Grants Skill: ")) {
      add_mod_lines(section, ModKind::skill, item.mods);
      continue;
    }
    bool recognised = false;
    // The call stands left of the || on purpose: the other way round, the first recognised line
    // would keep the rest of the block from being read.
    for (auto line : section) recognised = read_property_line(line, item) || recognised;
    // Only the first unclaimed block after the item level is kept. It is not added yet, because a
    // later section may bring braced headers or say that the item is unidentified, and either one
    // rules it out.
    if (!recognised && item.item_level && candidate == nullptr && !explicits_read) candidate = &section;
  }

  if (has_explicits && !advanced && !item.unidentified && candidate != nullptr) {
    add_mod_lines(*candidate, ModKind::explicit_, item.mods);
  }
  return item;
}

}  // namespace brindlet
