/*
 * Builds the first search for a parsed item: its base, stat filters, facts, category and flags.
 * Modifier lines are matched to stat ids and gathered as Collected records, where explicit-like
 * lines with equal ids are merged; bounded_filter then turns each record into a filter with a
 * bound about ten percent looser than its value. Facts must exist before turn_off_covered runs,
 * since an enabled damage or defence fact replaces the filters it covers. The elemental resistance
 * total comes last, because it reads and then switches off finished filters.
 */
#include "trade/default_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/unicode_text.h"
#include "item/mods.h"
#include "item/stat_ids.h"

namespace brindlet {

namespace {

struct ClassCategory {
  std::string_view item_class;
  std::string_view id;
  std::string_view name;
};

// Classes are matched by their exact text, and one that is not listed gets no category. Keep the
// count equal to the rows: a larger count would add rows with empty texts, which an empty item
// class would match.
constexpr std::array<ClassCategory, 29> kClassCategories{{
    {"Amulets", "accessory.amulet", "amulet"},
    {"Belts", "accessory.belt", "belt"},
    {"Rings", "accessory.ring", "ring"},
    {"Body Armours", "armour.chest", "body armour"},
    {"Boots", "armour.boots", "boots"},
    {"Gloves", "armour.gloves", "gloves"},
    {"Helmets", "armour.helmet", "helmet"},
    {"Quivers", "armour.quiver", "quiver"},
    {"Shields", "armour.shield", "shield"},
    {"Bucklers", "armour.buckler", "buckler"},
    {"Targes", "armour.targe", "targe"},
    {"Foci", "armour.focus", "focus"},
    {"Bows", "weapon.bow", "bow"},
    {"Crossbows", "weapon.crossbow", "crossbow"},
    {"Claws", "weapon.claw", "claw"},
    {"Daggers", "weapon.dagger", "dagger"},
    {"Flails", "weapon.flail", "flail"},
    {"Spears", "weapon.spear", "spear"},
    {"Talismans", "weapon.talisman", "talisman"},
    {"Quarterstaves", "weapon.warstaff", "quarterstaff"},
    {"One Hand Axes", "weapon.oneaxe", "one hand axe"},
    {"One Hand Maces", "weapon.onemace", "one hand mace"},
    {"One Hand Swords", "weapon.onesword", "one hand sword"},
    {"Two Hand Axes", "weapon.twoaxe", "two hand axe"},
    {"Two Hand Maces", "weapon.twomace", "two hand mace"},
    {"Two Hand Swords", "weapon.twosword", "two hand sword"},
    {"Wands", "weapon.wand", "wand"},
    {"Sceptres", "weapon.sceptre", "sceptre"},
    {"Staves", "weapon.staff", "staff"},
}};

constexpr std::string_view kTotalElemental = "pseudo.pseudo_total_elemental_resistance";
// The first three weights count in full and the fourth not at all.
constexpr ResistanceWeights kElemental{1, 1, 1, 0};

// A stat filter while it is collected: the match, its modifier's kind and tier.
struct Collected {
  std::vector<std::string> ids;
  std::string text;
  // Without a value the filter gets no bound and asks for the stat alone.
  std::optional<double> value;
  std::optional<std::pair<double, double>> range;
  bool decimal = false;
  // Makes the value's bound an upper one instead of a lower one.
  bool negated = false;
  ModKind kind = ModKind::explicit_;
  std::optional<std::uint32_t> tier;
};

bool explicit_like(ModKind kind) {
  return kind == ModKind::explicit_ || kind == ModKind::fractured || kind == ModKind::desecrated ||
         kind == ModKind::crafted;
}

// Nearest whole number, halves away from zero.
double whole(double x) { return std::round(x); }

// The value at its scale: hundredths below 2.3, tenths below 10 for values
// written with decimals; whole numbers otherwise.
double at_scale(double x, bool decimal) {
  // With decimals 1.234 becomes 1.23, 5.67 becomes 5.7 and 12.4 becomes 12; without them 1.234
  // becomes 1. The size is taken without its sign, so negative values scale alike.
  double s = 1;
  if (decimal && std::fabs(x) < 10) s = std::fabs(x) < 2.3 ? 100 : 10;
  return whole(x * s) / s;
}

// Lets a value without a range take part in a sum of ranges as a range of zero width.
std::pair<double, double> range_or_value(const Collected& c) {
  if (c.range) return *c.range;
  double v = c.value.value_or(0);
  return {v, v};
}

// Adds a second match of the same ids to the collected one, so the search asks once for the summed
// value.
void merge(Collected& into, const StatMatch& match, ModKind kind, std::optional<std::uint32_t> tier) {
  Collected other{match.ids, match.text, match.value, match.range, match.decimal, match.negated, kind, tier};
  if (into.range || other.range) {
    auto a = range_or_value(into), b = range_or_value(other);
    // A range of 15 to 25 merged with a fixed 10 becomes 25 to 35.
    into.range = std::make_pair(a.first + b.first, a.second + b.second);
  }
  if (into.value && other.value) {
    double sum = *into.value + *other.value;
    // When the two disagree, the sign of the sum decides: -10 negated plus 25 gives 15, which is
    // not negated.
    if (into.negated != other.negated) into.negated = sum < 0;
    into.value = sum;
  }
  // every_part splits the text at this same separator, so the two must change together.
  into.text += " + " + other.text;
  into.decimal = into.decimal || other.decimal;
  // Fractured wins over the other kinds, because build_default_search enables a fractured filter
  // whatever its tier.
  if (kind == ModKind::fractured) into.kind = ModKind::fractured;
  if (into.tier && tier) {
    // The lowest tier number is kept, so one part of tier 1 or 2 is enough to enable the merged
    // filter.
    into.tier = std::min(*into.tier, *tier);
  } else if (tier) {
    into.tier = tier;
  }
}

std::optional<double> property(const Item& item, FactKind kind) {
  for (const auto& p : item.properties) {
    if (p.kind == kind) return p.value;
  }
  return std::nullopt;
}

Fact fact(FactKind id, std::string_view text, double value, double min, bool enabled, bool scaled = false) {
  return Fact{id, std::string(text), value, min, std::nullopt, enabled, scaled};
}

// A whole-number fact with its bound ten percent below.
Fact rounded_fact(FactKind id, std::string_view text, double v, bool enabled, bool scaled = false) {
  double value = whole(v);
  // The bound is taken from the rounded value: 256.4 gives 256 and a bound of 230. Small values
  // may keep their own value as the bound, as 4 gives 3.6 and then 4.
  return fact(id, text, value, whole(value * 0.9), enabled, scaled);
}

// Collects the item's own numbers as facts, in the order they are pushed. Facts that are not
// positive are left out, and the enabled flags set here later decide which stat filters
// turn_off_covered switches off.
std::vector<Fact> property_facts(const Item& item) {
  std::vector<Fact> facts;
  const double q = item.quality.value_or(0);
  const double aps = property(item, FactKind::aps).value_or(0);
  double f = 1;
  if (!item.corrupted && !item.mirrored) {
    // Scales to the level of 20 percent quality: quality 0 gives 1.2, quality 20 gives 1. Above 20
    // the factor falls below 1 and is not used, so values are never scaled down. Corrupted,
    // mirrored and sanctified items keep their values as they are.
    double g = 1.2 / (q / 100 + 1);
    if (g > 1 && !item.sanctified) f = g;
  }
  const bool scaled = f > 1;
  const bool rare_identified = item.rarity == Rarity::rare && !item.unidentified;

  // Only the physical part takes the quality factor. Physical 100 at 1.5 attacks per second and
  // quality 0 gives 100 * 1.2 * 1.5 = 180.
  const double physical = item.damage.physical * f * aps;
  const double elemental = item.damage.elemental * aps;
  // An item without attacks per second has a total of 0 and gets none of the three damage facts.
  const double total = aps * item.damage.chaos + physical + elemental;
  if (total > 0) facts.push_back(rounded_fact(FactKind::dps, "DPS", total, rare_identified, scaled));
  // A part that makes up the whole total is left out, as it would repeat the DPS fact.
  if (physical > 0 && physical < total)
    facts.push_back(rounded_fact(FactKind::pdps, "Physical DPS", physical, false, scaled));
  if (elemental > 0 && elemental < total)
    facts.push_back(rounded_fact(FactKind::edps, "Elemental DPS", elemental, false));

  const std::array<std::pair<FactKind, std::string_view>, 3> defences{
      {{FactKind::ar, "Armour"}, {FactKind::ev, "Evasion"}, {FactKind::es, "Energy shield"}}};
  for (const auto& [kind, text] : defences) {
    // Defences are scaled by quality like physical damage; the properties in the next list are
    // not.
    double v = property(item, kind).value_or(0) * f;
    if (v > 0) facts.push_back(rounded_fact(kind, text, v, rare_identified, scaled));
  }
  const std::array<std::pair<FactKind, std::string_view>, 5> others{{{FactKind::ward, "Runic ward"},
                                                                     {FactKind::block, "Block"},
                                                                     {FactKind::spirit, "Spirit"},
                                                                     {FactKind::crit, "Critical chance"},
                                                                     {FactKind::aps, "Attacks per second"}}};
  for (const auto& [kind, text] : others) {
    double v = property(item, kind).value_or(0);
    if (v <= 0) continue;
    if (kind == FactKind::crit || kind == FactKind::aps) {
      // These are small numbers whose decimals matter: 1.5 attacks per second gives a bound of
      // 1.35, where whole numbers would give 1.
      facts.push_back(fact(kind, text, v, at_scale(v * 0.9, true), false));
    } else {
      facts.push_back(rounded_fact(kind, text, v, false));
    }
  }
  if (item.gem_level && *item.gem_level > 0) {
    double level = whole(*item.gem_level);
    // Levels, quality and sockets use the value itself as the bound, with no ten percent margin.
    facts.push_back(fact(FactKind::gem_level, "Gem level", level, level, true));
  }
  if (item.item_level && *item.item_level > 0) {
    double level = *item.item_level;
    // The item level is switched on for normal items only; for the others it is offered but off.
    facts.push_back(fact(FactKind::ilvl, "Item level", level, level, item.rarity == Rarity::normal));
  }
  if (item.rarity == Rarity::gem) {
    // A gem's quality takes part in the search from 16 up.
    if (q > 0) facts.push_back(fact(FactKind::quality, "Quality", q, q, q >= 16));
  } else {
    if (q > 0) facts.push_back(fact(FactKind::quality, "Quality", q, q, false));
    if (item.sockets > 0) {
      double n = item.sockets;
      facts.push_back(fact(FactKind::rune_sockets, "Sockets", n, n, false));
    }
  }
  return facts;
}

StatFilter bounded_filter(const Collected& c, bool enabled) {
  StatFilter s;
  s.ids = c.ids;
  s.text = c.text;
  s.kind = c.kind;
  s.tier = c.tier;
  s.value = c.value;
  if (c.range) s.range = std::array<double, 2>{c.range->first, c.range->second};
  if (c.value) {
    const double v = *c.value;
    // The spread is taken from the absolute value, so a lower bound lies below the value for
    // negative values too: -10 gives -11.
    const double spread = std::fabs(v) * (1 - 0.9);
    if (c.negated) {
      double max = at_scale(v + spread, c.decimal);
      // The bound stays inside the modifier's range but never drops below the item's own value.
      // For -20 with a range of -25 to -19, the loosened -18 is pulled back to -19.
      if (c.range) max = std::max(v, std::min(max, c.range->second));
      s.max = max;
      s.lower = true;
    } else {
      double min = at_scale(v - spread, c.decimal);
      // Mirrors the upper bound: 50 loosens to 45, a range starting at 47 raises that to 47, and
      // the result never exceeds the value, so the item itself still matches.
      if (c.range) min = std::min(v, std::max(min, c.range->first));
      s.min = min;
    }
  }
  s.enabled = enabled;
  return s;
}

bool has_enabled_fact(const std::vector<Fact>& facts, std::initializer_list<FactKind> kinds) {
  return std::any_of(facts.begin(), facts.end(), [&](const Fact& f) {
    // A fact that is listed but switched off covers nothing.
    return f.enabled && std::find(kinds.begin(), kinds.end(), f.id) != kinds.end();
  });
}

// Every " + "-joined part of the filter's text passes the test.
template <class Test>
bool every_part(const std::string& text, Test test) {
  std::size_t start = 0;
  while (true) {
    auto end = text.find(" + ", start);
    // Each part is turned into its template first, since the tests compare against texts with # in
    // place of numbers.
    if (!test(word_template(std::string_view(text).substr(start, end == std::string::npos ? end : end - start)))) {
      return false;
    }
    if (end == std::string::npos) return true;
    start = end + 3;
  }
}

// Switches off filters whose effect is already counted in an enabled DPS or defence fact, so the
// same strength is not asked for twice. A merged filter is covered only when each of its parts is;
// one other part keeps it on.
void turn_off_covered(std::vector<StatFilter>& stats, const std::vector<Fact>& facts) {
  const bool dps = has_enabled_fact(facts, {FactKind::dps});
  const bool defence = has_enabled_fact(facts, {FactKind::ar, FactKind::ev, FactKind::es});
  for (auto& s : stats) {
    if ((dps && every_part(s.text, is_local_damage_text)) || (defence && every_part(s.text, is_local_defence_text))) {
      s.enabled = false;
      s.minor = true;
    }
  }
}

double elemental_weight(const StatFilter& s) {
  // Weight 0 means the filter takes no part in the total, which is also the answer without a value
  // or ids.
  if (!s.value || s.ids.empty()) return 0;
  auto r = adds_resistance(s.ids.front(), kElemental);
  return r.adds ? r.sum : 0;
}

// Replaces separate elemental resistance filters by one for their sum, so that items with another
// mix of resistances also match. The replaced filters stay in the list, switched off and marked
// minor.
void add_total_elemental_resistance(std::vector<StatFilter>& stats) {
  std::vector<std::pair<std::size_t, double>> collected;
  for (std::size_t i = 0; i < stats.size(); ++i) {
    if (double w = elemental_weight(stats[i]); w > 0) collected.emplace_back(i, w);
  }
  // A single resistance is left as it is, since a total would only repeat it.
  if (collected.size() < 2) return;
  double sum = 0, low = 0, high = 0;
  bool enabled = false;
  for (const auto& [i, w] : collected) {
    const StatFilter& s = stats[i];
    sum += *s.value * w;
    // A filter without a range adds its value to both ends, so the total has a range only if some
    // part has one.
    low += (s.range ? (*s.range)[0] : *s.value) * w;
    high += (s.range ? (*s.range)[1] : *s.value) * w;
    // The total is enabled if one of its parts was; this must be read before the loop below
    // switches the parts off.
    enabled = enabled || s.enabled;
  }
  // Negative values can cancel the rest out, and then no total is added and the parts stay
  // untouched.
  if (sum <= 0) return;
  StatFilter total;
  total.ids = {std::string(kTotalElemental)};
  total.text = "+" + plain_number_text(sum) + "% total Elemental Resistance";
  total.kind = ModKind::pseudo;
  total.value = sum;
  if (low < high) total.range = std::array<double, 2>{low, high};
  // Values of 30 and 20 with weight 1 each give a sum of 50 and a bound of 45.
  total.min = whole(sum * 0.9);
  total.enabled = enabled;
  for (const auto& [i, w] : collected) {
    stats[i].enabled = false;
    stats[i].minor = true;
  }
  // The insertion comes last because it shifts the positions stored in collected. The total lands
  // just before its first part.
  stats.insert(stats.begin() + static_cast<std::ptrdiff_t>(collected.front().first), std::move(total));
}

std::optional<Category> category_of(const Item& item) {
  // Uniques are left without a category; their name and base describe them.
  if (item.rarity == Rarity::unique || !item.item_class) return std::nullopt;
  const std::string& cls = *item.item_class;
  for (const auto& row : kClassCategories) {
    if (row.item_class != cls) continue;
    // True only for identified rares outside the three named classes; other items still carry the
    // category but with this flag off.
    bool any =
        item.rarity == Rarity::rare && !item.unidentified && cls != "Sceptres" && cls != "Staves" && cls != "Wands";
    return Category{std::string(row.id), std::string(row.name), any};
  }
  return std::nullopt;
}

std::optional<std::string> rarity_option(Rarity rarity) {
  switch (rarity) {
    case Rarity::normal:
      return "normal";
    case Rarity::magic:
    case Rarity::rare:
      // Magic and rare share one option, so a search from either finds both.
      return "nonunique";
    case Rarity::unique:
      return "unique";
    default:
      return std::nullopt;
  }
}

}  // namespace

bool is_local_damage_text(std::string_view t) {
  if (t == "#% increased Attack Speed" || t == "#% increased Physical Damage") return true;
  constexpr std::string_view head = "Adds # to # ", tail = " Damage";
  // The size test must come first: the head ends and the tail starts with a space, so "Adds # to #
  // Damage" passes both text tests, and the length computed below would wrap round.
  if (t.size() <= head.size() + tail.size() || !t.starts_with(head) || !t.ends_with(tail)) return false;
  std::string_view word = t.substr(head.size(), t.size() - head.size() - tail.size());
  // One word is allowed between them, so "Adds # to # Fire Damage" counts.
  return word.find(' ') == std::string_view::npos;
}

bool is_local_defence_text(std::string_view t) {
  if (t == "# to Armour" || t == "# to Evasion Rating" || t == "# to maximum Energy Shield") return true;
  constexpr std::string_view head = "#% increased ";
  if (!t.starts_with(head) || t.size() == head.size()) return false;
  // Brings both ways of joining names to one separator. "Armour and Evasion" becomes "Armour,
  // Evasion" and passes, while a single unknown name in the list makes the whole text fail.
  std::string rest = replace_all(t.substr(head.size()), " and ", ", ");
  std::string_view view = rest;
  while (true) {
    auto end = view.find(", ");
    std::string_view part = view.substr(0, end);
    if (part != "Armour" && part != "Evasion" && part != "Energy Shield" && part != "Evasion Rating") return false;
    if (end == std::string_view::npos) return true;
    view.remove_prefix(end + 2);
  }
}

std::optional<Search> build_default_search(const Item& item, const StatIndex& index, const BaseNames& bases) {
  // Without a known base there is nothing to search by, so no search is made at all. The name
  // stands in when the item has no separate base line.
  auto base = base_type_in_name(bases, item.base_line ? *item.base_line : item.name);
  if (!base) return std::nullopt;
  const bool waystone = item.item_class && *item.item_class == "Waystones";
  const bool magic_or_rare = item.rarity == Rarity::magic || item.rarity == Rarity::rare;

  Search search;
  std::vector<Collected> collected;
  for (const auto& mod : item.mods) {
    StatMatches matches = match_stat_lines(index, item.item_class.value_or(""), mod);
    for (auto& line : matches.unmatched) search.unmatched.push_back(std::move(line));
    for (const auto& m : matches.matched) {
      if (explicit_like(mod.kind)) {
        // Merging works across modifiers as well as within one, but implicit and other kinds stay
        // filters of their own even when their ids are equal.
        auto same = std::find_if(collected.begin(), collected.end(),
                                 [&](const Collected& c) { return explicit_like(c.kind) && c.ids == m.ids; });
        if (same != collected.end()) {
          merge(*same, m, mod.kind, mod.tier);
          continue;
        }
      }
      collected.push_back({m.ids, m.text, m.value, m.range, m.decimal, m.negated, mod.kind, mod.tier});
    }
  }

  if (!waystone) search.facts = property_facts(item);

  // When no modifier carries a tier, the tiers cannot choose, so each explicit-like filter of a
  // magic or rare item starts enabled.
  const bool plain_copy = std::none_of(item.mods.begin(), item.mods.end(), [](const ItemMod& m) { return m.tier; });
  for (const auto& c : collected) {
    // With tiers present, only tiers 1 and 2 and fractured modifiers start enabled: of tier 1,
    // tier 4 and a fractured tier 5, the first and the last are on.
    bool enabled = explicit_like(c.kind) && magic_or_rare && !waystone &&
                   (plain_copy || c.kind == ModKind::fractured || (c.tier && *c.tier < 3));
    search.stats.push_back(bounded_filter(c, enabled));
  }
  if (item.rarity == Rarity::rare && !item.unidentified) turn_off_covered(search.stats, search.facts);
  if (magic_or_rare && !waystone) add_total_elemental_resistance(search.stats);

  search.base = std::move(*base);
  // The name is set only beside a base line; without one it has already served to find the base
  // above.
  if (item.rarity == Rarity::unique && item.base_line) search.name = item.name;
  search.category = category_of(item);
  search.rarity = rarity_option(item.rarity);
  search.status = ListingStatus::available;
  search.unidentified = item.unidentified;
  search.mirrored = item.mirrored;
  search.sanctified = item.sanctified;
  // For the item kinds left out here the search keeps its default for corruption.
  if (!waystone && item.rarity != Rarity::currency && item.rarity != Rarity::other) {
    search.corrupted = Flag{item.corrupted, true};
  }
  return search;
}

}  // namespace brindlet
