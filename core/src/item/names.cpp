/*
 * Turns a game language's newline-delimited JSON rows into the lookup tables of `Names`, and
 * writes and reads those tables as a cache text. Each line passes through trimming, one JSON
 * parse, a typed read and length checks, and a line that fails any of them is skipped.
 * `read_names_rows` makes three passes in a fixed order: items fill the bases and uniques, English
 * stats fill a temporary map, and language stats look up that map to fill the wordings. Two
 * tallies carry the bounds across the passes, so a full one ends the later passes at once. Both
 * routes to a `Names` recount its longest key lengths and then call `add_rearranged_wordings`.
 */
#include "item/names.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "base/json_record.h"
#include "base/unicode_text.h"
#include "item/stats.h"
#include "item/text_map_json.h"

namespace brindlet {

template <>
struct JsonFields<Craftable> {
  static constexpr std::string_view name = "Craftable";
  static constexpr bool exact_array = true;
  static constexpr auto fields = std::make_tuple(json_field("category", &Craftable::category));
};

template <>
struct JsonFields<NameRow> {
  static constexpr std::string_view name = "NameRow";
  static constexpr bool exact_array = true;
  // Only the namespace is required here; a row without a name or refName still reads, and
  // `read_names_rows` passes over it.
  static constexpr auto fields =
      std::make_tuple(json_field("name", &NameRow::name), json_field("refName", &NameRow::ref_name),
                      json_required("namespace", &NameRow::name_space), json_field("craftable", &NameRow::craftable));
};

// The array form may stop after "string" or after "negate".
template <>
struct JsonFields<Matcher> {
  static constexpr std::string_view name = "Matcher";
  // An absent "negate" stays false and an absent "value" stays empty, which is the plain wording
  // that `english_text` tries to pair with the ref first.
  static constexpr auto fields =
      std::make_tuple(json_required("string", &Matcher::string), json_field("negate", &Matcher::negate),
                      json_field("value", &Matcher::value));
};

template <>
struct JsonFields<ModRow> {
  static constexpr std::string_view name = "ModRow";
  static constexpr bool exact_array = true;
  // `pseudo` is not listed because it is derived from the row's "trade" member; `mod_row` fills it
  // after the typed read.
  static constexpr auto fields = std::make_tuple(json_required("ref", &ModRow::ref), json_field("id", &ModRow::id),
                                                 json_required("matchers", &ModRow::matchers));
};

template <>
struct JsonFields<NamesBase> {
  static constexpr std::string_view name = "Base";
  static constexpr auto fields =
      std::make_tuple(json_required("name", &NamesBase::name), json_field("category", &NamesBase::category));
};

template <>
struct JsonCodec<TextMap<NamesBase>> : TextMapCodec<NamesBase> {};
template <>
struct JsonCodec<TextMap<std::string>> : TextMapCodec<std::string> {};

template <>
struct JsonFields<Names> {
  static constexpr std::string_view name = "Names";
  static constexpr bool exact_array = true;
  // `mod_words` and `base_bytes` are left out of the JSON, so `read_names_cache` has to count them
  // again from the keys.
  static constexpr auto fields =
      std::make_tuple(json_required("language", &Names::language), json_required("bases", &Names::bases),
                      json_required("uniques", &Names::uniques), json_required("mods", &Names::mods));
};

namespace {

// The blank-separated words of a wording key; none in an empty one.
std::size_t key_words(std::string_view key) {
  // Counts blanks and adds one, so "adds # to #" has 3 blanks and gives 4. Two blanks in a row
  // would count as an extra word.
  return key.empty() ? 0 : 1 + static_cast<std::size_t>(std::count(key.begin(), key.end(), ' '));
}

// The JSON value of one line: trimmed, trailing commas removed, then exactly
// one value (a key given twice makes it unreadable).
std::optional<Json> line_value(std::string_view line) {
  line = trim_white(line);
  while (!line.empty() && line.back() == ',') line.remove_suffix(1);
  // A line of nothing but blanks or commas ends here, before the parser sees it.
  if (line.empty()) return std::nullopt;
  auto parsed = read_json(line);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

// Calls `each` with every line of the text, until it answers false: cut at
// "\n", a "\r" before it dropped, the rest after the last "\n" a line too.
template <class F>
void for_each_line(std::string_view text, F&& each) {
  std::size_t at = 0;
  while (true) {
    std::size_t end = text.find('\n', at);
    std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    // Drops one "\r", so "a\r\nb" gives "a" and "b". Empty text still gives one call with an empty
    // line, as does the end of a text that closes with "\n".
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!each(line)) return;
    // Must come before the step below: adding 1 to `npos` wraps to 0 and would start the text over
    // without end.
    if (end == std::string_view::npos) return;
    at = end + 1;
  }
}

bool short_text(std::string_view text) { return text.size() <= kMostNamesTextBytes; }

// Needed beside the other two: a `std::string` converts equally well to a view and to an optional,
// so without this exact match the call would be ambiguous.
bool short_text(const std::string& text) { return short_text(std::string_view(text)); }

// An absent text is within the bound.
bool short_text(const std::optional<std::string>& text) { return !text || short_text(*text); }

// What the data read so far holds, against kMostNamesEntries and
// kMostNamesBytes; counted as each entry is added, so that a text that
// would build more stops there rather than after building all of it.
struct Tally {
  std::size_t entries = 0;
  std::size_t bytes = 0;
  bool full = false;

