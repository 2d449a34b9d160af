/*
 * Turns a raw export of modifiers and base items into a smaller pool, then works out which
 * modifiers of the pool can roll on a base and how to describe them. `read_mod_export` filters the
 * raw records and groups them into families, and the JSON field tables carry both the raw records
 * and the finished pool. For one item, `rollable_rows` walks the families, `describe_mod` matches
 * their rows against the stat index, and `sort_mod_rows` orders the results. The import puts each
 * family's rows highest level first, and `describe_mod` relies on that when it takes name and best
 * roll from the first row.
 */
#include "item/mods.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <tuple>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "base/json.h"
#include "base/unicode_text.h"
#include "item/text_map_json.h"

namespace brindlet {

template <>
struct JsonFields<RawSpawnWeight> {
  static constexpr std::string_view name = "RawWeight";
  static constexpr auto fields =
      std::make_tuple(json_required("tag", &RawSpawnWeight::tag), json_required("weight", &RawSpawnWeight::weight));
};

template <>
struct JsonFields<RawExportMod> {
  static constexpr std::string_view name = "RawMod";
  // Only domain, generation type and type are required. `read_records` gives up on the whole
  // export when one record fails, so making another field required here would refuse every export
  // with a single record that lacks it.
  static constexpr auto fields = std::make_tuple(
      json_required("domain", &RawExportMod::domain), json_required("generation_type", &RawExportMod::generation_type),
      json_field("name", &RawExportMod::name), json_field("spawn_weights", &RawExportMod::spawn_weights),
      json_field("required_level", &RawExportMod::required_level), json_field("text", &RawExportMod::text),
      json_required("type", &RawExportMod::type));
};

template <>
struct JsonFields<RawBase> {
  static constexpr std::string_view name = "RawBase";
  static constexpr auto fields =
      std::make_tuple(json_required("domain", &RawBase::domain), json_required("name", &RawBase::name),
                      json_field("release_state", &RawBase::release_state), json_field("tags", &RawBase::tags));
};

// A spawn is the pair [tag, allowed] and nothing else.
template <>
struct JsonCodec<Spawn> {
  // The length is checked before the elements are looked at, and a longer array is refused too.
  // The order, tag first, must stay the same as in `write`.
  static Result<Spawn> read(const Json& v) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_string() || !v[1].is_boolean()) {
      return fail("invalid spawn " + describe_json(v) + ", expected [text, boolean]");
    }
    return Spawn{v[0].get<std::string>(), v[1].get<bool>()};
  }
  static void write(JsonWriter& w, const Spawn& s) {
    w.begin_array();
    w.string(s.tag);
    w.boolean(s.allowed);
    w.end_array();
  }
};

template <>
struct JsonFields<Row> {
  static constexpr std::string_view name = "Row";
  static constexpr auto fields =
      std::make_tuple(json_required("name", &Row::name), json_required("level", &Row::level),
                      json_required("text", &Row::text), json_required("spawns", &Row::spawns));
};

template <>
struct JsonFields<Base> {
  static constexpr std::string_view name = "Base";
  static constexpr auto fields =
      std::make_tuple(json_required("domain", &Base::domain), json_required("tags", &Base::tags));
};

// The rows are written in the order they hold, which carries meaning: highest level first.
template <>
struct JsonFields<Family> {
  static constexpr std::string_view name = "Family";
  static constexpr auto fields =
      std::make_tuple(json_required("domain", &Family::domain), json_required("affix", &Family::affix),
                      json_required("rows", &Family::rows));
};

// Bases by name; written in name order.
template <>
struct JsonCodec<TextMap<Base>> : TextMapCodec<Base> {};

template <>
struct JsonFields<ModPool> {
  static constexpr std::string_view name = "ModPool";
  static constexpr auto fields =
      std::make_tuple(json_required("bases", &ModPool::bases), json_required("families", &ModPool::families));
};

