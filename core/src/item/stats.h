// The trade site's stat list as lookup tables, and the matcher that maps the
// modifier lines of an item to trade stat ids.
//
// `build_stat_index` reads the site's "stats" data; every stat text is filed
// under its kind and a lookup key (numbers as "#", white space collapsed),
// once exactly and once in a loose form (lower case, plural "s" dropped).
// `match_stat_lines` walks the lines of one modifier, tries the longest runs
// of lines first (none longer than the longest stat text), and for each run
// tries the text as written, "an
// additional" as 1, and the opposite wordings ("reduced" for "increased" and
// so on, which make the value negative), with every choice of which numbers
// the template spells out. Foreign modifier lines are turned into English
// wordings with `translate_stat_line` before they are matched.
//
// An index is built whole and then only read; everything here may run on
// several threads at once over one shared index.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/result.h"
#include "item/item.h"

namespace brindlet {

// Hashing for maps looked up by string_view without making a string.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;
template <class V>
using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;

// One stat a lookup key can stand for. `group` names the item classes the
// stat is meant for ("Local", "Jewel", "Charm", "Flask", "Weapons", "Armour",
// "Jewellery"); none for a stat without such a suffix.
struct StatCandidate {
  std::string id;
  std::optional<std::string> group;

  bool operator==(const StatCandidate&) const = default;
};

// One distinct (kind, text) of the stat list, for the stat pickers.
struct StatEntry {
  std::string id;                 // the first row's id
  std::vector<std::string> also;  // ids of later rows with the same kind and text
  std::string text;               // as read, suffix included
  ModKind kind = ModKind{};

  bool operator==(const StatEntry&) const = default;
};

inline constexpr std::size_t kModKindCount = 10;

// Lookup key -> candidates in row order, one table per modifier kind.
struct StatKeyTable {
  TextMap<std::vector<StatCandidate>> keys;
  // The shapes of the keys (see `stat_key_shape`): a text whose shape is not
  // here matches no key, whichever of its numbers are spelled out.
  TextSet shapes;
};

struct StatIndex {
  std::vector<StatEntry> entries;
  std::array<StatKeyTable, kModKindCount> exact;
  std::array<StatKeyTable, kModKindCount> loose;
  // The most lines of any stat text: a run of more modifier lines is never
  // one stat, so the matcher tries no longer runs.
  std::size_t most_lines = 0;

  // The candidates filed under the kind and key, or null.
  const std::vector<StatCandidate>* lookup(ModKind kind, bool loose_map, std::string_view key) const;
};

// Reads the "stats" data ({"result": [{"id", "entries": [{"id", "text"}]}]},
// or the bare "result" list; a key given twice is an error) into an index. Rows whose id does not start
// with a modifier kind and "." are left out.
Result<StatIndex> build_stat_index(std::string_view json_text);

// The kind named by a stat id's prefix ("explicit.stat_1" -> explicit).
std::optional<ModKind> stat_id_kind(std::string_view id);

// The lookup form of a stat text: white space runs become single blanks, the
// ends are trimmed, blanks between a Han or kana character and anything but
// a Latin letter are dropped, and every "+#" becomes "#".
std::string stat_lookup_text(std::string_view text);

// A key with every word that holds a digit or "#" replaced by one mark. Keys
// that differ only in which numbers are spelled out share their shape.
std::string stat_key_shape(std::string_view key);

// The loose form of a lookup key: lower case, and a final "s" dropped from
// words longer than three bytes that do not end in "ss".
std::string loose_stat_key(std::string_view key);

// Base types of the trade site's "items" data: `all` of them, and `words`,
// those of every group but "gem" and "currency".
struct BaseNames {
  TextSet all;
  TextSet words;
  std::size_t most_words = 0;  // of any name in `words`: no longer run of words is one
};

// Reads the "items" data ({"result": [{"id", "entries": [{"type"}]}]}, or
// the bare "result" list).
Result<BaseNames> read_base_names(std::string_view json_text);

// The words of a text split at single blanks, as the base name searches cut
// them.
std::size_t word_count(std::string_view text);

// The longest run of at most `most_words` whole words of `text` (split at
// single blanks) for which `known` holds, the later of equally long ones;
// none when no run is known. Capping the run at the longest name the caller
// knows keeps the search linear in the words of the text.
std::optional<std::string_view> longest_known_run(std::string_view text, std::size_t most_words,
                                                  const std::function<bool(std::string_view)>& known);

// The base type an item's name or base line names: the text itself when it
// is a base type, else the longest run of its words that is one (the later
// of equally long ones), else none.
std::optional<std::string> base_type_in_name(const BaseNames& names, std::string_view text);

// One number of a stat line as written ("+25", "-3.5"), with the
// advanced copy's range that follows it ("+25(20-30)" as `literal`).
struct StatNumber {
  std::string number;
  std::string literal;
  std::optional<std::pair<double, double>> range;  // low, high

