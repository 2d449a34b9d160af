/*
 * Turns a game item copied in another language into the English copy text that `parse_item_text`
 * reads. `translate_item_text` looks up the language's `Words`, normalises the text, strips
 * markup, cuts it at the dashed separators, rebuilds the header, and passes the later sections to
 * `translate_section`. There a line is tried as modifier header, fixed line, unidentified line and
 * property line, in that order; what is left gathers into runs that `translate_mod_run` matches
 * against the wordings in `names.mods`. The `Words` table is built once from JSON compiled into
 * the program, while `Names` comes from the caller, made by `names_from_trade_data` or widened by
 * `add_missing_names`. `Names` also carries derived values (`mod_words`, `base_bytes`,
 * `rearranged`) that must be renewed when its maps change.
 */
#include "item/language.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>
#include <utility>

#include "base/json_record.h"
#include "base/unicode_text.h"

namespace brindlet {

// A pair is a two-element array of texts: foreign, then English.
template <>
struct JsonCodec<WordPair> {
  static Result<WordPair> read(const Json& v) {
    // The size is tested before the elements are touched, so a shorter array gives an error result
    // instead of an access past its end.
    if (!v.is_array() || v.size() != 2 || !v[0].is_string() || !v[1].is_string()) {
      return detail::invalid_type(v, "a pair of texts");
    }
    return WordPair{v[0].get<std::string>(), v[1].get<std::string>()};
  }
  static void write(JsonWriter& w, const WordPair& p) {
    w.begin_array();
    w.string(p.foreign);
    w.string(p.english);
    w.end_array();
  }
};

template <>
struct JsonFields<Words> {
  // The ten keys are required, so a language that lacks one fails to read and `build_table` stops
  // the program. A language without some word has to hold an empty text or list for it.
  static constexpr std::string_view name = "Words";
  static constexpr auto fields =
      std::make_tuple(json_required("class", &Words::class_label), json_required("rarity", &Words::rarity),
                      json_required("rarities", &Words::rarities), json_required("lines", &Words::lines),
                      json_required("keys", &Words::keys), json_required("kinds", &Words::kinds),
                      json_required("unscalable", &Words::unscalable), json_required("tier", &Words::tier),
                      json_required("level", &Words::level), json_required("unidentified", &Words::unidentified));
};

namespace {

// The included file supplies the string literal itself, which is why the semicolon stands alone
// after it. The text is a JSON object from language code to that language's `Words`.
constexpr std::string_view kLanguageTable =
#include "item/language_words.inc"
    ;

constexpr std::string_view kEmDash = "\xE2\x80\x94";
// Begins with its own blank because `translate_mod_run` appends it straight to a line, ahead of
// the kind tag.
constexpr std::string_view kEnglishUnscalable = " \xE2\x80\x94 Unscalable Value";

using Table = std::map<std::string, Words, std::less<>>;

// The table is compiled in, so no user input can bring the program here. Bad data stops it at the
// first use of the table instead of yielding wrong translations later.
[[noreturn]] void languages_broken() {
  std::fputs("the languages are part of the app\n", stderr);
  std::abort();
}

// The map orders languages by code, and `detect_language` tries them in that order.
Table build_table() {
  auto parsed = read_json(kLanguageTable);
  if (!parsed || !parsed->is_object()) languages_broken();
  Table table;
  for (const auto& [code, value] : parsed->items()) {
    auto words = read_as<Words>(value);
    if (!words) languages_broken();
    table.emplace(code, std::move(*words));
  }
  return table;
}

// `substr` shortens the count to what is there, so a text shorter than the prefix compares unequal
// and needs no size test.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The size test must come first: with a suffix longer than the text, the subtraction would wrap
// round and `substr` would throw.
bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string join(const std::vector<std::string>& parts, std::string_view glue) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += glue;
    out += parts[i];
  }
  return out;
}

// The code point that ends at `pos`, -1 when the bytes before are no valid
// sequence.
int code_point_before(std::string_view text, std::size_t pos) {
  // Steps back over continuation bytes (top bits 10) to the lead byte, four bytes at most, then
  // decodes forward. For "é" (C3 A9) ending at 2, A9 is passed and C3 at 0 starts the decoding.
  std::size_t start = pos;
  for (int back = 0; back < 4 && start > 0; ++back) {
    --start;
    if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) break;
  }
  std::size_t at = start;
  int c = next_code_point(text, at);
  // Decoding must end exactly at `pos`. If it stops earlier or runs past, the bytes before `pos`
  // are not one whole sequence.
  return at == pos ? c : -1;
}

// ---------------------------------------------------------------------------
// The item text.