  // Counts `count` entries of `size` bytes in all; false, and full from
  // then on, when that would go beyond either bound.
  bool take(std::size_t count, std::size_t size) {
    // Compares with the room left rather than adding first, so a huge `size` cannot wrap round.
    // With 32767 entries held, a count of 2 exceeds the 1 left: nothing is added, and `full` then
    // refuses even a later entry that would fit.
    if (full || count > kMostNamesEntries - entries || size > kMostNamesBytes - bytes) {
      full = true;
      return false;
    }
    entries += count;
    bytes += size;
    return true;
  }
};

// Whether a row's trade ids are all of the pseudo kind: the trade site's
// totals over several lines, which no single copied line is.
bool pseudo_only(const Json& row) {
  auto trade = row.find("trade");
  if (trade == row.end() || !trade->is_object()) return false;
  auto ids = trade->find("ids");
  // An empty "ids" has to be ruled out here, since `all_of` over no members is true and would mark
  // the row as pseudo.
  if (ids == trade->end() || !ids->is_object() || ids->empty()) return false;
  return std::all_of(ids->items().begin(), ids->items().end(), [](const auto& kind) { return kind.key() == "pseudo"; });
}

std::optional<ModRow> mod_row(const Json& value) {
  auto row = read_as<ModRow>(value);
  if (!row) return std::nullopt;
  if (!short_text(row->ref) || !short_text(row->id) || row->matchers.size() > kMostRowWordings) return std::nullopt;
  for (const auto& m : row->matchers) {
    if (!short_text(m.string)) return std::nullopt;
  }
  // Looks up "trade" by member name, so it needs the object form; a row given as an array keeps
  // `pseudo` false.
  if (value.is_object()) row->pseudo = pseudo_only(value);
  return std::move(*row);
}

std::optional<std::vector<ModRow>> mod_rows(const Json& value) {
  if (value.is_object()) {
    // One unreadable row discards the whole list. Control then falls through to reading the outer
    // object as a single row, which succeeds only if it has its own "ref" and "matchers".
    if (auto several = value.find("stats"); several != value.end() && several->is_array()) {
      std::vector<ModRow> rows;
      rows.reserve(several->size());
      bool whole = true;
      for (const auto& item : *several) {
        auto row = mod_row(item);
        if (!row) {
          whole = false;
          break;
        }
        rows.push_back(std::move(*row));
      }
      if (whole) return rows;
    }
  }
  auto row = mod_row(value);
  if (!row) return std::nullopt;
  return std::vector<ModRow>{std::move(*row)};
}

// The pair ("id", "ref") as one text; the length prefix keeps an id that
// ends like a ref apart, and an absent id apart from an empty one.
std::string pair_key(const ModRow& row) {
  // Id "ab" with ref "c" gives "2:ab|c", an empty id gives "0:|c" and an absent one "-|c".
  std::string key = row.id ? std::to_string(row.id->size()) + ":" + *row.id : std::string("-");
  key += '|';
  key += row.ref;
  return key;
}

// Compares the flags but not the wording, since the two strings are in different languages.
bool same_flags(const Matcher& a, const Matcher& b) { return a.negate == b.negate && a.value == b.value; }

std::size_t hashes(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '#'));
}

struct English {
  std::vector<Matcher> matchers;
  bool pseudo = false;
};

