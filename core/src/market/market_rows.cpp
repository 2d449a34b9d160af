/*
 * Turns the listings of a fetch answer into display rows, flags the lines a search asked for and
 * writes rows as JSON. item_from_listing splits a raw result into a listing and its item map, then
 * passes the map through one reader per group of fields; read_totals works from the listing
 * instead, so that must already be in the row. Marking is a separate, later pass over finished
 * rows and depends on the stat id that read_mods leaves on each line.
 */
#include "market/market_rows.h"

#include <array>

#include "base/json_record.h"
#include "base/unicode_text.h"
#include "trade/totals.h"

namespace brindlet {

namespace {

const Json* find(const std::map<std::string, Json>& item, const std::string& key) {
  auto it = item.find(key);
  return it == item.end() ? nullptr : &it->second;
}

// Null for a value that is no object as well as for an absent key, so callers can pass any Json.
// The pointer is into `object` and lives no longer than it.
const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// The text of a value entry ["text", kind], or null.
const std::string* entry_text(const Json& entry) {
  // The emptiness test has to precede entry[0]: indexing a const array past its end is unchecked.
  if (!entry.is_array() || entry.empty() || !entry[0].is_string()) return nullptr;
  return &entry[0].get_ref<const std::string&>();
}

std::string text_of(const std::map<std::string, Json>& item, const char* key) {
  const Json* v = find(item, key);
  return v && v->is_string() ? markup_text(v->get_ref<const std::string&>()) : std::string();
}

bool is_true(const std::map<std::string, Json>& item, const char* key) {
  const Json* v = find(item, key);
  return v && v->is_boolean() && v->get<bool>();
}

const std::string* name_of(const Json& object) {
  const Json* name = member(object, "name");
  return name && name->is_string() ? &name->get_ref<const std::string&>() : nullptr;
}

// "Evasion Rating" is shown as "Evasion". Markup is resolved first, so the suffix is looked for in
// the plain text.
std::string shown_name(const std::string& name) { return replace_all(markup_text(name), " Rating", ""); }

std::optional<std::uint64_t> positive_integer(const Json& v) {
  // Tested before the signed case because is_number_integer also holds for unsigned numbers, and
  // one above the int64 range would be misread there. Zero, negatives, fractions and non-numbers
  // all give none.
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    return u >= 1 ? std::optional(u) : std::nullopt;
  }
  if (v.is_number_integer()) {
    auto s = v.get<std::int64_t>();
    return s >= 1 ? std::optional(static_cast<std::uint64_t>(s)) : std::nullopt;
  }
  return std::nullopt;
}

// Expects an entry that entry_text accepted, hence an array. An absent, negative or non-integer
// kind counts as 0.
std::uint64_t display_kind(const Json& entry) {
  if (entry.size() < 2) return 0;
  const Json& kind = entry[1];
  if (kind.is_number_unsigned()) return kind.get<std::uint64_t>();
  if (kind.is_number_integer() && kind.get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(kind.get<std::int64_t>());
  return 0;
}

const Json* array_of(const std::map<std::string, Json>& item, const std::string& key) {
  const Json* v = find(item, key);
  return v && v->is_array() ? v : nullptr;
}

// The "Level" requirement goes to its own field; the others become value-first texts, so the name
// "Str" with the value "120" gives "120 Str".
void read_requirements(const std::map<std::string, Json>& item, MarketListing& row) {
  const Json* requirements = array_of(item, "requirements");
  if (!requirements) return;
  bool level_seen = false;
  for (const auto& element : *requirements) {
    if (!element.is_object()) continue;
    const std::string* name = name_of(element);
    if (name && *name == "Level") {
      // The first "Level" decides even when it has no readable value: requires_level then stays
      // none and a later "Level" is ignored.
      if (!level_seen) row.requires_level = value_text(element);
      level_seen = true;
      continue;
    }
    auto value = value_text(element);
    if (!value || !name) continue;
    row.needs.push_back(*value + " " + markup_text(*name));
  }
}

void read_properties(const std::map<std::string, Json>& item, MarketListing& row) {
  const Json* properties = array_of(item, "properties");
  if (!properties) return;
  for (const auto& element : *properties) {
    auto line = property_line(element);
    // A line exists only if the element has a string name and a "values" array. The unchecked
    // name_of dereference and element["values"] below rely on that.
    if (!line) continue;
    std::string name = shown_name(*name_of(element));
    // With a placeholder in the name, or no name at all, the finished line becomes the name and
    // the values stay empty. "Uses {0} Mana" with "12" is stored as "Uses 12 Mana"; "Quality" with
    // "+20%" keeps name and value apart.
    if (name.empty() || name.find("{0}") != std::string::npos) {
      row.properties.push_back({std::move(*line), {}});
      continue;
    }
    ListingProperty property{std::move(name), {}};
    for (const auto& entry : element["values"]) {
      if (const std::string* text = entry_text(entry))
        property.values.emplace_back(markup_text(*text), display_kind(entry));
    }
    row.properties.push_back(std::move(property));
  }
}

// Parts tiered "P1", none and "S2" give "P1 S2"; parts without a tier leave no extra blank.
std::string tier_text(const std::optional<RawListingMod>& mod) {
  std::string out;
  if (!mod) return out;
  for (const auto& source : mod->mods) {
    if (!source.tier || source.tier->empty()) continue;
    if (!out.empty()) out += ' ';
    out += *source.tier;
  }
  return out;
}

// This order is the order of the lines in a row, after the granted skills. A kind absent here is
// not read from the item.
constexpr std::array<ModKind, 9> kShownKinds{ModKind::enchant,    ModKind::rune,      ModKind::implicit,
                                             ModKind::skill,      ModKind::fractured, ModKind::explicit_,
                                             ModKind::desecrated, ModKind::crafted,   ModKind::sanctum};

void read_mods(const std::map<std::string, Json>& item, MarketListing& row) {
  if (const Json* skills = array_of(item, "grantedSkills")) {
    for (const auto& element : *skills) {
      // Granted skills carry no stat id, so mark_wanted_mods never flags them.
      if (auto line = property_line(element)) row.mods.push_back({std::move(*line), ModKind::skill, "", false, ""});
    }
  }
  for (ModKind kind : kShownKinds) {
    const std::string key = std::string(enum_name(kind)) + "Mods";
    const Json* lines = array_of(item, key);
    if (!lines) continue;
    const auto mods = read_mod_lines(item, key);
    // Line i is paired with mods[i], so read_mod_lines must yield one slot per array element,
    // unusable ones included. Skipped elements still advance i, which keeps the tiers on their own
    // lines.
    for (std::size_t i = 0; i < lines->size(); ++i) {
      const Json& element = (*lines)[i];
      std::string text, stat;
      // A line comes in two forms: a plain string takes its stat id from the parallel mods slot,
      // an object carries its own description and hash. Without a hash the stat stays empty and
      // the line can't match a wanted stat.
      if (element.is_string()) {
        text = element.get<std::string>();
        if (mods[i]) stat = normalize_stat_id(mods[i]->hash);
      } else if (element.is_object()) {
        const Json* description = member(element, "description");
        if (!description || !description->is_string()) continue;
        text = description->get<std::string>();
        if (const Json* hash = member(element, "hash"); hash && hash->is_string()) {
          stat = normalize_stat_id(hash->get_ref<const std::string&>());
        }
      } else {
        continue;
      }
      row.mods.push_back({markup_text(text), kind, tier_text(mods[i]), false, std::move(stat)});
    }
  }
}

// A dps fact above 0 selects the damage totals; otherwise resistance, life and energy shield are
// used. Totals that are absent or not above 0 are dropped, so results of 250, 250 and 0 leave two
// entries.
void read_totals(MarketListing& row) {
  auto dps = row.listing.facts.find(FactKind::dps);
  const bool weapon = dps != row.listing.facts.end() && dps->second > 0;
  const std::array<TotalKind, 3> kinds = weapon ? std::array{TotalKind::dps, TotalKind::pdps, TotalKind::edps}
                                                : std::array{TotalKind::resistance, TotalKind::life, TotalKind::es};
  for (TotalKind kind : kinds) {
    auto total = listing_total(kind, row.listing);
    if (total && *total > 0) row.totals.emplace_back(kind, *total);
  }
}

}  // namespace

// [["10", 0], ["20", 1]] gives "10, 20". None means that no entry had a text, which differs from
// an entry whose text is empty.
std::optional<std::string> value_text(const Json& value) {
  const Json* values = member(value, "values");
  if (!values || !values->is_array()) return std::nullopt;
  std::optional<std::string> out;
  for (const auto& entry : *values) {
    const std::string* text = entry_text(entry);
    if (!text) continue;
    // Tests whether a text was seen, not whether the result is non-empty, so an empty first text
    // still gets its separator.
    if (out) {
      *out += ", ";
    } else {
      out.emplace();
    }
    *out += markup_text(*text);
  }
  return out;
}

// Without a placeholder the line is name, blank, values: "Quality +20%". With {0} in the name,
// each {i} is replaced by entry i: "{0} of {1}" with "3" and "60" gives "3 of 60". No string name
// or no value text gives none.
std::optional<std::string> property_line(const Json& value) {
  const std::string* raw_name = name_of(value);
  if (!raw_name) return std::nullopt;
  std::string name = shown_name(*raw_name);
  auto values = value_text(value);
  if (!values) return std::nullopt;
  if (name.find("{0}") != std::string::npos) {
    const Json& entries = value["values"];
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const std::string* text = entry_text(entries[i]);
      // An entry without text still uses up its number and blanks its placeholder, so later values
      // keep their places.
      name = replace_all(name, "{" + std::to_string(i) + "}", text ? markup_text(*text) : std::string());
    }
    return name;
  }
  if (name.empty()) return values;
  return name + " " + *values;
}