// Removes the game's markup: "<<set:...>>", "<if:...>{text}" (kept as
// text), "<elif:...>{...}" and "<else>{...}" (dropped).
std::string remove_markup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // The next ">{" at or after a position, and the first "}" after it; kept
  // between "<"s so that a text full of "<" is still read in one pass.
  std::size_t open = 0;
  std::size_t close = 0;
  bool looked = false;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '<') {
      out.push_back(text[i++]);
      continue;
    }
    // Tested before the "<...>{" forms, since this tag has no braces. Without a closing ">>" the
    // "<" goes through the tests below like any other.
    if (starts_with(text.substr(i), "<<set:")) {
      std::size_t end = text.find(">>", i + 6);
      if (end != std::string_view::npos) {
        i = end + 2;
        continue;
      }
    }
    // `open` moves forward only when the scan has passed it, and once no ">{" is left no further
    // search is made. `looked` tells the starting 0 from a real position.
    if (!looked || (open != std::string_view::npos && open < i + 1)) {
      open = text.find(">{", i + 1);
      close = open == std::string_view::npos ? open : text.find('}', open + 2);
      looked = true;
    }
    // "<if:MS>{Krieger}<elif:FS>{Kriegerin}" becomes "Krieger": `open` is 6, the tag is "if:MS",
    // and the 7 bytes from 8 up to the "}" at 15 are kept. The scan goes on at 16, where the
    // "elif:" part is dropped whole.
    if (open != std::string_view::npos && close != std::string_view::npos) {
      std::string_view tag = text.substr(i + 1, open - i - 1);
      if (tag.size() >= 3) {
        if (starts_with(tag, "if:")) {
          out.append(text.substr(open + 2, close - open - 2));
          i = close + 1;
          continue;
        }
        if ((tag.size() >= 5 && starts_with(tag, "elif:")) || tag == "else") {
          i = close + 1;
          continue;
        }
      }
    }
    // A "<" that opens none of the known tags is ordinary text. Only this one byte is copied, so a
    // real tag later in the same stretch is still found.
    out.push_back(text[i++]);
  }
  return out;
}

using Section = std::vector<std::string_view>;

// The views returned point into `text`, which must outlive them. Lines are trimmed and blank ones
// dropped, and a block with no lines left gives no section, so a run of 16 dashes cuts once. The
// mark is found anywhere, not just on a line of its own.
std::vector<Section> cut_sections(std::string_view text) {
  std::vector<Section> sections;
  std::size_t pos = 0;
  while (true) {
    std::size_t cut = text.find("--------", pos);
    std::string_view block = text.substr(pos, cut == std::string_view::npos ? std::string_view::npos : cut - pos);
    Section lines;
    std::size_t at = 0;
    while (at <= block.size()) {
      std::size_t end = block.find('\n', at);
      if (end == std::string_view::npos) end = block.size();
      std::string_view line = trim_white(block.substr(at, end - at));
      if (!line.empty()) lines.push_back(line);
      at = end + 1;
    }
    if (!lines.empty()) sections.push_back(std::move(lines));
    if (cut == std::string_view::npos) break;
    pos = cut + 8;
  }
  return sections;
}

// The pointer refers into `list` and is good as long as the list is unchanged.
const WordPair* english_entry(const std::vector<WordPair>& list, std::string_view english) {
  for (const auto& p : list) {
    if (p.english == english) return &p;
  }
  return nullptr;
}

// A `base_bytes` of 0 means not yet worked out, and then the whole map is scanned. A stored value
// must be renewed when bases are added, or `find_base` would not try pieces as long as the new
// keys.
std::size_t longest_base_key(const Names& names) {
  if (names.base_bytes != 0) return names.base_bytes;
  std::size_t most = 0;
  for (const auto& entry : names.bases) most = std::max(most, entry.first.size());
  return most;
}

// A base named inside the line: the longest qualifying key found (the
// greater key between two as long), whole words only in languages that
// separate words with blanks. The line's pieces are looked up in the table
// rather than each key searched for in the line, which was most of the work.
const NamesBase* find_base(const Names& names, std::string_view line) {
  // A line that is a key as a whole is taken whatever its category. The category filter further
  // down applies just to keys found inside a longer line.
  if (auto hit = names.bases.find(line); hit != names.bases.end()) return &hit->second;
  const bool inside_words = names.language == "ja" || names.language == "th" || names.language == "cmn-Hant";
  // Where a whole word may begin and end: no letter just before or after.
  std::vector<char> may_begin(line.size() + 1, 1);
  // One entry more than the line has bytes, because a piece may end at `line.size()`.
  std::vector<char> may_end(line.size() + 1, 1);
  if (!inside_words) {
    for (std::size_t pos = 0; pos <= line.size(); ++pos) {
      // With the key "Bow", "Fine Bow" passes and "Bowl" does not: the position after the "w" is
      // followed by a letter, so no piece may end there.
      may_begin[pos] = pos == 0 || !is_alphabetic(code_point_before(line, pos));
      std::size_t after = pos;
      may_end[pos] = pos == line.size() || !is_alphabetic(next_code_point(line, after));
    }
  }
  // No piece longer than every key is looked up, so a long line costs
  // its length times that, not its length squared.
  const std::size_t longest = longest_base_key(names);
  std::string_view best_key;
  const NamesBase* best = nullptr;
  // For each start the longest piece is tried first. Once a base is held, the inner loop stops as
  // soon as pieces get shorter than its key, since they could no longer win.
  for (std::size_t begin = 0; begin < line.size(); ++begin) {
    if (!may_begin[begin]) continue;
    for (std::size_t end = std::min(line.size(), begin + longest); end > begin; --end) {
      const std::size_t size = end - begin;
      if (best != nullptr && size < best_key.size()) break;
      if (!may_end[end]) continue;
      std::string_view key = line.substr(begin, size);
      auto hit = names.bases.find(key);
      if (hit == names.bases.end()) continue;
      const NamesBase& base = hit->second;
      // Currency, gems and bases without a category do not count inside a line; they are matched
      // by the whole-line lookup at the top or not at all.
      if (!base.category || *base.category == "Currency" || ends_with(*base.category, "Gem")) continue;
      // Shorter pieces have already left the loop, so the comparison of the keys themselves
      // decides only between two of equal length. That makes the result independent of where they
      // stand in the line.
      if (best == nullptr || size > best_key.size() || key > best_key) {
        best_key = key;
        best = &base;
      }
    }
  }
  return best;
}