namespace {

// The domains the pool keeps. The same list filters bases and modifiers, so a domain added here
// lets in both.
constexpr std::array<std::string_view, 5> kDomains{"item", "misc", "area", "flask", "tablet"};

bool kept_domain(std::string_view domain) {
  return std::find(kDomains.begin(), kDomains.end(), domain) != kDomains.end();
}

// A decimal number in its usual text form: optional sign, digits with an
// optional fraction (or a fraction alone), optional exponent.
bool reads_as_decimal(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // Counts digits on both sides of the point together, so "5." and ".5" pass while "." and "+" do
  // not.
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++exponent;
    // An exponent mark needs at least one digit after it: "1e5" passes, "1e" and "1e+" do not.
    if (exponent == 0) return false;
  }
  // Anything left over refuses the text, so "10%" or "10-20" is not a number.
  return i == text.size();
}

// Reads a JSON object whose members are all records of type T, as pairs of key and record. It is
// all or nothing: text that does not parse, a top level that is no object, or one bad record gives
// none.
template <class T>
std::optional<std::vector<std::pair<std::string, T>>> read_records(std::string_view text) {
  JsonReadOptions options;
  options.last_wins_at_top = true;
  auto parsed = read_json(text, options);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  std::vector<std::pair<std::string, T>> out;
  out.reserve(parsed->size());
  // Object members come in ascending byte order of their keys.
  for (const auto& [key, value] : parsed->items()) {
    if (!value.is_object()) return std::nullopt;
    auto record = read_as<T>(value);
    if (!record) return std::nullopt;
    out.emplace_back(key, std::move(*record));
  }
  return out;
}

// Rounds to two decimals before writing, so 3.14159 is written from 3.14.
std::string number_text_2(double x) {
  double rounded = std::round(x * 100.0) / 100.0;
  return plain_number_text(rounded);
}

// Upper-cases the first code point, not the first byte, so a name beginning with a multi-byte
// letter stays valid UTF-8. Text whose first code point cannot be read comes back unchanged.
std::string upper_first(std::string_view text) {
  if (text.empty()) return {};
  std::size_t at = 0;
  int c = next_code_point(text, at);
  if (c < 0) return std::string(text);
  icu::UnicodeString first = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(at)));
  // The root locale keeps the result the same on every machine; under a Turkish locale "i" would
  // become a dotted capital.
  first.toUpper(icu::Locale::getRoot());
  std::string out;
  first.toUTF8String(out);
  out.append(text.substr(at));
  return out;
}

}  // namespace

// Rewrites the export's markup into plain wording in one pass. A link "[Key|Shown]" becomes
// "Shown" and "[Word]" becomes "Word"; a range "(10-20)" becomes "10(10-20)", the low end standing
// as the rolled value before its range. Brackets that do not close and parentheses that hold no
// range of two numbers are copied as they are.
std::string convert_mod_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '[') {
      auto close = text.find(']', i + 1);
      if (close != std::string_view::npos) {
        std::string_view link = text.substr(i + 1, close - i - 1);
        auto bar = link.rfind('|');
        out.append(bar == std::string_view::npos ? link : link.substr(bar + 1));
        i = close + 1;
        continue;
      }
    } else if (c == '(') {
      auto close = text.find(')', i + 1);
      if (close != std::string_view::npos && close > i + 1) {
        std::string_view inner = text.substr(i + 1, close - i - 1);
        // The search starts at the second character so that a leading minus belongs to the first
        // number: "(-5-10)" splits into "-5" and "10" and comes out as "-5(-5-10)".
        auto dash = inner.find('-', 1);
        if (dash != std::string_view::npos) {
          std::string_view a = inner.substr(0, dash);
          std::string_view b = inner.substr(dash + 1);
          if (reads_as_decimal(a) && reads_as_decimal(b)) {
            // A minus already written before the parenthesis applies to both ends, so it is
            // repeated inside: "-(10-20)" becomes "-10(-10--20)".
            bool after_minus = !out.empty() && out.back() == '-';
            out.append(a);
            out.append(after_minus ? "(-" : "(");
            out.append(a);
            out.append(after_minus ? "--" : "-");
            out.append(b);
            out += ')';
            i = close + 1;
            continue;
          }
        }
      }
    }
    // Reached by every character that began no rewritten link or range, including an opening
    // bracket that failed the tests above.
    out += c;
    ++i;
  }
  return out;
}

