// The community names data of a game language: base item names, unique item
// names and modifier wordings, each with its English form, read from the
// data's newline-delimited JSON rows into the `Names` the translator uses.
//
// Every reader here is handed texts and returns records or nothing; none
// touches files, and any text, however broken, is read without a crash.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "item/language.h"
#include "base/result.h"

namespace brindlet::price {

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
// array written one element a line reads like newline-delimited JSON.
std::optional<NameRow> read_name_row(std::string_view line);

// One line of a stats file: an object whose "stats" list holds the rows,
// else a single row; none when the line is neither (a list with one
// unreadable row makes the whole line unreadable).
std::optional<std::vector<ModRow>> read_mod_rows(std::string_view line);

// The names data of `language` from the English stats text and the
// language's stats and items texts. Bases and uniques are keyed by their
// normalised foreign name, modifier wordings by the lower-cased lookup form
// of the foreign wording; the first entry of a key stays. Wordings of the
// trade site's computed totals are left out: no copied line is one. Fails,
// saying why, when the texts give no base item or no modifier wording (a
// text that is not newline-delimited JSON gives neither).
Result<Names> read_names_rows(std::string_view language, std::string_view english_stats,
                              std::string_view language_stats, std::string_view language_items);

// The names data as its cache file ("names-<code>.json") holds it: compact
// JSON {"language", "bases", "uniques", "mods"}, a base as {"name",
// "category"} (null when it has none), the members of each map in key order.
std::string write_names_cache(const Names& names);

// Reads a cache file's text: the four top-level keys are required, a base's
// "name" too; keys not known are skipped, and a record may be the array of
// its values in declared order. A key given twice, anything but white space
// after the value, or bytes that are not UTF-8 make the text unreadable.
Result<Names> read_names_cache(std::string_view text);

}  // namespace brindlet::price