// Maps a base's category to the class name an English copy shows. Several categories may share a
// class, as "Shield" and "CrestShield" both give "Shields". A category not listed gives none, and
// the translated header then has no "Item Class" line.
std::optional<std::string> class_of_category(std::string_view category) {
  static constexpr std::pair<std::string_view, std::string_view> kClasses[] = {
      {"Active Skill Gem", "Skill Gems"},
      {"Amulet", "Amulets"},
      {"Belt", "Belts"},
      {"Body Armour", "Body Armours"},
      {"Boots", "Boots"},
      {"Bow", "Bows"},
      {"Buckler", "Bucklers"},
      {"Charm", "Charms"},
      {"Claw", "Claws"},
      {"CrestShield", "Shields"},
      {"Crossbow", "Crossbows"},
      {"Currency", "Stackable Currency"},
      {"Dagger", "Daggers"},
      {"Flail", "Flails"},
      {"Focus", "Foci"},
      {"Gloves", "Gloves"},
      {"Helmet", "Helmets"},
      {"Jewel", "Jewels"},
      {"Map", "Waystones"},
      {"MetaSkillGem", "Skill Gems"},
      {"Omen", "Omen"},
      {"One Hand Axe", "One Hand Axes"},
      {"One Hand Mace", "One Hand Maces"},
      {"One Hand Sword", "One Hand Swords"},
      {"Quiver", "Quivers"},
      {"Relic", "Relics"},
      {"Ring", "Rings"},
      {"Sceptre", "Sceptres"},
      {"Shield", "Shields"},
      {"SoulCore", "Augment"},
      {"Spear", "Spears"},
      {"Staff", "Staves"},
      {"Support Skill Gem", "Support Gems"},
      {"Talisman", "Talismans"},
      {"Targe", "Targes"},
      {"TowerAugment", "Tablet"},
      {"Two Hand Axe", "Two Hand Axes"},
      {"Two Hand Mace", "Two Hand Maces"},
      {"Two Hand Sword", "Two Hand Swords"},
      {"Wand", "Wands"},
      {"Warstaff", "Quarterstaves"},
  };
  for (const auto& [from, to] : kClasses) {
    if (from == category) return std::string(to);
  }
  return std::nullopt;
}

std::optional<std::string> item_class_of(const NamesBase& base) {
  if (!base.category) return std::nullopt;
  // The category does not tell life flasks from mana flasks, so the end of the base's English name
  // decides.
  if (*base.category == "Flask") {
    if (ends_with(base.name, "Life Flask")) return std::string("Life Flasks");
    if (ends_with(base.name, "Mana Flask")) return std::string("Mana Flasks");
    return std::nullopt;
  }
  return class_of_category(*base.category);
}

// Empty parts are kept, so n marks give n + 1 parts and an empty text gives one empty part. `mark`
// must not be empty, or the position would stop advancing.
std::vector<std::string_view> split_at(std::string_view text, std::string_view mark) {
  std::vector<std::string_view> parts;
  std::size_t pos = 0;
  while (true) {
    std::size_t at = text.find(mark, pos);
    if (at == std::string_view::npos) {
      parts.push_back(text.substr(pos));
      return parts;
    }
    parts.push_back(text.substr(pos, at - pos));
    pos = at + mark.size();
  }
}