  bool operator==(const StatNumber&) const = default;
};

// A stat line cut into its numbers and the texts around them; `parts` has
// one more element than `numbers`.
struct StatValues {
  std::vector<std::string> parts;
  std::vector<StatNumber> numbers;
};

StatValues stat_values(std::string_view text);

// A number as a value, scaled by a modifier's percentage increase when
// `scale` is set.
struct ScaledNumber {
  double value = 0;
  double low = 0;
  double high = 0;
  bool has_range = false;
  bool decimal = false;  // written with a decimal point
};

ScaledNumber scaled_number(const StatNumber& number, bool scale, std::uint32_t increase);

// The text rebuilt from its parts and numbers, without value ranges. With
// `scale`, every number is replaced by its scaled value except those among
// the first six whose bit is set in `keep`.
std::string rebuild_stat_line(std::string_view text, bool scale, std::uint32_t increase, std::uint32_t keep);

// The line with its numbers as written and no value ranges; with
// `replace_numbers` every number becomes "#" (the key form of the avoided
// waystone modifiers).
std::string stat_template(std::string_view line, bool replace_numbers);

// Whether the candidate's group fits the item class.
bool local_stat_names(std::string_view item_class, std::string_view matched_text, const StatCandidate& candidate);

// One stat that fitted one line, or a run of lines, of a modifier.
struct StatMatch {
  std::vector<std::string> ids;                    // never empty
  std::string text;                                // the lines, ranges removed, numbers scaled
  std::optional<double> value;                     // mean of the "#" numbers; negative for an opposite wording
  std::optional<std::pair<double, double>> range;  // mean lows and highs, smaller first
  std::vector<std::pair<double, double>> values;   // per "#" number, scaled, never negated
  bool decimal = false;
  bool negated = false;

  bool operator==(const StatMatch&) const = default;
};

struct StatMatches {
  std::vector<StatMatch> matched;
  std::vector<std::string> unmatched;
};

struct SpanMatch {
  StatMatch match;
  std::size_t end = 0;  // one past the span's last line
};

StatMatches match_stat_lines(const StatIndex& index, std::string_view item_class, const ItemMod& mod);

// Matches the lines [begin, end) of the modifier as one stat.
std::optional<SpanMatch> match_stat_span(const StatIndex& index, std::string_view item_class, const ItemMod& mod,
                                         std::size_t begin, std::size_t end);

// The longest run of lines from `begin` that matches one stat, or none.
std::optional<SpanMatch> match_stat_run(const StatIndex& index, std::string_view item_class, const ItemMod& mod,
                                        std::size_t begin);

// A lower-case key of a line's template (numbers as "#") and the mean of its
// numbers, scaled when the modifier has an increase.
struct StatLineKey {
  std::string key;
  double mean = 0;
};

StatLineKey stat_line_key(std::string_view line, bool has_increase, std::uint32_t increase);

// Foreign stat wordings of one language: the lower-cased lookup form of the
// wording (numbers as "#") -> the English wording ("#" for every number not
// fixed by the wording; lines separated by "\n").
using ForeignWordings = TextMap<std::string>;

// The English text of a foreign stat line (or lines joined by "\n"), with
// the line's own numbers and ranges; none when its wording is unknown.
std::optional<std::string> translate_stat_line(const ForeignWordings& mods, std::string_view text);

std::optional<std::string> match_foreign_stat(const StatValues& values, const ForeignWordings& mods);

// The wordings of `mods` under the keys that clients of the languages written
// without blanks between words (Chinese, Japanese, Korean) give the same
// stats in their other word orders: every key without its blanks; without a
// number's counter word ("#點力量" as "+13 力量"); and, for a one-number
// wording, with the number, its sign and "%" moved to the end, the words
// before it (the verb) set after the rest or not ("增加#%能量護盾" as
// "能量護盾增加 89%", "+#%混沌抗性" as "混沌抗性 +23%"), or moved to the front
// ("筋力 #" as "+13 筋力"). A key that two different English
// wordings would share is left out, so a line never finds two stats.
// Wordings of several lines are left out.
ForeignWordings rearranged_wordings(const ForeignWordings& mods);

// `translate_stat_line` over `rearranged_wordings`: the line's blanks count
// for nothing.
std::optional<std::string> translate_rearranged_line(const ForeignWordings& rearranged, std::string_view text);

}  // namespace brindlet