// Builds the pool from the two export texts. Returns none when either text cannot be read, or when
// filtering leaves no bases or no families.
std::optional<ModPool> read_mod_export(std::string_view mods_text, std::string_view base_items_text) {
  auto raw_mods = read_records<RawExportMod>(mods_text);
  if (!raw_mods) return std::nullopt;
  auto raw_bases = read_records<RawBase>(base_items_text);
  if (!raw_bases) return std::nullopt;

  ModPool pool;
  for (auto& [key, base] : *raw_bases) {
    if (base.release_state != "released") continue;
    if (std::find(base.tags.begin(), base.tags.end(), "not_for_sale") != base.tags.end()) continue;
    if (!kept_domain(base.domain)) continue;
    // `try_emplace` keeps the first base of a name. Records come in key order, so which of two
    // bases with one name wins does not depend on their order in the export.
    pool.bases.try_emplace(base.name, Base{base.domain, std::move(base.tags)});
  }

  using FamilyKey = std::tuple<std::string, Affix, std::string>;
  // Rows share a family when domain, affix and type all agree. The ordered map also fixes the
  // order of families in the pool; the type only groups and is not stored in `Family`.
  std::map<FamilyKey, std::vector<Row>> families;
  for (auto& [key, mod] : *raw_mods) {
    if (!kept_domain(mod.domain) || !mod.text) continue;
    Affix affix;
    if (mod.generation_type == "prefix") {
      affix = Affix::prefix;
    } else if (mod.generation_type == "suffix") {
      affix = Affix::suffix;
    } else {
      continue;
    }
    // A modifier without a positive weight can spawn nowhere and is dropped.
    bool any_weight = std::any_of(mod.spawn_weights.begin(), mod.spawn_weights.end(),
                                  [](const RawSpawnWeight& w) { return w.weight > 0; });
    if (!any_weight) continue;
    Row row;
    row.name = std::move(mod.name);
    row.level = mod.required_level;
    row.text = convert_mod_text(*mod.text);
    // Entries of weight zero are kept as not allowed, in their original order, because
    // `row_can_roll` stops at the first tag that fits.
    for (auto& w : mod.spawn_weights) row.spawns.push_back(Spawn{std::move(w.tag), w.weight > 0});
    families[FamilyKey{mod.domain, affix, mod.type}].push_back(std::move(row));
  }

  for (auto& [key, rows] : families) {
    // Highest level first, as `describe_mod` expects. Rows of equal level stay in the key order of
    // the export.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.level > b.level; });
    pool.families.push_back(Family{std::get<1>(key), std::get<0>(key), std::move(rows)});
  }
  if (pool.bases.empty() || pool.families.empty()) return std::nullopt;
  return pool;
}

std::string write_mod_pool(const ModPool& pool) { return to_json_text(pool); }

// Nothing sorts the rows again here, so the text must already have them highest level first.
Result<ModPool> read_mod_pool(std::string_view text) { return from_json_text<ModPool>(text); }

// Finds the base name inside an item's base line, which may have other words around it, and
// returns that base's tags, or null when no known name is in it. The longest name's word count
// bounds the search. The pointer goes into `bases` and lasts only as long as that entry.
const std::vector<std::string>* base_of_item(const TextMap<Base>& bases, std::string_view base_line) {
  std::size_t most_words = 0;
  for (const auto& entry : bases) most_words = std::max(most_words, word_count(entry.first));
  auto run = longest_known_run(base_line, most_words, [&](std::string_view words) { return bases.contains(words); });
  return run ? &bases.find(*run)->second.tags : nullptr;
}