// Rebuilds a "{ ... }" header from its kinds, tier and increase; the modifier's name and other
// parts are not carried over. The line must have at least its two braces, which
// `translate_section` checks before the call.
std::string translate_header_line(const Words& words, std::string_view line) {
  std::string_view inner = line.substr(1, line.size() - 2);
  std::string_view head = trim_white(inner.substr(0, inner.find(kEmDash)));

  // The words outside the quotes of the modifier's name.
  std::vector<std::string_view> pieces;
  {
    std::size_t pos = 0;
    std::size_t start = 0;
    while (pos < head.size()) {
      std::size_t at = pos;
      int c = next_code_point(head, pos);
      // Cutting at straight quotes and at « and » puts the text outside them at even indexes.
      // `Prefix "Foo" (T: 3)` gives `Prefix `, `Foo` and ` (T: 3)`, and pieces 0 and 2 are joined,
      // so a kind word inside a modifier's name is not taken for its kind.
      if (c == '"' || c == 0xAB || c == 0xBB) {
        pieces.push_back(head.substr(start, at - start));
        start = pos;
      }
    }
    pieces.push_back(head.substr(start));
  }
  std::string outside;
  for (std::size_t i = 0; i < pieces.size(); i += 2) {
    if (i) outside += ' ';
    outside.append(pieces[i]);
  }
  std::string kind_words = lower_text(outside);

  std::vector<std::string> kinds;
  // The kinds come out in the order of the table, not of the line. The line was lowered just
  // before, so the table's foreign words must be in lower case to match. When none matches, the
  // plain word "Modifier" stands in.
  for (const auto& k : words.kinds) {
    if (contains(kind_words, k.foreign)) kinds.push_back(k.english);
  }
  std::string out = "{ " + (kinds.empty() ? std::string("Modifier") : join(kinds, " "));

  std::string tier_mark = "(" + words.tier;
  // With the tier word T, "(T: 3)" gives " (Tier: 3)". The digits are looked for after the mark,
  // and a header without them gets no tier.
  if (std::size_t at = head.find(tier_mark); at != std::string_view::npos) {
    if (auto digits = first_digit_run(head.substr(at + tier_mark.size()))) {
      out += " (Tier: ";
      out.append(*digits);
      out += ")";
    }
  }
  auto parts = split_at(inner, kEmDash);
  // Part 0 is the head handled above. Of the parts after it, the first with a "%" and digits is
  // used and the rest are dropped: "— Life — 20% more" gives "— 20% Increased".
  for (std::size_t i = 1; i < parts.size(); ++i) {
    std::string_view part = trim_white(parts[i]);
    if (!contains(part, "%")) continue;
    if (auto digits = first_digit_run(part)) {
      out += " \xE2\x80\x94 ";
      out.append(*digits);
      out += "% Increased";
      break;
    }
  }
  out += " }";
  return out;
}

// The value with "," made "." unless it already has a ".".
std::string decimal_point(std::string_view value) {
  // "1,65" becomes "1.65". A value that already has a "." is returned as it is, commas included.
  if (contains(value, ".")) return std::string(value);
  return replace_all(value, ",", ".");
}

// Digits, one "-" and digits, up to a first " (": a weapon's damage range.
bool is_damage_range(std::string_view value) {
  std::string_view head = value.substr(0, value.find(" ("));
  std::size_t i = 0;
  while (i < head.size() && is_digit(head[i])) ++i;
  if (i == 0 || i == head.size() || head[i] != '-') return false;
  // Marks where the digits after the "-" begin. For "12-" the scan ends at 3, equal to `second`,
  // so the range is refused; "12-34 (augmented)" passes because the part from " (" on was cut off.
  const std::size_t second = ++i;
  while (i < head.size() && is_digit(head[i])) ++i;
  return i > second && i == head.size();
}

// A translated property line, or none when the line is a modifier line.
std::optional<std::string> translate_property_line(const Names& names, const Words& words, std::string_view line) {
  const WordPair* key = nullptr;
  for (const auto& k : words.keys) {
    if (!starts_with(line, k.foreign)) continue;
    // The longest matching key wins, so a label that is the beginning of another does not take the
    // other's lines. Between equal lengths the later entry wins.
    if (key == nullptr || k.foreign.size() >= key->foreign.size()) key = &k;
  }
  if (key != nullptr) {
    std::string_view value = line.substr(key->foreign.size());
    const std::string& english = key->english;
    static constexpr std::string_view kCleaned[] = {
        "Armour: ",           "Spirit: ",           "Runic Ward: ",     "Cold Damage: ",
        "Fire Damage: ",      "Energy Shield: ",    "Evasion Rating: ", "Physical Damage: ",
        "Elemental Damage: ", "Lightning Damage: ", "Chaos Damage: "};
    for (auto k : kCleaned) {
      // Whole numbers and ranges lose their grouping marks here, so "1.234" becomes "1234".
      if (english == k) return english + clean_number_text(value);
    }
    // These values have decimals, so a comma in them is a decimal mark. `parse_number` removes
    // commas, and "1,65" left as it is would read as 165.
    if (english == "Block chance: " || english == "Attacks per Second: " || english == "Critical Hit Chance: ") {
      return english + decimal_point(value);
    }
    if (english == "Requires: ") {
      // Only the part before the first comma is searched for the level word. When it holds a
      // number too, the other requirements are dropped: with the level word L, "L 65, 120 X" gives
      // "Requires: Level 65". Otherwise the value passes through untranslated.
      std::string_view first = value.substr(0, value.find(','));
      if (contains(first, words.level)) {
        if (auto digits = first_digit_run(first)) return "Requires: Level " + std::string(*digits);
      }
      return english + std::string(value);
    }
    if (english == "Grants Skill: ") {
      // The whole line is looked up, label included, because a wording for it would contain the
      // label. Without one, just the label is translated.
      if (auto translated = translate_stat_line(names.mods, line)) return translated;
      return english + std::string(value);
    }
    return english + std::string(value);
  }

  std::size_t colon = line.find(": ");
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view value = line.substr(colon + 2);
  // A quality line may name a type in parentheses between label and colon, and then the plain key
  // does not match. With the key "Q: " the bare label is "Q", so "Q (Attack): +20%" gives
  // "Quality: +20%", without the type. The position test makes sure the ": " comes after the
  // opening parenthesis.
  if (const WordPair* quality = english_entry(words.keys, "Quality: ")) {
    std::string_view bare = quality->foreign;
    while (!bare.empty() && (bare.back() == ':' || bare.back() == ' ')) bare.remove_suffix(1);
    std::string opening = std::string(bare) + " (";
    if (!bare.empty() && starts_with(line, opening) && colon >= opening.size()) {
      return "Quality: " + std::string(value);
    }
  }
  // Most languages' tables have no word for chaos damage, and it is the one
  // damage line of a weapon whose label they lack: a bare range under an
  // unknown label is that line. Every other damage label is a key, so none
  // of them ends up here.
  std::string cleaned = clean_number_text(value);
  if (is_damage_range(cleaned)) return "Chaos Damage: " + cleaned;
  return std::nullopt;
}

