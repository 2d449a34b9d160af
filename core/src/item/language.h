// The game's client languages: the built-in table of each language's fixed
// item-text words, telling the language of a copied item text, and
// rewriting a foreign item text into the English text `parse_item_text`
// reads, with the names data of that language.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "item/stats.h"

namespace brindlet {

// A foreign wording and its English form.
struct WordPair {
  std::string foreign;
  std::string english;

  bool operator==(const WordPair&) const = default;
};

// One language's fixed words. The English sides of the lists are the same
// in every language and stand in the same order; an entry whose foreign
// wording is not known for a language is left out of its list, and one the
// game worded differently in older copies is given twice, newer first.
struct Words {
  std::string class_label;  // "Item Class: " with its colon and blank
  std::string rarity;       // "Rarity: "
  std::vector<WordPair> rarities;
  std::vector<WordPair> lines;  // fixed lines such as "Corrupted"
  std::vector<WordPair> keys;   // property labels with colon and blank
  std::vector<WordPair> kinds;  // header words, foreign side lower case
  std::string unscalable;       // " — " and the foreign "Unscalable Value"
  std::string tier;             // the tier word inside a header, with colon
  std::string level;            // the level word of a requirement line
  std::string unidentified;     // the foreign "Unidentified" line
};

// The table, by language code ("cmn-Hant", "de", "es", "fr", "ja", "ko",
// "pt", "ru", "th"). Built once on first use; read-only afterwards.
const std::map<std::string, Words, std::less<>>& language_words();

// "en" or a code of the table when the text begins with that language's
// class or rarity label; none when it begins with no known label.
std::optional<std::string_view> detect_language(std::string_view text);

// A base item of the names data.
struct NamesBase {
  std::string name;                     // the English base name
  std::optional<std::string> category;  // e.g. "Ring", "Flask", "Currency"

  bool operator==(const NamesBase&) const = default;
};

// The most blank-separated words of one modifier wording of the names
// data. The translator tries every span of copied lines within the longest
// wording's words, so its work grows with the square of this; the longest
// wording of the game's data has 46 words.
inline constexpr std::size_t kMostWordingWords = 64;

// The names data of one language. Keys of `bases` and `uniques` are in the
// form of `normalize_foreign_text`; keys of `mods` are foreign wordings with
// "#" for numbers, normalised, through `stat_lookup_text` and lower-cased;
// values of `mods` are English wordings with "#" (never "+#"), possibly of
// several lines joined by "\n".
struct Names {
  std::string language;
  TextMap<NamesBase> bases;
  TextMap<std::string> uniques;
  ForeignWordings mods;  // read through `translate_stat_line`
  // `mods` under the keys of the other word orders of the languages written
  // without blanks between words (`rearranged_wordings`); empty for the
  // others. Filled by `add_rearranged_wordings` whenever `mods` is built.
  ForeignWordings rearranged;
  // The most blank-separated words of any key of `mods`, counted once when
  // the data is built; 0 when not counted, and the translator counts them
  // on each call.
  std::size_t mod_words = 0;
  // The longest key of `bases`, in bytes, counted the same way; no longer
  // piece of a line is looked up as a base name.
  std::size_t base_bytes = 0;
};

// The names data of a language from the trade site's data in that language
// and in English ("stats" and "static" texts, {"result": [{"id", "entries":
// [{"id", "text"}]}]}, a leading UTF-8 byte order mark allowed): stat
// wordings paired by stat id into `mods` (the "pseudo." totals left out),
// and the names of the static
// "Currency" and "Waystones" groups paired by id into `bases` (categories
// "Currency" and "Map"). When either static text is empty no bases are
// paired. Fails when a text is no such data. Where the community names
// data is at hand, `read_names_rows` (item/names.h) builds a fuller one.
Result<Names> names_from_trade_data(std::string_view language, std::string_view english_stats,
                                    std::string_view foreign_stats, std::string_view english_static,
                                    std::string_view foreign_static);

// Adds to `names` what `more` has and it lacks: the modifier wordings, base
// and unique names of another source of the same language. The community
// names data and the trade site's own wordings each miss lines the other
// words as the game's copies do; the wordings of `names` win.
void add_missing_names(Names& names, Names more);

// Fills `names.rearranged` from `names.mods` for Chinese, Japanese and
// Korean, whose newer clients word some stats in another order than the
// data; empties it for every other language.
void add_rearranged_wordings(Names& names);

// The English item text for a foreign copy: header, rarity, class, names,
// fixed lines, property keys and values, advanced headers and modifier
// lines rewritten; what cannot be translated stays as copied. None when the
// language has no table entry, the text is longer than `kMostItemTextBytes`
// or has no block, or the header has no rarity line or nothing after it.
std::optional<std::string> translate_item_text(const Names& names, std::string_view text);

// The English lines for a run of foreign modifier lines; `unscalable` is
// the language's foreign unscalable suffix. Lines no stat wording fits come
// back as copied (with their kind tag and an English unscalable suffix).
std::vector<std::string> translate_mod_lines(const Names& names, std::string_view unscalable,
                                             const std::vector<std::string_view>& lines);

// A property value with digit-group separators removed and en dashes (and
// U+5230 "到", with the blanks around it) turned into "-".
std::string clean_number_text(std::string_view value);

// The first run of ASCII digits in the text.
std::optional<std::string_view> first_digit_run(std::string_view text);

}  // namespace brindlet
