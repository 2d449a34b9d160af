// The community names data of a game language: base item names, unique item
// names and modifier wordings, each with its English form, read from the
// data's newline-delimited JSON rows into the `Names` the translator uses.
//
// Every reader here is handed texts and returns records or nothing; none
// touches files, and any text, however broken, is read without a crash.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "item/language.h"

namespace brindlet {

// The bounds of the names data, as it is read from rows and from its cache
// file and as it is written. Each holds every language of the game's data
// (data/names/) several times over, so only a broken or hostile text meets
// one; the rows are bounded as they are read, before anything is built.

// The most bytes of one rows file (items or stats): what a download may
// send and what the rows reader reads. The largest file of the data is
// 1.7 MB.
inline constexpr std::size_t kMostNamesFileBytes = std::size_t{16} << 20;
// The most bytes of one line of a rows file; longer lines are no row. The
// data's longest, a stat with 875 wordings, is 87 KB.
inline constexpr std::size_t kMostNamesLineBytes = std::size_t{1} << 20;
// The most bytes of one text of a row (a name, ref, namespace, category, id
// or wording) and of one key or value of the built data; a row with a
// longer text is no row. The data's longest text is 574 bytes.
inline constexpr std::size_t kMostNamesTextBytes = 2048;
// The most wordings of one stat row; a row with more is no row. The data's
// most is 875.
inline constexpr std::size_t kMostRowWordings = 2048;
// The most entries of the built data (bases, uniques and wordings
// together), and the most English stats rows and wordings read to pair
// wordings with. The data has under 8,200 entries a language.
inline constexpr std::size_t kMostNamesEntries = 32768;
// The most bytes of the built data's keys and values, and of the texts of
// the English rows read to pair wordings with. The data's are under 860 KB
// a language.
inline constexpr std::size_t kMostNamesBytes = std::size_t{4} << 20;
// The most bytes of a cache file's text: what is written and what is read.
// Data within the bounds above always writes under it: one byte of text
// takes at most 6 in JSON (a control byte is written as a six-byte escape),
// and an entry's quotes, colons, commas and member names less than 64 more.
inline constexpr std::size_t kMostNamesCacheBytes = std::size_t{32} << 20;
static_assert(6 * kMostNamesBytes + 64 * kMostNamesEntries + 1024 <= kMostNamesCacheBytes);

// The "craftable" record of an item row.
struct Craftable {
  std::optional<std::string> category;

  bool operator==(const Craftable&) const = default;
};

// One row of a language's items file.
struct NameRow {
  std::optional<std::string> name;      // in the file's language
  std::optional<std::string> ref_name;  // "refName": the English name
  std::string name_space;               // "namespace"; "UNIQUE" marks a unique item
  std::optional<Craftable> craftable;

  bool operator==(const NameRow&) const = default;
};

// One wording of a stat, "#" for each number. `negate` and `value` only
// pair a language's wordings with the English ones of the same stat.
struct Matcher {
  std::string string;
  bool negate = false;
  std::optional<double> value;

  bool operator==(const Matcher&) const = default;
};

// One stat of a stats file: its English text, its identifier and its
// wordings in the file's language. ("id", "ref") names the stat in every
// language's file. `pseudo` is true when the row's trade ids are all the
// trade site's computed totals ("trade": {"ids": {"pseudo": [...]}}).
struct ModRow {
  std::string ref;
  std::optional<std::string> id;
  std::vector<Matcher> matchers;
  bool pseudo = false;

  bool operator==(const ModRow&) const = default;
};

// One line of an items file as a row; none when the line holds no readable
// row. The line is trimmed and loses its trailing commas first, so a JSON
// array written one element a line reads like newline-delimited JSON. A
// line over kMostNamesLineBytes, or a text over kMostNamesTextBytes, is no
// row.
std::optional<NameRow> read_name_row(std::string_view line);

// One line of a stats file: an object whose "stats" list holds the rows,
// else a single row; none when the line is neither (a list with one
// unreadable row makes the whole line unreadable). A line over
// kMostNamesLineBytes, a text over kMostNamesTextBytes or more than
// kMostRowWordings wordings make a row unreadable.
std::optional<std::vector<ModRow>> read_mod_rows(std::string_view line);

// The names data of `language` from the English stats text and the
// language's stats and items texts. Bases and uniques are keyed by their
// normalised foreign name, modifier wordings by the lower-cased lookup form
// of the foreign wording; the first entry of a key stays. Wordings of the
// trade site's computed totals are left out: no copied line is one, nor is
// a wording of more than kMostWordingWords words, nor a key or value over
// kMostNamesTextBytes. Fails, saying why, when the texts give no base item
// or no modifier wording (a text that is not newline-delimited JSON gives
// neither), when a text is over kMostNamesFileBytes, or when the data would
// go beyond kMostNamesEntries or kMostNamesBytes; what it gives is always
// within `names_beyond_bounds`.
Result<Names> read_names_rows(std::string_view language, std::string_view english_stats,
                              std::string_view language_stats, std::string_view language_items);

// Why the names data is beyond the bounds above, none when it is within
// them: a key or value (a base's name and category too) over
// kMostNamesTextBytes, a wording key of more than kMostWordingWords words,
// more than kMostNamesEntries entries or more than kMostNamesBytes bytes of
// keys and values.
std::optional<std::string> names_beyond_bounds(const Names& names);

// The names data as its cache file ("names-<code>.json") holds it: compact
// JSON {"language", "bases", "uniques", "mods"}, a base as {"name",
// "category"} (null when it has none), the members of each map in key order.
std::string write_names_cache(const Names& names);

// Reads a cache file's text: the four top-level keys are required, a base's
// "name" too; keys not known are skipped, and a record may be the array of
// its values in declared order. A key given twice, anything but white space
// after the value, or bytes that are not UTF-8 make the text unreadable; so
// do a text over kMostNamesCacheBytes and data beyond the bounds
// (`names_beyond_bounds`), which the program never writes.
Result<Names> read_names_cache(std::string_view text);

}  // namespace brindlet