std::vector<std::string> translate_mod_run(const Names& names, std::string_view unscalable,
                                           const std::vector<std::string_view>& lines, std::size_t max_words);

// The most blank-separated words of any wording of `names`; a span of more
// words cannot be one of them (numbers turn into "#" within their word).
// Never more than kMostWordingWords, whatever the data holds: a span is
// tried for each count of words up to this, so one wording of thousands of
// words would make a long copy take minutes.
std::size_t most_mod_words(const Names& names) {
  // A stored 0 means not yet worked out. The limit applies to the stored value as well as to a
  // fresh count.
  if (names.mod_words != 0) return std::min(names.mod_words, kMostWordingWords);
  std::size_t most = 0;
  for (const auto& entry : names.mods) {
    const std::string& key = entry.first;
    std::size_t words = key.empty() ? 0 : 1 + static_cast<std::size_t>(std::count(key.begin(), key.end(), ' '));
    most = std::max(most, words);
  }
  return std::min(most, kMostWordingWords);
}

// Translates one section after the header, keeping the order of its lines. A section of reminder
// lines alone gives an empty text.
std::string translate_section(const Names& names, const Words& words, const Section& section, std::size_t max_words) {
  // Reminder blocks, in plain or full-width parentheses.
  Section lines;
  bool in_reminder = false;
  for (std::string_view line : section) {
    // Opening and closing are tested on the same line, so a reminder of one line ends where it
    // began. One that is never closed drops the rest of this section but does not reach into the
    // next.
    if (!in_reminder && (starts_with(line, "(") || starts_with(line, "\xEF\xBC\x88"))) in_reminder = true;
    if (in_reminder) {
      if (ends_with(line, ")") || ends_with(line, "\xEF\xBC\x89")) in_reminder = false;
      continue;
    }
    lines.push_back(line);
  }

  std::vector<std::string> out;
  std::vector<std::string_view> pending;
  // Modifier lines wait in `pending` because one wording may span several of them. `add` flushes
  // before it appends, so waiting lines keep their place ahead of the line that ended the run.
  auto flush = [&] {
    if (pending.empty()) return;
    for (auto& l : translate_mod_run(names, words.unscalable, pending, max_words)) out.push_back(std::move(l));
    pending.clear();
  };
  auto add = [&](std::string line) {
    flush();
    out.push_back(std::move(line));
  };

  for (std::string_view line : lines) {
    if (line.size() >= 2 && line.front() == '{' && line.back() == '}') {
      add(translate_header_line(words, line));
      continue;
    }
    const WordPair* fixed = nullptr;
    for (const auto& l : words.lines) {
      // Section lines were trimmed when cut, so the table's text is trimmed too; a blank at its
      // end would otherwise prevent the match.
      if (trim_white(l.foreign) == line) {
        fixed = &l;
        break;
      }
    }
    if (fixed != nullptr) {
      add(fixed->english);
      continue;
    }
    if (line == words.unidentified || starts_with(line, words.unidentified + " (")) {
      // Digits are searched after the word, so with the word U, "U (T 3)" gives "Unidentified
      // (Tier 3)" and a bare "U" gives "Unidentified".
      auto digits = first_digit_run(line.substr(words.unidentified.size()));
      add(digits ? "Unidentified (Tier " + std::string(*digits) + ")" : std::string("Unidentified"));
      continue;
    }
    if (auto translated = translate_property_line(names, words, line)) {
      add(std::move(*translated));
      continue;
    }
    pending.push_back(line);
  }
  // Without this last flush, modifier lines at the end of a section would be lost.
  flush();
  return join(out, "\n");
}

}  // namespace