MarketListing item_from_listing(RawResult result) {
  auto [listing, item] = listing_from_result(std::move(result));
  MarketListing row;
  row.listing = std::move(listing);
  const std::array<std::pair<const char*, const char*>, 4> flags{{{"corrupted", "Corrupted"},
                                                                  {"duplicated", "Mirrored"},
                                                                  {"sanctified", "Sanctified"},
                                                                  {"desecrated", "Desecrated"}}};
  for (const auto& [key, word] : flags) {
    if (is_true(item, key)) row.marks.emplace_back(word);
  }
  // Only an explicit false adds the mark; an item without the key is taken as identified.
  if (const Json* identified = find(item, "identified");
      identified && identified->is_boolean() && !identified->get<bool>()) {
    row.marks.emplace_back("Unidentified");
  }
  row.name = text_of(item, "name");
  row.base = text_of(item, "typeLine");
  // Lower-cased to match the enum names; an unknown or missing rarity becomes `other`.
  row.rarity = enum_from_name<Rarity>(lower_text(text_of(item, "rarity"))).value_or(Rarity::other);
  if (const Json* ilvl = find(item, "ilvl")) row.item_level = positive_integer(*ilvl);
  read_requirements(item, row);
  read_properties(item, row);
  read_mods(item, row);
  read_totals(row);
  return row;
}

