#include "builds/pob_xml.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/unicode_text.h"
#include "builds/build_code.h"
#include "builds/build_names.h"
#include "item/stats.h"
#include "overlay/stash_text.h"

namespace brindlet {

namespace {

// The planner's names of the slots; any other name is not gear.
std::optional<GearSlot> slot_of_name(std::string_view name) {
  static const std::map<std::string_view, GearSlot> kSlots = {
      {"Weapon 1", GearSlot::weapon1},      {"Weapon 2", GearSlot::offhand1},
      {"Weapon 1 Swap", GearSlot::weapon2}, {"Weapon 2 Swap", GearSlot::offhand2},
      {"Helmet", GearSlot::helmet},         {"Body Armour", GearSlot::body},
      {"Gloves", GearSlot::gloves},         {"Boots", GearSlot::boots},
      {"Amulet", GearSlot::amulet},         {"Belt", GearSlot::belt},
      {"Ring 1", GearSlot::ring1},          {"Ring 2", GearSlot::ring2},
      {"Flask 1", GearSlot::life_flask},    {"Flask 2", GearSlot::mana_flask},
      {"Charm 1", GearSlot::charm1},        {"Charm 2", GearSlot::charm2},
      {"Charm 3", GearSlot::charm3},
  };
  const auto found = kSlots.find(name);
  if (found == kSlots.end()) return std::nullopt;
  return found->second;
}

// The name without its namespace prefix.
std::string_view local_name(const char* name) {
  std::string_view full = name;
  const std::size_t colon = full.rfind(':');
  return colon == std::string_view::npos ? full : full.substr(colon + 1);
}

pugi::xml_node child_named(pugi::xml_node parent, std::string_view name) {
  for (pugi::xml_node child : parent.children()) {
    if (child.type() == pugi::node_element && local_name(child.name()) == name) return child;
  }
  return {};
}

// A Build attribute: missing, empty and "None" all mean absent.
std::optional<std::string> build_attribute(pugi::xml_node build, const char* name) {
  const pugi::xml_attribute attribute = build.attribute(name);
  if (!attribute) return std::nullopt;
  const std::string_view value = attribute.value();
  if (value.empty() || value == "None") return std::nullopt;
  return std::string(value);
}

// An unsigned decimal number with an optional leading "+"; anything else
// (a sign "-", another character, too large a value) is none.
template <class Number>
std::optional<Number> read_unsigned(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  Number value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A whole text read as a finite floating-point number.
std::optional<double> read_double(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// A rolled value in its shortest decimal form, never with an exponent.
std::string rolled_text(double value, bool decimals) {
  value = decimals ? std::round(value * 100) / 100 : std::round(value);
  if (value == 0) value = 0;  // no "-0"
  char buffer[400];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (error != std::errc()) return "0";
  return std::string(buffer, end);
}

// Every "(low-high)" range of the line replaced by the value rolled at
// `fraction` between its ends. A "(" that opens no such range stays.
std::string roll_ranges(std::string_view line, double fraction) {
  std::string out;
  std::size_t pos = 0;
  while (pos < line.size()) {
    const std::size_t open = line.find('(', pos);
    if (open == std::string_view::npos) break;
    out.append(line.substr(pos, open - pos));
    const std::size_t close = line.find(')', open + 1);
    std::optional<std::string> rolled;
    if (close != std::string_view::npos) {
      const std::string_view range = line.substr(open + 1, close - open - 1);
      // From the second character, so that a negative low end reads.
      const std::size_t dash = range.size() > 1 ? range.find('-', 1) : std::string_view::npos;
      if (dash != std::string_view::npos) {
        const std::optional<double> low = read_double(range.substr(0, dash));
        const std::optional<double> high = read_double(range.substr(dash + 1));
        if (low && high) {
          rolled = rolled_text(*low + (*high - *low) * fraction, range.find('.') != std::string_view::npos);
        }
      }
    }
    if (rolled) {
      out += *rolled;
      pos = close + 1;
    } else {
      out += '(';
      pos = open + 1;
    }
  }
  out.append(line.substr(pos));
  return out;
}

// One candidate line of an item as a wanted mod line, or none when it is a
// meta line, an enchantment or a rune, or holds no stat text.
std::optional<std::string> wanted_line(std::string_view line) {
  static constexpr std::string_view kMarks[] = {"Corrupted",       "Sanctified", "Unidentified",
                                                "Twice Corrupted", "Split",      "Mirrored"};
  if (line.find(": ") != std::string_view::npos || line.starts_with("Requires ")) return std::nullopt;
  for (std::string_view mark : kMarks) {
    if (line == mark) return std::nullopt;
  }
  double fraction = 0.5;
  while (line.starts_with('{')) {
    const std::size_t close = line.find('}');
    if (close == std::string_view::npos) break;
    const std::string_view tag = line.substr(1, close - 1);
    if (tag == "enchant" || tag == "rune") return std::nullopt;
    if (tag.starts_with("range:")) {
      if (const std::optional<double> read = read_double(tag.substr(6))) fraction = *read;
    }
    line.remove_prefix(close + 1);
  }
  std::string cleaned = roll_ranges(line, fraction);
  const StatValues values = stat_values(cleaned);
  std::string stat_text;
  for (std::size_t i = 0; i < values.parts.size(); ++i) {
    if (i > 0) stat_text += '#';
    stat_text += values.parts[i];
  }
  if (trim_white(stat_text).empty()) return std::nullopt;
  return cleaned;
}

// The text children of an element, joined; the elements inside it do not
// count.
std::string own_text(pugi::xml_node node) {
  std::string text;
  for (pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
  }
  return text;
}

// The trimmed, non-empty lines of an item's text, without control
// characters: no copied item has them, and builds.json would keep each one
// as a six-byte escape.
std::vector<std::string> item_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string line(trim_white(without_controls(text.substr(pos, end - pos))));
    if (!line.empty()) lines.push_back(line);
    pos = end + 1;
  }
  return lines;
}

std::string upper_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// The wanted gear of one exported item, without its slot; none when the
// item cannot be read.
std::optional<Gear> read_item(pugi::xml_node item) {
  const std::string text = own_text(item);
  const std::vector<std::string> lines = item_lines(text);
  constexpr std::string_view kRarity = "Rarity: ";
  if (lines.empty() || !lines[0].starts_with(kRarity)) return std::nullopt;
  const std::string rarity = upper_ascii(std::string_view(lines[0]).substr(kRarity.size()));
  const bool unique = rarity == "UNIQUE" || rarity == "RELIC";
  Gear gear;
  std::size_t next = 1;
  if (unique) {
    if (lines.size() < 3 || lines[1].size() > kGearLineBytes) return std::nullopt;
    gear.unique = lines[1];
    next = 2;
  } else if (rarity == "RARE") {
    // The rare's own name is not wanted: any rare of the base will do.
    if (lines.size() < 3) return std::nullopt;
    next = 2;
  } else if (lines.size() < 2) {
    return std::nullopt;
  }
  if (lines[next].size() > kGearLineBytes) return std::nullopt;
  gear.base = lines[next];
  if (unique) return gear;

  std::size_t body = next + 1;
  for (std::size_t i = body; i < lines.size(); ++i) {
    constexpr std::string_view kImplicits = "Implicits: ";
    if (!lines[i].starts_with(kImplicits)) continue;
    const std::size_t count =
        read_unsigned<std::size_t>(std::string_view(lines[i]).substr(kImplicits.size())).value_or(0);
    // The implicit lines come with the base; only the others are wanted.
    body = i + 1 + std::min(count, lines.size() - i - 1);
    break;
  }
  for (std::size_t i = body; i < lines.size() && gear.mods.size() < kMostGearMods; ++i) {
    if (lines[i].size() > kGearLineBytes) continue;
    if (std::optional<std::string> line = wanted_line(lines[i])) gear.mods.push_back(std::move(*line));
  }
  return gear;
}

// XML white space, the only text allowed beside the root element.
bool is_xml_space(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// Whether the parsed document has exactly one root element and nothing else
// but white space, comments and processing instructions beside it. The
// document is parsed as a fragment so that stray text there is seen.
bool one_root(const pugi::xml_document& document) {
  int elements = 0;
  for (pugi::xml_node child : document.children()) {
    switch (child.type()) {
      case pugi::node_element:
        ++elements;
        break;
      case pugi::node_pcdata:
        if (!is_xml_space(child.value())) return false;
        break;
      case pugi::node_comment:
      case pugi::node_pi:
      case pugi::node_declaration:
        break;
      default:
        return false;  // a document type declaration, or CDATA outside the root
    }
  }
  return elements == 1;
}

}  // namespace

Result<Build> read_pob_xml(std::string_view name, std::string_view xml) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  while (xml.starts_with(kByteOrderMark)) xml.remove_prefix(kByteOrderMark.size());