// Built on the first call, and by one thread even when several call at once. It does not change
// afterwards, so the code views `detect_language` returns stay good.
const std::map<std::string, Words, std::less<>>& language_words() {
  static const Table table = build_table();
  return table;
}

std::optional<std::string_view> detect_language(std::string_view text) {
  // English is settled on the raw text, before the table is built or the text normalised.
  if ((text.size() >= 12 && starts_with(text, "Item Class: ")) || (text.size() >= 8 && starts_with(text, "Rarity: "))) {
    return std::string_view("en");
  }
  const std::string normal = normalize_foreign_text(text);
  for (const auto& [code, words] : language_words()) {
    // The text must begin with the class or rarity label. When two languages share a label, the
    // one whose code sorts first is returned.
    if (starts_with(normal, words.class_label) || starts_with(normal, words.rarity)) return std::string_view(code);
  }
  return std::nullopt;
}

// Works on code points but keeps their bytes, so the look-ahead counts characters even past
// separators of several bytes, such as U+2019, and other text is copied unchanged.
std::string clean_number_text(std::string_view value) {
  struct Char {
    int code;
    std::string_view bytes;
  };
  std::vector<Char> chars;
  for (std::size_t pos = 0; pos < value.size();) {
    std::size_t at = pos;
    int c = next_code_point(value, pos);
    chars.push_back({c, value.substr(at, pos - at)});
  }
  auto digit = [&](std::size_t i) { return i < chars.size() && chars[i].code >= '0' && chars[i].code <= '9'; };
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < chars.size(); ++i) {
    int c = chars[i].code;
    if (c == 0x2013 || c == 0x5230) {
      // "39 到 73" is a range like "39-73": the blanks around the word go.
      while (!out.empty() && out.back() == ' ') out.pop_back();
      out.push_back('-');
      while (i + 1 < chars.size() && chars[i + 1].code == ' ') ++i;
      continue;
    }
    bool separator = c == ' ' || c == '\'' || c == ',' || c == '.' || c == 0x2019;
    // A separator goes only between a digit and exactly three digits: "1.234" gives "1234" and
    // "1,234,567" gives "1234567", while "1,65" and "1.2345" stay. `digit` is false past the end,
    // so the look-ahead needs no bounds test.
    if (separator && i > 0 && digit(i - 1) && digit(i + 1) && digit(i + 2) && digit(i + 3) && !digit(i + 4)) {
      continue;
    }
    out.append(chars[i].bytes);
  }
  return out;
}

// The result is a view into `text`, and the digits are not converted, so a long run cannot
// overflow. "+20%" gives "20".
std::optional<std::string_view> first_digit_run(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && !is_digit(text[start])) ++start;
  if (start == text.size()) return std::nullopt;
  std::size_t end = start;
  while (end < text.size() && is_digit(text[end])) ++end;
  return text.substr(start, end - start);
}