AnswerResult<std::vector<MarketListing>> read_market_fetch_answer(std::string_view text) {
  auto fetch = parse_fetch_answer(text);
  if (!fetch) return std::move(fetch).take_error();
  std::vector<MarketListing> rows;
  for (auto& entry : fetch.value().result) {
    // Null entries are dropped, so a row's index need not equal its index in the answer.
    if (entry) rows.push_back(item_from_listing(std::move(*entry)));
  }
  return rows;
}

// `mod_stat` must already be normalised, as read_mods stores it; only the wanted id is normalised
// here. Resistance ids are tried first, then the four other pseudo totals, where a weight above 0
// counts as a match, and last plain equality.
bool wanted_stat_match(std::string_view mod_stat, std::string_view wanted_id) {
  if (mod_stat.empty()) return false;
  if (auto weights = resistance_weights(wanted_id)) return adds_resistance(mod_stat, *weights).adds;
  if (wanted_id == "pseudo.pseudo_total_attributes") return stat_weight(TotalKind::attributes, mod_stat) > 0;
  if (wanted_id == "pseudo.pseudo_total_life") return stat_weight(TotalKind::life, mod_stat) > 0;
  if (wanted_id == "pseudo.pseudo_total_mana") return stat_weight(TotalKind::mana, mod_stat) > 0;
  if (wanted_id == "pseudo.pseudo_total_energy_shield") return stat_weight(TotalKind::es, mod_stat) > 0;
  return normalize_stat_id(wanted_id) == mod_stat;
}

// A line is wanted if it matches the id or one of the `also` ids of an enabled stat. Each flag is
// reset first, so the pass can be repeated on the same rows with other stats.
void mark_wanted_mods(const std::vector<MarketStat>& stats, std::vector<MarketListing>& rows) {
  for (auto& row : rows) {
    for (auto& mod : row.mods) {
      mod.wanted = false;
      for (const auto& stat : stats) {
        if (!stat.enabled) continue;
        bool match = wanted_stat_match(mod.stat, stat.id);
        for (std::size_t i = 0; !match && i < stat.also.size(); ++i) match = wanted_stat_match(mod.stat, stat.also[i]);
        if (match) {
          mod.wanted = true;
          break;
        }
      }
    }
  }
}

void write_market_listing(JsonWriter& w, const MarketListing& row) {
  w.begin_object();
  // Adds its members to the object opened above, so the listing's fields and the row's own share
  // one level.
  write_listing(w, row.listing);
  write_field(w, "name", row.name);
  write_field(w, "base", row.base);
  write_field(w, "rarity", row.rarity);
  write_field(w, "item_level", row.item_level);
  write_field(w, "requires", row.requires_level);
  write_field(w, "needs", row.needs);
  write_field(w, "marks", row.marks);
  w.key("properties");
  w.begin_array();
  for (const auto& property : row.properties) {
    w.begin_object();
    write_field(w, "name", property.name);
    w.key("values");
    w.begin_array();
    // Each value is written as a two-element array [text, kind], the same shape the item JSON has;
    // totals below follow the same pattern with [kind, value].
    for (const auto& [text, kind] : property.values) {
      w.begin_array();
      w.string(text);
      w.unsigned_integer(kind);
      w.end_array();
    }
    w.end_array();
    w.end_object();
  }
  w.end_array();
  w.key("mods");
  w.begin_array();
  for (const auto& mod : row.mods) {
    w.begin_object();
    write_field(w, "text", mod.text);
    write_field(w, "kind", mod.kind);
    write_field(w, "tier", mod.tier);
    write_field(w, "wanted", mod.wanted);
    w.end_object();
  }
  w.end_array();
  w.key("totals");
  w.begin_array();
  for (const auto& [kind, value] : row.totals) {
    w.begin_array();
    write_as(w, kind);
    w.float64(value);
    w.end_array();
  }
  w.end_array();
  w.end_object();
}

}  // namespace brindlet