// The first spawn entry whose tag the base has decides, whatever follows. With entries ("ring",
// false), ("default", true), a base tagged both "ring" and "default" cannot roll the row, while
// one tagged only "default" can. No fitting entry means no.
bool row_can_roll(const Row& row, const std::vector<std::string>& tags) {
  for (const auto& spawn : row.spawns) {
    if (std::find(tags.begin(), tags.end(), spawn.tag) != tags.end()) return spawn.allowed;
  }
  return false;
}

RollableRows::RollableRows(const std::vector<Family>& families, std::string domain, const Base& base)
    : families_(families), domain_(std::move(domain)), base_(base) {}

// Gives the next family of the domain with at least one row that can roll on the base, and none at
// the end. The rows are pointers to the families' own rows, in their order, not copies.
std::optional<FamilyRows> RollableRows::next() {
  while (at_ < families_.size()) {
    // The position moves on before any test, so each call resumes after the family it last looked
    // at and skipped families are not visited again.
    const Family& family = families_[at_++];
    if (family.domain != domain_) continue;
    FamilyRows out{family.affix, {}};
    for (const auto& row : family.rows) {
      if (row_can_roll(row, base_.tags)) out.rows.push_back(&row);
    }
    if (!out.rows.empty()) return out;
  }
  return std::nullopt;
}

RollableRows rollable_rows(const std::vector<Family>& families, std::string_view domain, const Base& base) {
  return RollableRows(families, std::string(domain), base);
}

// Matches a modifier's text as if it were an explicit modifier on the item, with one entry in
// `lines` for each line of the text. An item without a class is matched with an empty class name.
std::vector<StatMatch> match_mod_text(std::string_view text, const Item& item, std::optional<std::uint32_t> increase,
                                      const StatIndex& index) {
  ItemMod mod;
  mod.kind = ModKind::explicit_;
  mod.increase = increase;
  std::string_view rest = text;
  while (true) {
    auto nl = rest.find('\n');
    mod.lines.emplace_back(rest.substr(0, nl));
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  return match_stat_lines(index, item.item_class.value_or(""), mod).matched;
}

// Replaces each word that is a number with "#", dropping plus signs and keeping percent signs:
// "+25% to Fire Resistance" becomes "#% to Fire Resistance". Words are joined by single blanks, so
// line breaks and repeated blanks disappear.
std::string word_template(std::string_view text) {
  std::string out;
  for (auto word : split_white(text)) {
    std::string_view core = word;
    while (!core.empty() && core.front() == '+') core.remove_prefix(1);
    while (!core.empty() && core.back() == '%') core.remove_suffix(1);
    std::string piece(word);
    // Only a word that is wholly a number once outer plus and percent signs are off is replaced;
    // "10-20" stays as written.
    if (reads_as_decimal(core)) {
      piece = replace_all(word, core, "#");
      piece.erase(std::remove(piece.begin(), piece.end(), '+'), piece.end());
    }
    if (!out.empty()) out += ' ';
    out += piece;
  }
  return out;
}

// Shortens a wording to a label: "+30% to Fire Resistance" gives "Fire Resistance", "Adds 5 to 10
// Fire Damage" gives "Adds Fire Damage", and "12% increased Armour" gives "Increased Armour".
std::string stat_short_name(std::string_view matched_text) {
  std::string t = replace_all(word_template(matched_text), "Adds # to # ", "Adds ");
  std::string_view rest = t;
  // The longer leads must come first, since one lead at most is removed: with "#% " tried before
  // "#% to ", the label would begin with "To".
  for (std::string_view lead : {"#% to ", "# to ", "#% ", "# "}) {
    if (rest.starts_with(lead)) {
      rest.remove_prefix(lead.size());
      break;
    }
  }
  return upper_first(rest);
}

// Writes the rolls of a match, such as "5-8 to 10-14" for two values with a range each. A value
// whose ends are equal is written once, and a wording with a percent sign gets one at the very
// end. No values give an empty text.
std::string range_text(const StatMatch& match) {
  std::string out;
  for (const auto& [a, b] : match.values) {
    if (!out.empty()) out += " to ";
    if (a != b) {
      // The ends may come in falling order, as with a negative range from -10 to -20, so the
      // smaller is written first: "-20--10".
      out += number_text_2(std::min(a, b));
      out += '-';
      out += number_text_2(std::max(a, b));
    } else {
      out += number_text_2(a);
    }
  }
  if (!out.empty() && match.text.find('%') != std::string::npos) out += '%';
  return out;
}

// Builds one tier per row for the stat with these ids, in row order. `matches[r]` must belong to
// `rows[r]`. If any row lacks the stat or a value for it, the result is none, so a list of tiers
// never has gaps.
std::optional<std::vector<ModTier>> mod_range_texts(const std::vector<const Row*>& rows,
                                                    const std::vector<std::vector<StatMatch>>& matches,
                                                    const std::vector<std::string>& ids) {
  std::vector<ModTier> tiers;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (r >= matches.size() || matches[r].empty()) return std::nullopt;
    const StatMatch* taken = nullptr;
    for (const auto& m : matches[r]) {
      if (m.ids == ids) {
        taken = &m;
        break;
      }
    }
    if (!taken || !taken->value) return std::nullopt;
    ModTier tier;
    tier.roll = range_text(*taken);
    // A match without a range is a fixed roll, so low and high are both its value.
    tier.low = taken->range ? taken->range->first : *taken->value;
    tier.high = taken->range ? taken->range->second : *taken->value;
    tier.level = rows[r]->level;
    tiers.push_back(std::move(tier));
  }
  return tiers;
}