// The English text of the language's wording `f`, at position `i` of the
// row `r`, whose stat has the English wordings `e`; null when none fits.
const std::string* english_text(const ModRow& r, std::size_t i, const std::vector<Matcher>& e) {
  const Matcher& f = r.matchers[i];
  // A plain wording takes the ref when both have equally many "#": with ref "# additional Arrows",
  // a foreign wording with one "#" gets the ref, while one that spells the number out has none and
  // goes on to the matchers.
  if (!f.negate && !f.value && hashes(f.string) == hashes(r.ref)) return &r.ref;
  // Equal list lengths make `i` a valid index into `e` and suggest that the two lists run in
  // parallel; the flags must still agree.
  if (e.size() == r.matchers.size() && same_flags(e[i], f)) return &e[i].string;
  // Otherwise the first English wording with the same flags serves, wherever it stands.
  for (const auto& m : e) {
    if (same_flags(m, f)) return &m.string;
  }
  return nullptr;
}

}  // namespace

std::optional<NameRow> read_name_row(std::string_view line) {
  // Checked before parsing, so an overlong line costs no parse.
  if (line.size() > kMostNamesLineBytes) return std::nullopt;
  auto value = line_value(line);
  if (!value) return std::nullopt;
  auto row = read_as<NameRow>(*value);
  if (!row) return std::nullopt;
  if (!short_text(row->name) || !short_text(row->ref_name) || !short_text(row->name_space)) return std::nullopt;
  if (row->craftable && !short_text(row->craftable->category)) return std::nullopt;
  return std::move(*row);
}

std::optional<std::vector<ModRow>> read_mod_rows(std::string_view line) {
  if (line.size() > kMostNamesLineBytes) return std::nullopt;
  auto value = line_value(line);
  if (!value) return std::nullopt;
  return mod_rows(*value);
}

Result<Names> read_names_rows(std::string_view language, std::string_view english_stats,
                              std::string_view language_stats, std::string_view language_items) {
  Names names;
  names.language = std::string(language);
  for (std::string_view text : {english_stats, language_stats, language_items}) {
    if (text.size() > kMostNamesFileBytes) {
      // Shifting right by 20 turns bytes into whole MiB for the message: 16 << 20 becomes 16.
      return fail("the " + names.language + " names data has a file over " + std::to_string(kMostNamesFileBytes >> 20) +
                  " MiB");
    }
  }

  // The built data, and apart from it the English rows read to pair with.
  Tally built;
  // Kept apart so that the English rows, which are dropped on return, do not use up the room of
  // the built data.
  Tally paired;
  for_each_line(language_items, [&](std::string_view line) {
    auto row = read_name_row(line);
    // Returning true goes on to the next line; only a refused `take` returns false and ends the
    // pass.
    if (!row || !row->name || !row->ref_name) return true;
    std::string key = normalize_foreign_text(*row->name);
    // Normalising may change the length, so the key is checked again even though the raw name
    // passed.
    if (!short_text(key)) return true;
    if (row->name_space == "UNIQUE") {
      // Tested before `take`, so a repeated name is not counted and the first entry stays.
      if (names.uniques.contains(key)) return true;
      if (!built.take(1, key.size() + row->ref_name->size())) return false;
      names.uniques.emplace(std::move(key), std::move(*row->ref_name));
    } else {
      if (names.bases.contains(key)) return true;
      std::optional<std::string> category;
      if (row->craftable) category = std::move(row->craftable->category);
      // The sizes are read before the emplace below moves the texts away.
      if (!built.take(1, key.size() + row->ref_name->size() + (category ? category->size() : 0))) return false;
      names.bases.emplace(std::move(key), NamesBase{std::move(*row->ref_name), std::move(category)});
    }
    return true;
  });

  TextMap<English> english;
  for_each_line(english_stats, [&](std::string_view line) {
    if (built.full) return false;
    auto rows = read_mod_rows(line);
    if (!rows) return true;
    for (auto& row : *rows) {
      std::size_t size = row.ref.size() + (row.id ? row.id->size() : 0);
      for (const auto& m : row.matchers) size += m.string.size();
      // One entry for the row and one for each of its wordings: a row with 3 wordings takes 4.
      if (!paired.take(1 + row.matchers.size(), size)) return false;
      // Unlike the built maps, a later English row with the same id and ref replaces the earlier
      // one, though both stay counted.
      english.insert_or_assign(pair_key(row), English{std::move(row.matchers), row.pseudo});
    }
    return true;
  });

  for_each_line(language_stats, [&](std::string_view line) {
    if (built.full || paired.full) return false;
    auto rows = read_mod_rows(line);
    if (!rows) return true;
    for (const auto& row : *rows) {
      auto hit = english.find(pair_key(row));
      // Either side may mark the stat as pseudo; one mark is enough to leave it out.
      if (hit == english.end() || hit->second.pseudo || row.pseudo) continue;
      for (std::size_t i = 0; i < row.matchers.size(); ++i) {
        const std::string* text = english_text(row, i, hit->second.matchers);
        // Skips this wording alone; the row's other wordings can still be paired.
        if (text == nullptr) continue;
        std::string key = lower_text(stat_lookup_text(normalize_foreign_text(row.matchers[i].string)));
        const std::size_t words = key_words(key);
        // Different wordings can fold into one key once lower-cased and normalised; the first one
        // stays.
        if (words > kMostWordingWords || !short_text(key) || names.mods.contains(key)) continue;
        // Drops the sign before a placeholder: "+# to maximum Life" becomes "# to maximum Life".
        std::string value = replace_all(*text, "+#", "#");
        if (!short_text(value)) continue;
        if (!built.take(1, key.size() + value.size())) return false;
        names.mod_words = std::max(names.mod_words, words);
        names.mods.emplace(std::move(key), std::move(value));
      }
    }
    return true;
  });

  // Comes before the checks for empty maps: a tally that fills up in an earlier pass leaves `mods`
  // empty, and the message should name the bound rather than unpaired stats.
  if (built.full || paired.full) {
    return fail("the " + names.language + " names data holds more than " + std::to_string(kMostNamesEntries) +
                " entries or " + std::to_string(kMostNamesBytes >> 20) + " MiB");
  }
  for (const auto& entry : names.bases) names.base_bytes = std::max(names.base_bytes, entry.first.size());
  add_rearranged_wordings(names);
  if (names.bases.empty()) {
    return fail("the " + names.language + " items text has no base item row (is it newline-delimited JSON?)");
  }
  if (names.mods.empty()) {
    return fail("the " + names.language +
                " stats text has no modifier wording paired with the English stats (are both newline-delimited "
                "JSON?)");
  }
  return names;
}