namespace {

std::vector<std::string> translate_mod_run(const Names& names, std::string_view unscalable,
                                           const std::vector<std::string_view>& lines, std::size_t max_words) {
  static constexpr std::string_view kTags[] = {" (rune)",      " (added rune)", " (enchant)", " (implicit)",
                                               " (fractured)", " (desecrated)", " (crafted)"};
  struct Stripped {
    std::string_view text;
    std::string_view tag;
    bool unscalable = false;
  };
  std::vector<Stripped> stripped;
  // The tag stands last on a line and the unscalable mark before it, so the tag must come off
  // first. They are put back in the opposite order below.
  for (std::string_view line : lines) {
    Stripped s{line, {}, false};
    for (auto tag : kTags) {
      if (ends_with(s.text, tag)) {
        s.tag = tag;
        s.text.remove_suffix(tag.size());
        break;
      }
    }
    if (!unscalable.empty() && ends_with(s.text, unscalable)) {
      s.text.remove_suffix(unscalable.size());
      s.unscalable = true;
    }
    stripped.push_back(s);
  }

  // words_before[i]: the words of the lines before line i, so that a span's
  // count is a difference (the lines are joined with "\n").
  std::vector<std::size_t> words_before(stripped.size() + 1, 0);
  for (std::size_t i = 0; i < stripped.size(); ++i) {
    // Counted as the stat reader sees the line: without "(...)" and "()",
    // and in lookup form, as the wordings' words are counted.
    std::string seen = stat_lookup_text(replace_all(replace_all(stripped[i].text, "(...)", ""), "()", ""));
    words_before[i + 1] = words_before[i] + split_white(seen).size();
  }

  std::vector<std::string> out;
  const std::size_t n = stripped.size();
  std::size_t b = 0;
  while (b < n) {
    std::optional<std::string> result;
    std::size_t end = b + 1;
    // The longest span within the words of the longest wording; the counts
    // only grow, so every shorter span is within them too.
    const std::size_t longest =
        static_cast<std::size_t>(std::upper_bound(words_before.begin() + static_cast<std::ptrdiff_t>(b) + 1,
                                                  words_before.end(), words_before[b] + max_words) -
                                 words_before.begin()) -
        1;
    for (std::size_t e = longest; e > b; --e) {
      std::string span;
      for (std::size_t i = b; i < e; ++i) {
        if (i > b) span += '\n';
        span.append(stripped[i].text);
      }
      if (auto translated = translate_stat_line(names.mods, span)) {
        result = std::move(translated);
        end = e;
        break;
      }
    }
    // A line no wording fits as copied may still be one in another order.
    if (!result) result = translate_rearranged_line(names.rearranged, stripped[b].text);
    // A line nothing matches passes through untranslated. `end` is still `b + 1` then, so the
    // outer loop moves on by one line.
    if (!result) result = std::string(stripped[b].text);
    const Stripped& last = stripped[end - 1];
    // The mark and tag of the span's last line go on each line of the translation. `add_mod_lines`
    // takes the kind from the line's tag, so an untagged line would fall to the default kind and
    // split the modifier.
    for (auto piece : split_at(*result, "\n")) {
      std::string line(piece);
      if (last.unscalable) line += kEnglishUnscalable;
      line += last.tag;
      out.push_back(std::move(line));
    }
    b = end;
  }
  return out;
}

// The "result" list of a "stats" or "static" text.
Result<Json> trade_data_list(std::string_view json_text, std::string_view what) {
  // Drops a UTF-8 byte order mark before the JSON is parsed.
  if (starts_with(json_text, "\xEF\xBB\xBF")) json_text.remove_prefix(3);
  auto parsed = read_json(json_text);
  if (!parsed) return fail(std::string(what) + ": " + parsed.error());
  // Some copies of the data keep only the "result" list itself.
  if (parsed->is_array()) return std::move(*parsed);
  if (!parsed->is_object() || !parsed->contains("result") || !(*parsed)["result"].is_array()) {
    return fail(std::string(what) + ": no \"result\" list");
  }
  return std::move((*parsed)["result"]);
}

// id -> text of every entry of the list, the first text of an id kept; with
// `group`, only that group's entries.
std::map<std::string, std::string> texts_by_id(const Json& list, std::string_view group = {}) {
  std::map<std::string, std::string> out;
  for (const auto& g : list) {
    if (!g.is_object()) continue;
    // An empty `group` takes the entries of every group. Groups and entries of another shape are
    // passed over without an error.
    if (!group.empty()) {
      auto id = g.find("id");
      if (id == g.end() || !id->is_string() || id->get_ref<const std::string&>() != group) continue;
    }
    auto entries = g.find("entries");
    if (entries == g.end() || !entries->is_array()) continue;
    for (const auto& e : *entries) {
      if (!e.is_object()) continue;
      auto id = e.find("id");
      auto text = e.find("text");
      if (id == e.end() || text == e.end() || !id->is_string() || !text->is_string()) continue;
      out.emplace(id->get<std::string>(), text->get<std::string>());
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> translate_mod_lines(const Names& names, std::string_view unscalable,
                                             const std::vector<std::string_view>& lines) {
  return translate_mod_run(names, unscalable, lines, most_mod_words(names));
}

std::optional<std::string> translate_item_text(const Names& names, std::string_view text) {
  const auto& table = language_words();
  auto found = table.find(names.language);
  if (found == table.end()) return std::nullopt;
  const Words& words = found->second;
  // Tested before the text is copied and normalised, so a huge clipboard costs next to nothing.
  if (text.size() > kMostItemTextBytes) return std::nullopt;

  // Normalising comes first because the base keys are stored in normalised form. `clean` must live
  // to the end of the function: the sections, the name line and the base line are views into it.
  const std::string clean = remove_link_markup(remove_markup(normalize_foreign_text(text)));
  std::vector<Section> sections = cut_sections(clean);
  if (sections.empty()) return std::nullopt;

  // A "You cannot use" notice ends the first block early and pushes the rest of the header into
  // the second. [class, rarity, notice] and [name, base] become [class, rarity, name, base], so
  // the header is read below as usual.
  if (sections.size() >= 2) {
    std::string_view last = sections[0].back();
    for (const auto& l : words.lines) {
      if (trim_white(l.foreign) != last) continue;
      if (starts_with(l.english, "You cannot use")) {
        sections[0].pop_back();
        sections[0].insert(sections[0].end(), sections[1].begin(), sections[1].end());
        sections.erase(sections.begin() + 1);
      }
      break;
    }
  }

  const Section& header = sections[0];
  // The foreign class line is skipped, not translated; the English class is derived from the base
  // found further down.
  std::size_t at = 0;
  while (at < header.size() && starts_with(header[at], words.class_label)) ++at;
  if (at >= header.size() || !starts_with(header[at], words.rarity)) return std::nullopt;
  if (at + 1 >= header.size()) return std::nullopt;

  std::string_view rarity_word = trim_white(header[at].substr(words.rarity.size()));
  // A rarity word the table does not know is written as "Other" rather than refusing the item.
  std::string rarity = "Other";
  for (const auto& r : words.rarities) {
    if (trim_white(r.foreign) == rarity_word) {
      rarity = r.english;
      break;
    }
  }

  std::string_view name_line = header[at + 1];
  // A third header line means name and base stand apart. With one line, the base is searched
  // inside the name.
  const bool two_names = at + 2 < header.size();
  std::string_view base_line = two_names ? header[at + 2] : name_line;
  const NamesBase* base = find_base(names, base_line);

  std::vector<std::string> head;
  if (base != nullptr) {
    if (auto item_class = item_class_of(*base)) head.push_back("Item Class: " + *item_class);
  }
  head.push_back("Rarity: " + rarity);
  if (two_names) {
    std::string name(name_line);
    if (rarity == "Unique") {
      // A unique without an entry keeps its foreign name.
      if (auto hit = names.uniques.find(name); hit != names.uniques.end()) name = hit->second;
    }
    head.push_back(std::move(name));
    head.push_back(base != nullptr ? base->name : std::string(base_line));
  } else {
    // When a base is found in a single name line, its English name replaces the whole line, so the
    // words around it are not kept.
    head.push_back(base != nullptr ? base->name : std::string(name_line));
  }

  std::vector<std::string> blocks;
  blocks.push_back(join(head, "\n"));
  // Worked out once for the item, since it may scan all the wordings when `mod_words` is 0.
  const std::size_t max_words = most_mod_words(names);
  for (std::size_t s = 1; s < sections.size(); ++s) {
    blocks.push_back(translate_section(names, words, sections[s], max_words));
  }
  return join(blocks, "\n--------\n") + "\n";
}

// Derived from `names.mods`, so it must run again after those change. Languages not in the list
// get an empty set.
void add_rearranged_wordings(Names& names) {
  static constexpr std::string_view kUnspaced[] = {"cmn-Hans", "cmn-Hant", "ja", "ko"};
  const bool unspaced = std::find(std::begin(kUnspaced), std::end(kUnspaced), names.language) != std::end(kUnspaced);
  names.rearranged = unspaced ? rearranged_wordings(names.mods) : ForeignWordings{};
}

// `merge` moves over just the keys that `names` lacks, so its own entries win. `more` is taken by
// value because the merge empties it.
void add_missing_names(Names& names, Names more) {
  names.mods.merge(more.mods);
  names.bases.merge(more.bases);
  names.uniques.merge(more.uniques);
  // The two sizes are set to 0 before they are worked out again; otherwise the helpers would hand
  // back the stored values from before the merge.
  names.mod_words = 0;
  names.mod_words = most_mod_words(names);
  names.base_bytes = 0;
  names.base_bytes = longest_base_key(names);
  add_rearranged_wordings(names);
}

// Pairs foreign and English texts by their shared id; an id missing on the English side is
// skipped. The first list that cannot be read ends the work with its error. Unique names are not
// filled in here.
Result<Names> names_from_trade_data(std::string_view language, std::string_view english_stats,
                                    std::string_view foreign_stats, std::string_view english_static,
                                    std::string_view foreign_static) {
  Names names;
  names.language = std::string(language);
  {
    auto english_list = trade_data_list(english_stats, "English stats");
    if (!english_list) return std::move(english_list).take_error();
    auto foreign_list = trade_data_list(foreign_stats, "foreign stats");
    if (!foreign_list) return std::move(foreign_list).take_error();
    const auto english = texts_by_id(*english_list);
    for (const auto& [id, text] : texts_by_id(*foreign_list)) {
      // The site's computed totals share wordings with real lines, and no
      // copied line is one.
      if (starts_with(id, "pseudo.")) continue;
      auto hit = english.find(id);
      if (hit == english.end()) continue;
      // The key takes the same lookup form that copied lines are counted in. When two ids share a
      // foreign wording, the id that sorts first gives the English text, in which "+# to maximum
      // Life" becomes "# to maximum Life".
      names.mods.emplace(lower_text(stat_lookup_text(normalize_foreign_text(text))),
                         replace_all(hit->second, "+#", "#"));
    }
  }
  add_rearranged_wordings(names);
  // The static data is optional: if either text is empty, the result has wordings but no bases.
  if (english_static.empty() || foreign_static.empty()) return names;
  auto english_list = trade_data_list(english_static, "English static data");
  if (!english_list) return std::move(english_list).take_error();
  auto foreign_list = trade_data_list(foreign_static, "foreign static data");
  if (!foreign_list) return std::move(foreign_list).take_error();
  // Each pair is the group's id in the data and the category to store. "Map" is what
  // `class_of_category` turns into "Waystones", and "Currency" keeps these bases out of matches
  // inside a longer line.
  for (const auto& [group, category] : {std::pair{"Currency", "Currency"}, std::pair{"Waystones", "Map"}}) {
    const auto english = texts_by_id(*english_list, group);
    for (const auto& [id, text] : texts_by_id(*foreign_list, group)) {
      auto hit = english.find(id);
      if (hit != english.end()) {
        names.bases.emplace(normalize_foreign_text(text), NamesBase{hit->second, std::string(category)});
      }
    }
  }
  return names;
}

}  // namespace brindlet