  // Document type declarations are parsed only to be refused: no entity
  // of an export's own is ever expanded.
  pugi::xml_document document;
  const unsigned options = pugi::parse_default | pugi::parse_doctype | pugi::parse_ws_pcdata | pugi::parse_fragment;
  const pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size(), options, pugi::encoding_utf8);
  if (!parsed || !one_root(document)) return build_import_failure(BuildImportError::unreadable);
  const pugi::xml_node root = document.document_element();
  const pugi::xml_node build_node = child_named(root, "Build");
  const pugi::xml_node items = child_named(root, "Items");
  if (!build_node || !items) return build_import_failure(BuildImportError::unreadable);

  Build build;
  build.source = BuildSource::path_of_building;
  build.class_name = build_attribute(build_node, "ascendClassName");
  if (!build.class_name) build.class_name = build_attribute(build_node, "className");
  if (const std::optional<std::string> level = build_attribute(build_node, "level")) {
    build.level = read_unsigned<std::uint32_t>(*level);
  }

  std::map<std::string, Gear, std::less<>> by_id;
  for (pugi::xml_node item : items.children()) {
    if (item.type() != pugi::node_element || local_name(item.name()) != "Item") continue;
    const pugi::xml_attribute id = item.attribute("id");
    if (!id) continue;
    // A later item of the same id takes the earlier one's place.
    if (std::optional<Gear> gear = read_item(item)) by_id.insert_or_assign(id.value(), std::move(*gear));
  }