// Describes a family by its first row, the highest level among those given: its stats supply the
// name, joined by "and", and the wordings. None when there are no rows or the first row matches no
// stat.
std::optional<RollableMod> describe_mod(const FamilyRows& family, const Item& item, const StatIndex& index) {
  if (family.rows.empty()) return std::nullopt;
  std::vector<std::vector<StatMatch>> matches;
  matches.reserve(family.rows.size());
  // Every row is matched once here, and the results serve the tiers of all the stats below.
  for (const Row* row : family.rows) matches.push_back(match_mod_text(row->text, item, std::nullopt, index));
  const auto& top = matches.front();
  if (top.empty()) return std::nullopt;

  RollableMod out;
  out.affix = family.affix;
  for (const auto& m : top) {
    if (!out.name.empty()) out.name += " and ";
    out.name += stat_short_name(m.text);
    RollableStat stat;
    stat.ids = m.ids;
    stat.text = word_template(m.text);
    stat.lower = m.negated;
    // A stat that some lower row does not have is still listed, just without tiers.
    if (auto tiers = mod_range_texts(family.rows, matches, m.ids)) stat.tiers = std::move(*tiers);
    out.stats.push_back(std::move(stat));
  }
  // The best roll is that of the first stat only, even when the name joins several.
  out.best = range_text(top.front());
  return out;
}

// Sorts by affix, then by name without regard to case; equal entries keep their order.
void sort_mod_rows(std::vector<RollableMod>& mods) {
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(mods.size());
  // Lower-cased names are made once up front rather than in every comparison.
  for (std::size_t i = 0; i < mods.size(); ++i) keys.emplace_back(lower_text(mods[i].name), i);
  std::vector<std::size_t> order(mods.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Indices are sorted instead of the mods because the comparison looks names up by original
  // position. The mods may be moved out only after the sort, as it still reads their affixes.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (mods[a].affix != mods[b].affix) return mods[a].affix < mods[b].affix;
    return keys[a].first < keys[b].first;
  });
  std::vector<RollableMod> sorted;
  sorted.reserve(mods.size());
  for (std::size_t i : order) sorted.push_back(std::move(mods[i]));
  mods = std::move(sorted);
}

}  // namespace brindlet