std::optional<std::string> names_beyond_bounds(const Names& names) {
  if (names.bases.size() + names.uniques.size() + names.mods.size() > kMostNamesEntries) {
    return "more than " + std::to_string(kMostNamesEntries) + " entries";
  }
  const std::string too_long = "a text over " + std::to_string(kMostNamesTextBytes) + " bytes";
  std::size_t bytes = 0;
  // Adds the size to the running total and tells whether the text is short enough, so the loops
  // below check both bounds in one walk.
  auto count = [&](std::string_view text) {
    bytes += text.size();
    return short_text(text);
  };
  for (const auto& [key, base] : names.bases) {
    if (!count(key) || !count(base.name) || (base.category && !count(*base.category))) return too_long;
  }
  for (const auto& [key, english] : names.uniques) {
    if (!count(key) || !count(english)) return too_long;
  }
  for (const auto& [key, english] : names.mods) {
    if (!count(key) || !count(english)) return too_long;
    if (key_words(key) > kMostWordingWords) {
      return "a wording of more than " + std::to_string(kMostWordingWords) + " words";
    }
  }
  // The total is compared after all three maps are walked; exactly kMostNamesBytes still passes.
  if (bytes > kMostNamesBytes) return "more than " + std::to_string(kMostNamesBytes >> 20) + " MiB of names";
  return std::nullopt;
}

std::string write_names_cache(const Names& names) { return to_json_text(names); }

Result<Names> read_names_cache(std::string_view text) {
  // Bounds the raw text before the parser builds anything from it.
  if (text.size() > kMostNamesCacheBytes) {
    return fail("the names cache is over " + std::to_string(kMostNamesCacheBytes >> 20) + " MiB");
  }
  auto names = from_json_text<Names>(text);
  if (!names) return names;
  // A cache text within its own size limit can still hold too many entries or too long a key, so
  // the parsed data is checked as well.
  if (auto beyond = names_beyond_bounds(*names)) return fail("the names cache holds " + *beyond);
  // Starts from the default of a freshly read `Names` and takes the longest wording key in words;
  // the next line does the same for base keys in bytes.
  for (const auto& entry : names->mods) names->mod_words = std::max(names->mod_words, key_words(entry.first));
  for (const auto& entry : names->bases) names->base_bytes = std::max(names->base_bytes, entry.first.size());
  add_rearranged_wordings(*names);
  return names;
}

}  // namespace brindlet