  const pugi::xml_attribute active = items.attribute("activeItemSet");
  bool any_set = false;
  std::size_t gear_bytes = 0;
  for (pugi::xml_node set : items.children()) {
    if (set.type() != pugi::node_element || local_name(set.name()) != "ItemSet") continue;
    any_set = true;
    if (build.stages.size() == kMostPobStages) break;
    Stage stage;
    stage.name = take_chars(collapse_whitespace(set.attribute("title").value()), kGearLineBytes);
    if (stage.name == "Default") stage.name.clear();
    // The item of each slot name, the last slot of a name winning, in the
    // order the names first came.
    std::vector<std::pair<GearSlot, const Gear*>> chosen;
    for (pugi::xml_node slot : set.children()) {
      if (slot.type() != pugi::node_element || local_name(slot.name()) != "Slot") continue;
      const pugi::xml_attribute slot_name = slot.attribute("name");
      const pugi::xml_attribute item_id = slot.attribute("itemId");
      if (!slot_name || !item_id) continue;
      const std::optional<GearSlot> gear_slot = slot_of_name(slot_name.value());
      if (!gear_slot) continue;
      const auto item = by_id.find(std::string_view(item_id.value()));
      // An empty slot names an id no item has, such as "0".
      if (item == by_id.end()) continue;
      auto same = std::find_if(chosen.begin(), chosen.end(), [&](const auto& c) { return c.first == *gear_slot; });
      if (same != chosen.end()) {
        same->second = &item->second;
      } else {
        chosen.emplace_back(*gear_slot, &item->second);
      }
    }
    for (const auto& [gear_slot, item] : chosen) {
      Gear gear = *item;
      gear.slot = gear_slot;
      // With the comma that follows it in its list.
      const std::size_t size = written_bytes(gear) + 1;
      if (size > kBuildGearBytes - gear_bytes) continue;
      gear_bytes += size;
      stage.gear.push_back(std::move(gear));
    }
    const pugi::xml_attribute set_id = set.attribute("id");
    const bool matches = active ? set_id && std::strcmp(set_id.value(), active.value()) == 0 : !set_id;
    if (matches) build.stage = build.stages.size();
    build.stages.push_back(std::move(stage));
  }
  if (!any_set) return build_import_failure(BuildImportError::no_gear);

  build.name = collapse_whitespace(name);
  if (build.name.empty() && build.class_name) build.name = *build.class_name;
  return build;
}

}  // namespace brindlet
