/*
 * Matches the lines of a copied item modifier to trade stat ids and translates foreign lines into
 * English. build_stat_index fills an exact and a loose key table per modifier kind;
 * match_stat_lines then walks a modifier, trying long runs of lines before short ones, and
 * match_stat_span turns each run into keys with its numbers kept or written as "#". stat_values is
 * the splitter that matching, rebuilding and translation share. Keys of the index and keys of a
 * copied line must go through the same steps (stat_lookup_text, loose_stat_key, stat_key_shape),
 * or equal wordings would miss each other. Translation runs the same search over number masks
 * against a map of wordings.
 */
#include "item/stats.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <unordered_set>

#include "base/ascii_text.h"
#include "base/json.h"
#include "base/json_record.h"
#include "base/unicode_text.h"

namespace brindlet {

namespace {

struct StatRow {
  std::string id;
  std::string text;
};

struct StatGroup {
  std::string id;
  std::vector<StatRow> entries;
};

struct StatGroups {
  std::vector<StatGroup> result;
};

struct BaseRow {
  std::string type;
};

struct BaseGroup {
  std::string id;
  std::vector<BaseRow> entries;
};

struct BaseGroups {
  std::vector<BaseGroup> result;
};

}  // namespace

// A specialization cannot be declared inside the unnamed namespace when its template lives outside
// it, so that namespace closes before these and opens again after them.
template <>
struct JsonFields<StatRow> {
  static constexpr std::string_view name = "StatRow";
  static constexpr auto fields =
      std::make_tuple(json_required("id", &StatRow::id), json_required("text", &StatRow::text));
};
template <>
struct JsonFields<StatGroup> {
  static constexpr std::string_view name = "Group";
  static constexpr auto fields =
      std::make_tuple(json_required("id", &StatGroup::id), json_required("entries", &StatGroup::entries));
};
template <>
struct JsonFields<StatGroups> {
  static constexpr std::string_view name = "Groups";
  static constexpr auto fields = std::make_tuple(json_required("result", &StatGroups::result));
};
template <>
struct JsonFields<BaseRow> {
  static constexpr std::string_view name = "BaseRow";
  static constexpr auto fields = std::make_tuple(json_required("type", &BaseRow::type));
};
template <>
struct JsonFields<BaseGroup> {
  static constexpr std::string_view name = "Group";
  static constexpr auto fields =
      std::make_tuple(json_required("id", &BaseGroup::id), json_required("entries", &BaseGroup::entries));
};
template <>
struct JsonFields<BaseGroups> {
  static constexpr std::string_view name = "Groups";
  static constexpr auto fields = std::make_tuple(json_required("result", &BaseGroups::result));
};

namespace {

// Steps over the character at `pos`; whether it is white space.
bool step_over_white(std::string_view text, std::size_t& pos) {
  // The caller must keep `pos` below the size of the text, as the byte is read unchecked. ASCII is
  // settled without decoding; 0x09 to 0x0D are tab to carriage return.
  auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) {
    ++pos;
    return byte == ' ' || (byte >= 0x09 && byte <= 0x0D);
  }
  return is_white_space(next_code_point(text, pos));
}

}  // namespace

namespace {

constexpr std::string_view kUnscalable = " \u2014 Unscalable Value";
constexpr std::string_view kGrantsSkill = "Grants Skill: ";

std::size_t kind_slot(ModKind kind) { return static_cast<std::size_t>(kind); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The search goes on behind the inserted text, so a replacement that contains `from` is not
// replaced again. An empty `from` would be found at each position and the loop might not end,
// hence the early return.
void replace_in_place(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
}

std::string replaced(std::string_view text, std::string_view from, std::string_view to) {
  std::string out(text);
  replace_in_place(out, from, to);
  return out;
}

// Reads "+5", "-2.5", "7" as a double; none when it is not such a number.
std::optional<double> read_number(std::string_view text) {
  // std::from_chars takes a minus but no leading plus.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text has to be used up: "5x" gives none, not 5.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// The length of a number (optional sign, digits, optional "." and digits)
// at `at`, or 0.
std::size_t number_length(std::string_view text, std::size_t at) {
  std::size_t i = at;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = i;
  while (i < text.size() && is_digit(text[i])) ++i;
  if (i == digits) return 0;
  // A dot counts only with a digit behind it, so in "by 5." the number is "5" and the full stop
  // stays in the text.
  if (i + 1 < text.size() && text[i] == '.' && is_digit(text[i + 1])) {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i;
  }
  return i - at;
}

// Masks over n numbers by how many numbers they keep, fewest first, then in
// increasing order.
const std::vector<std::uint32_t>& masks_for(std::size_t n) {
  // Built once, on the first call. For three numbers the order is 0, 1, 2, 4, 3, 5, 6, 7: first
  // all numbers as "#", then one kept, then two, then all three. Callers stop at the first hit, so
  // the most general wording wins.
  static const std::array<std::vector<std::uint32_t>, 7> table = [] {
    std::array<std::vector<std::uint32_t>, 7> t;
    for (std::size_t count = 0; count <= 6; ++count) {
      auto& masks = t[count];
      for (std::uint32_t m = 0; m < (1u << count); ++m) masks.push_back(m);
      std::stable_sort(masks.begin(), masks.end(),
                       [](std::uint32_t a, std::uint32_t b) { return std::popcount(a) < std::popcount(b); });
    }
    return t;
  }();
  // More than six numbers get the list for zero, which holds just the mask 0: all of them become
  // "#". This bounds the search at 64 masks.
  return table[n <= 6 ? n : 0];
}

bool ends_with_any(std::string_view text, std::initializer_list<std::string_view> endings) {
  for (auto e : endings) {
    if (text.ends_with(e)) return true;
  }
  return false;
}

bool is_armour_class(std::string_view c) {
  return ends_with_any(c, {"Helmets", "Body Armours", "Gloves", "Boots", "Shields", "Bucklers", "Foci", "Targes"});
}

// Endings are compared with their case, so "Crossbows" and "Quarterstaves" need their own entries
// beside "Bows" and "Staves".
bool is_weapon_class(std::string_view c) {
  return ends_with_any(c, {"Bows", "Crossbows", "Axes", "Maces", "Swords", "Spears", "Flails", "Daggers", "Claws",
                           "Talismans", "Quarterstaves", "Wands", "Staves", "Sceptres"});
}

struct Suffix {
  std::string_view text;
  std::optional<std::string_view> group;
};

// Endings that the index cuts from a stat's text. One with a group ties the candidate to certain
// item classes through local_stat_names; one without a group is cut as well, but the candidate
// then counts as a general one.
constexpr std::array<Suffix, 9> kSuffixes{{
    {" (Global)", std::nullopt},
    {" (Gold Piles)", std::nullopt},
    {" (Local)", "Local"},
    {" (Jewel)", "Jewel"},
    {" (Charm)", "Charm"},
    {" (Flask)", "Flask"},
    {" (Weapons)", "Weapons"},
    {" (Armour)", "Armour"},
    {" (Jewellery)", "Jewellery"},
}};

// Files one id under a key. Different ids may share a key and stay in the order they were added;
// the same id with the same group is stored once.
void add_candidate(StatKeyTable& table, std::string key, const std::string& id,
                   const std::optional<std::string>& group) {
  // The shape has to be taken before the key is moved into the map on the next line.
  table.shapes.insert(stat_key_shape(key));
  auto& list = table.keys[std::move(key)];
  for (const auto& c : list) {
    if (c.id == id && c.group == group) return;
  }
  list.push_back(StatCandidate{id, group});
}

// The text made of the parts with each number written out (its bit set in
// `keep`) or "#".
std::string candidate_text(const StatValues& values, std::uint32_t keep) {
  // stat_values gives one part more than numbers, so the first part exists even for an empty text.
  // For "Adds 2 to 5 Fire" with keep = 1 the result is "Adds 2 to # Fire".
  std::string out = values.parts.front();
  for (std::size_t i = 0; i < values.numbers.size(); ++i) {
    if (i < 6 && (keep >> i & 1u)) {
      out += values.numbers[i].number;
    } else {
      out += '#';
    }
    out += values.parts[i + 1];
  }
  return out;
}

// One wording to try, and whether a word in it was swapped for its opposite, which turns the sign
// of the value.
struct Variant {
  std::string text;
  bool opposite = false;
};

// Each pair is from, to. A line "10% reduced X" can so meet a stat worded "#% increased X" with
// the value -10. The last two pairs work in one direction only.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kOpposites{{
    {"reduced", "increased"},
    {"less", "more"},
    {"increased", "reduced"},
    {"more", "less"},
    {"Lose", "Gain"},
    {"slower", "faster"},
}};

// Lists the wordings to try for a text, the text itself first so that a direct match beats a
// swapped one.
std::vector<Variant> variants_of(const std::string& base) {
  std::vector<Variant> out;
  out.push_back({base, false});
  // The written-out "an" becomes a digit, which stat_values can then read as a number and the
  // masks can turn into "#".
  std::string additional = replaced(base, " an additional ", " 1 additional ");
  if (additional != base) out.push_back({std::move(additional), false});

  // The words are views into `base` and are split at blanks alone, so a word that touches a comma
  // or a line break does not count as one of the opposites.
  std::vector<std::string_view> words;
  std::string_view rest = base;
  while (true) {
    auto blank = rest.find(' ');
    words.push_back(rest.substr(0, blank));
    if (blank == std::string_view::npos) break;
    rest.remove_prefix(blank + 1);
  }
  // Each pair gives its own variant made from `base`. A line with both "reduced" and "less" yields
  // two variants with one kind of word swapped in each, not one with both.
  for (const auto& [from, to] : kOpposites) {
    if (std::find(words.begin(), words.end(), from) == words.end()) continue;
    std::string text;
    text.reserve(base.size() + 8);
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (i) text += ' ';
      text += words[i] == from ? to : words[i];
    }
    out.push_back({std::move(text), true});
  }
  return out;
}

// Picks ids in three steps, each taken only when the one before found none: candidates whose group
// fits the item class, then those without a group, then all. A list that is not empty therefore
// gives at least one id.
std::vector<std::string> choose_ids(const std::vector<StatCandidate>& candidates, std::string_view item_class,
                                    std::string_view text) {
  std::vector<std::string> ids;
  for (const auto& c : candidates) {
    if (local_stat_names(item_class, text, c)) ids.push_back(c.id);
  }
  if (ids.empty()) {
    for (const auto& c : candidates) {
      if (!c.group) ids.push_back(c.id);
    }
  }
  if (ids.empty()) {
    for (const auto& c : candidates) ids.push_back(c.id);
  }
  return ids;
}

// Turns a hit into the result. The value is the mean of the numbers that became "#": "Adds 2 to 5
// Fire" with both free gives 3.5, and -3.5 for a swapped wording.
StatMatch build_match(const std::vector<StatCandidate>& candidates, std::string_view item_class,
                      const std::string& base, const StatValues& values, std::uint32_t keep, bool opposite, bool scale,
                      std::uint32_t increase) {
  StatMatch m;
  double sign = opposite ? -1.0 : 1.0;
  double sum = 0, sum_low = 0, sum_high = 0;
  std::size_t count = 0;
  bool any_range = false;
  for (std::size_t i = 0; i < values.numbers.size(); ++i) {
    // A kept number is part of the stat's wording and says nothing about its value.
    if (i < 6 && (keep >> i & 1u)) continue;
    ScaledNumber s = scaled_number(values.numbers[i], scale, increase);
    sum += s.value;
    sum_low += s.low;
    sum_high += s.high;
    any_range = any_range || s.has_range;
    m.decimal = m.decimal || s.decimal;
    // These pairs stay as copied, apart from scaling; the sign of a swapped wording goes into the
    // value and the range alone.
    m.values.emplace_back(s.low, s.high);
    ++count;
  }
  if (count > 0) {
    m.value = sum / static_cast<double>(count) * sign;
    if (any_range) {
      double a = sum_low / static_cast<double>(count) * sign;
      double b = sum_high / static_cast<double>(count) * sign;
      // The minus sign reverses the ends: 10 to 20 becomes -10 to -20, so they are sorted again to
      // -20 and -10. A number without a range takes part with its value as both ends.
      m.range = std::make_pair(std::min(a, b), std::max(a, b));
    }
  }
  m.negated = opposite;
  // Rebuilt from the wording of the item, not from the variant that matched, so a "reduced" line
  // still reads "reduced".
  m.text = rebuild_stat_line(base, scale, increase, keep);
  m.ids = choose_ids(candidates, item_class, m.text);
  return m;
}

// The shape of the keys of a text that holds no "(...)" and no "()": its
// white-space separated words, those with a digit or "#" as one mark, the
// others as the key has them (lower case without plural "s" for the loose
// map).
std::string text_key_shape(std::string_view text, bool loose) {
  // The result must equal stat_key_shape of the keys later built from this text, since
  // match_stat_span skips a table that lacks the shape. A difference would lose a match without
  // any sign of it.
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  std::size_t word = std::string_view::npos;
  bool marked = false;
  auto finish = [&](std::size_t end) {
    if (word == std::string_view::npos) return;
    if (!out.empty()) out += ' ';
    if (marked) {
      out += '\x01';
    } else if (loose) {
      std::string_view w = text.substr(word, end - word);
      // ASCII words are lowered straight into the output, which saves the temporary strings; other
      // words need the full lower-casing in loose_stat_key.
      if (std::all_of(w.begin(), w.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::size_t start = out.size();
        for (char c : w) out += ascii_lower(c);
        std::string_view lowered = std::string_view(out).substr(start);
        // The same plural rule as in loose_stat_key; the two have to change together.
        if (lowered.size() > 3 && lowered.ends_with('s') && !lowered.ends_with("ss")) out.pop_back();
      } else {
        out += loose_stat_key(w);
      }
    } else {
      out.append(text.substr(word, end - word));
    }
    word = std::string_view::npos;
    marked = false;
  };
  while (pos < text.size()) {
    std::size_t at = pos;
    auto byte = static_cast<unsigned char>(text[pos]);
    const bool white = step_over_white(text, pos);
    if (white) {
      finish(at);
      continue;
    }
    if (word == std::string_view::npos) word = at;
    if (byte == '#' || is_digit(static_cast<char>(byte))) marked = true;
  }
  finish(text.size());
  return out;
}

}  // namespace

// Gives null for a kind without tables as well as for an unknown key. The pointer leads into the
// index itself, so it must not outlive it.
const std::vector<StatCandidate>* StatIndex::lookup(ModKind kind, bool loose_map, std::string_view key) const {
  std::size_t slot = kind_slot(kind);
  if (slot >= kModKindCount) return nullptr;
  const auto& table = loose_map ? loose[slot] : exact[slot];
  auto it = table.keys.find(key);
  return it == table.keys.end() ? nullptr : &it->second;
}

namespace {

// The groups of a trade data text: the full {"result": [...]} form, or the
// bare "result" list that some copies of the data keep.
template <class Groups, class Group>
Result<Groups> read_groups(std::string_view json_text) {
  auto parsed = read_json(json_text);
  if (!parsed) return std::move(parsed).take_error();
  // An object is read as the full form; an array is read as the list and wrapped, so callers see
  // one type for both.
  if (!parsed->is_array()) return JsonCodec<Groups>::read(*parsed);
  auto list = read_as<std::vector<Group>>(*parsed);
  if (!list) return std::move(list).take_error();
  return Groups{std::move(*list)};
}

}  // namespace

// Takes the kind from the text before the first dot, as in "explicit.stat_1". None without a dot
// or when that text names no kind.
std::optional<ModKind> stat_id_kind(std::string_view id) {
  auto dot = id.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  return enum_from_name<ModKind>(id.substr(0, dot));
}

namespace {

// Han, kana and the full-width forms: scripts written without blanks between
// words, whose copies still set numbers apart with blanks ("附加 2 至 5
// 閃電傷害") where the trade site's wording has none ("附加#至#閃電傷害").
bool is_unspaced_script(int c) {
  return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

bool is_ascii_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether a blank between the two characters parts words: not when one is
// of an unspaced script and the other is no Latin letter.
bool blank_parts(int before, int after) {
  if (is_unspaced_script(before)) return is_ascii_letter(after);
  if (is_unspaced_script(after)) return is_ascii_letter(before);
  return true;
}

}  // namespace

// Brings a wording into the form of the exact keys: white space at both ends goes, a run of it
// becomes one blank or none, and "+#" becomes "#".
std::string stat_lookup_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pending_blank = false;
  int last = -1;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t at = pos;
    const bool white = step_over_white(text, pos);
    if (white) {
      // The blank is noted here and written when the next character comes. This drops leading
      // white space, as nothing is written yet, and trailing white space, as nothing follows.
      pending_blank = !out.empty();
      continue;
    }
    const auto byte = static_cast<unsigned char>(text[at]);
    // step_over_white has already moved `pos` past this character, so it is decoded again from a
    // copy of the start.
    std::size_t next = at;
    const int c = byte < 0x80 ? byte : next_code_point(text, next);
    if (pending_blank && blank_parts(last, c)) out += ' ';
    pending_blank = false;
    last = c;
    out.append(text.substr(at, pos - at));
  }
  // A copied "+10" turns into a bare "#", sign included, while a stat's text may say "+#". Folding
  // the second form lets both meet under one key.
  replace_in_place(out, "+#", "#");
  return out;
}

// Replaces each word that has a digit or "#" by one mark byte. "Adds 2 to #" and "Adds # to 5"
// share a shape, so one look into the set of shapes can rule out all masks of a line at once.
std::string stat_key_shape(std::string_view key) {
  std::string out;
  out.reserve(key.size());
  std::string_view rest = key;
  while (true) {
    auto blank = rest.find(' ');
    std::string_view word = rest.substr(0, blank);
    bool marked = std::any_of(word.begin(), word.end(), [](char c) { return c == '#' || is_digit(c); });
    if (marked) {
      out += '\x01';
    } else {
      out += word;
    }
    if (blank == std::string_view::npos) break;
    out += ' ';
    rest.remove_prefix(blank + 1);
  }
  return out;
}

// Lowers the case and cuts a plural "s" from words longer than three letters: "Gain 2 Charges"
// becomes "gain 2 charge", while "has" and "less" stay. Both sides lose the same letters, so it
// does not matter that the result may be no real word.
std::string loose_stat_key(std::string_view key) {
  std::string lower = lower_text(key);
  std::string out;
  out.reserve(lower.size());
  std::string_view rest = lower;
  bool first = true;
  while (true) {
    auto blank = rest.find(' ');
    std::string_view word = rest.substr(0, blank);
    if (word.size() > 3 && word.ends_with('s') && !word.ends_with("ss")) word.remove_suffix(1);
    if (!first) out += ' ';
    out += word;
    first = false;
    if (blank == std::string_view::npos) break;
    rest.remove_prefix(blank + 1);
  }
  return out;
}

Result<StatIndex> build_stat_index(std::string_view json_text) {
  auto groups = read_groups<StatGroups, StatGroup>(json_text);
  if (!groups) return std::move(groups).take_error();

  // Each row goes two ways: into the list of entries, joined by kind and full text, and into the
  // key tables, under the text without its ending.
  StatIndex index;
  TextMap<std::size_t> entry_of;  // kind slot + '\n' + text -> entry
  for (const auto& group : groups->result) {
    for (const auto& row : group.entries) {
      auto kind = stat_id_kind(row.id);
      // Rows of a kind that ModKind does not name are left out and are no error.
      if (!kind) continue;
      std::size_t slot = kind_slot(*kind);

      std::string entry_key = std::to_string(slot) + '\n' + row.text;
      // The map stores the position the entry is about to get, so the push below has to follow at
      // once. A later row with the same kind and text adds its id to `also` of the first.
      auto [it, fresh] = entry_of.try_emplace(std::move(entry_key), index.entries.size());
      if (fresh) {
        index.entries.push_back(StatEntry{row.id, {}, row.text, *kind});
      } else {
        index.entries[it->second].also.push_back(row.id);
      }

      std::string_view text = row.text;
      std::optional<std::string> group_name;
      // At most one ending is cut, the first in the table that fits.
      for (const auto& suffix : kSuffixes) {
        if (text.ends_with(suffix.text)) {
          text.remove_suffix(suffix.text.size());
          if (suffix.group) group_name = std::string(*suffix.group);
          break;
        }
      }
      // The highest number of lines in any stat text; match_stat_run tries no longer run than
      // this.
      index.most_lines =
          std::max(index.most_lines, 1 + static_cast<std::size_t>(std::count(row.text.begin(), row.text.end(), '\n')));
      std::string key = stat_lookup_text(text);
      // The loose key is made first because the exact call moves `key` away.
      add_candidate(index.loose[slot], loose_stat_key(key), row.id, group_name);
      add_candidate(index.exact[slot], std::move(key), row.id, group_name);
    }
  }
  return index;
}

Result<BaseNames> read_base_names(std::string_view json_text) {
  auto groups = read_groups<BaseGroups, BaseGroup>(json_text);
  if (!groups) return std::move(groups).take_error();
  BaseNames names;
  for (const auto& group : groups->result) {
    // Gem and currency names go into `all` only, so base_type_in_name finds them as the whole text
    // but not as a part of a longer name.
    bool words = group.id != "gem" && group.id != "currency";
    for (const auto& row : group.entries) {
      names.all.insert(row.type);
      if (!words) continue;
      names.words.insert(row.type);
      names.most_words = std::max(names.most_words, word_count(row.type));
    }
  }
  return names;
}

// Counts blanks, so an empty text has one word and a double blank adds an empty one.
// longest_known_run splits in the same way, which keeps most_words a true limit for it.
std::size_t word_count(std::string_view text) {
  return 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), ' '));
}

// Tries the runs of up to `most_words` words and keeps the longest known one, measured in bytes.
// With "Ring" and "Iron Ring" known, "Fine Iron Ring" gives "Iron Ring". The result is a view into
// `text`.
std::optional<std::string_view> longest_known_run(std::string_view text, std::size_t most_words,
                                                  const std::function<bool(std::string_view)>& known) {
  // Word boundaries: word k spans [starts[k], ends[k]).
  std::vector<std::size_t> starts, ends;
  std::size_t at = 0;
  while (true) {
    auto blank = text.find(' ', at);
    starts.push_back(at);
    ends.push_back(blank == std::string_view::npos ? text.size() : blank);
    if (blank == std::string_view::npos) break;
    at = blank + 1;
  }
  std::optional<std::string_view> best;
  for (std::size_t first = 0; first < starts.size(); ++first) {
    const std::size_t stop = std::min(starts.size(), first + most_words);
    for (std::size_t last = first; last < stop; ++last) {
      std::string_view run = text.substr(starts[first], ends[last] - starts[first]);
      // The size is checked first, which spares calls of `known` for runs that could not win. With
      // equal sizes the later run replaces the earlier one.
      if ((!best || run.size() >= best->size()) && known(run)) best = run;
    }
  }
  return best;
}

std::optional<std::string> base_type_in_name(const BaseNames& names, std::string_view text) {
  // The whole text goes first, as this is the one way to find a name that is missing from `words`.
  if (!names.all.empty() && names.all.contains(text)) return std::string(text);
  if (names.words.empty()) return std::nullopt;
  auto best =
      longest_known_run(text, names.most_words, [&](std::string_view run) { return names.words.contains(run); });
  if (!best) return std::nullopt;
  return std::string(*best);
}

// Splits a line into its numbers and the text around them: parts[i] stands before numbers[i], and
// one last part follows, so there is one part more than numbers, even for an empty line. A loop
// over the numbers may therefore read parts[i + 1] unchecked.
StatValues stat_values(std::string_view input) {
  std::string text = replaced(input, "(...)", "");
  replace_in_place(text, "()", "");

  StatValues out;
  std::string part;
  char prev = ' ';
  std::size_t i = 0;
  const std::size_t n = text.size();
  std::string_view view = text;
  while (i < n) {
    char c = text[i];
    // No number starts directly after a digit or a closing bracket; such digits stay in the text.
    bool may_start = !is_digit(prev) && prev != ')';
    std::size_t len = may_start ? number_length(view, i) : 0;
    if (len == 0) {
      part += c;
      prev = c;
      ++i;
      continue;
    }
    StatNumber number;
    number.number = text.substr(i, len);
    std::size_t j = i + len;
    // Reads a rolled range behind the number: "12(10-15)" gives the number "12" and the range 10
    // to 15. Both ends may have a sign, as in "-5(-10--3)". If any step fails, `j` stays at the
    // bracket, which then goes into the next part as plain text.
    if (j < n && text[j] == '(') {
      std::size_t k = j + 1;
      std::size_t low_len = number_length(view, k);
      if (low_len > 0 && k + low_len < n && text[k + low_len] == '-') {
        std::size_t h = k + low_len + 1;
        std::size_t high_len = number_length(view, h);
        if (high_len > 0 && h + high_len < n && text[h + high_len] == ')') {
          auto low = read_number(view.substr(k, low_len));
          auto high = read_number(view.substr(h, high_len));
          if (low && high) {
            number.range = std::make_pair(*low, *high);
            j = h + high_len + 1;
          }
        }
      }
    }
    // The number as copied, with its range; translation puts this back into the English line.
    number.literal = text.substr(i, j - i);
    out.parts.push_back(std::move(part));
    part.clear();
    out.numbers.push_back(std::move(number));
    // The character right after a number never starts another one.
    if (j < n) {
      // In "10-20" the dash lands in the text here, so the second number is 20 and not -20.
      part += text[j];
      prev = text[j];
      i = j + 1;
    } else {
      i = j;
    }
  }
  out.parts.push_back(std::move(part));
  return out;
}

// Reads a number and, when asked, raises it by `increase` percent, cutting toward zero. A number
// without a range gets its value as both low and high, so callers can sum the ends without a
// special case.
ScaledNumber scaled_number(const StatNumber& number, bool scale, std::uint32_t increase) {
  ScaledNumber s;
  s.value = read_number(number.number).value_or(0.0);
  s.decimal = number.number.find('.') != std::string::npos;
  s.has_range = number.range.has_value();
  s.low = number.range ? number.range->first : s.value;
  s.high = number.range ? number.range->second : s.value;
  if (scale) {
    // Whole numbers are cut to whole, those with a dot to two places: 7 raised by 20 is 8.4 and
    // gives 8, 2.55 raised by 10 is 2.805 and gives 2.8.
    double f = s.decimal ? 100.0 : 1.0;
    auto apply = [&](double x) {
      if (std::isnan(x)) return x;
      double sign = x < 0 ? -1.0 : 1.0;
      // The tiny push away from zero keeps a product that floating point leaves just under a whole
      // number from being cut to the one below.
      return std::trunc(x * (100.0 + increase) / 100.0 * f + sign * 0.000000001) / f;
    };
    s.value = apply(s.value);
    s.low = apply(s.low);
    s.high = apply(s.high);
  }
  return s;
}

// Writes the line again without its ranges, numbers scaled if asked. Numbers with their bit in
// `keep` belong to the stat's wording and stay unscaled.
std::string rebuild_stat_line(std::string_view text, bool scale, std::uint32_t increase, std::uint32_t keep) {
  StatValues values = stat_values(text);
  std::string out = values.parts.front();
  for (std::size_t i = 0; i < values.numbers.size(); ++i) {
    const auto& number = values.numbers[i];
    if (!scale || (i < 6 && (keep >> i & 1u))) {
      out += number.number;
    } else {
      // The plus sign is lost when the text is read as a number, so it is put back: "+10" raised
      // by 20 becomes "+12".
      if (number.number.starts_with('+')) out += '+';
      out += plain_number_text(scaled_number(number, true, increase).value);
    }
    out += values.parts[i + 1];
  }
  return out;
}

// Without replacing, just the ranges go: "+12(10-15) to X" becomes "+12 to X". With it, the sign
// goes with the number and the result is "# to X".
std::string stat_template(std::string_view line, bool replace_numbers) {
  if (!replace_numbers) return rebuild_stat_line(line, false, 0, 0);
  StatValues values = stat_values(line);
  std::string out = values.parts.front();
  for (std::size_t i = 1; i < values.parts.size(); ++i) {
    out += '#';
    out += values.parts[i];
  }
  return out;
}

bool local_stat_names(std::string_view item_class, std::string_view matched_text, const StatCandidate& candidate) {
  // A candidate without a group is no local stat; choose_ids takes it in its second step.
  if (!candidate.group) return false;
  const std::string& group = *candidate.group;
  if (group == "Local") {
    // "Local" alone does not tell weapon from armour, so the wording decides: a text with
    // "Accuracy" fits "Bows" but not "Gloves", and a text with none of the three phrases fits
    // armour classes only.
    bool weapon_stat = matched_text.find("Accuracy") != std::string_view::npos ||
                       matched_text.find("Attack Speed") != std::string_view::npos ||
                       matched_text.find("Culling Strike") != std::string_view::npos;
    return weapon_stat ? is_weapon_class(item_class) : is_armour_class(item_class);
  }
  if (group == "Armour") return is_armour_class(item_class);
  if (group == "Weapons") return is_weapon_class(item_class);
  if (group == "Jewel") return item_class.ends_with("Jewels");
  if (group == "Charm") return item_class.ends_with("Charms");
  if (group == "Flask") return item_class.ends_with("Flasks");
  if (group == "Jewellery") return ends_with_any(item_class, {"Rings", "Amulets", "Belts"});
  return false;
}

// Matches lines [begin, end) as one stat. The loops go by wording, variant, kind, exact before
// loose table, then mask, and the first hit returns. The order of the loops is thus the order of
// preference; an untouched text found in a loose table beats a swapped one in an exact table.
std::optional<SpanMatch> match_stat_span(const StatIndex& index, std::string_view item_class, const ItemMod& mod,
                                         std::size_t begin, std::size_t end) {
  if (begin >= end || end > mod.lines.size()) return std::nullopt;
  std::string joined = mod.lines[begin];
  for (std::size_t i = begin + 1; i < end; ++i) {
    joined += '\n';
    joined += mod.lines[i];
  }
  // One marker in any of the joined lines turns scaling off for the whole run.
  bool scale = mod.increase.has_value() && joined.find(kUnscalable) == std::string::npos;
  std::uint32_t increase = mod.increase.value_or(0);
  std::string base = replaced(joined, kUnscalable, "");

  // Three places are enough: at most sanctum, explicit and the modifier's own kind are added, in
  // the order they are tried.
  std::array<ModKind, 3> kinds{};
  std::size_t kind_count = 0;
  // A relic's lines are the trade site's sanctum stats, whatever block they
  // were copied in.
  if (item_class.ends_with("Relics")) kinds[kind_count++] = ModKind::sanctum;
  if (mod.kind == ModKind::fractured || mod.kind == ModKind::desecrated || mod.kind == ModKind::crafted)
    kinds[kind_count++] = ModKind::explicit_;
  kinds[kind_count++] = mod.kind;

  // Without "(...)" and "()" the shape of a variant's keys can be read off
  // its text, which spares building keys for most runs of lines.
  bool plain_shape = base.find("(...)") == std::string::npos && base.find("()") == std::string::npos;

  // A waystone's lines speak of the area it opens; the trade site words the
  // same stats for the map ("... in Map", "Map has ...").
  std::string map_wording;
  if (item_class == "Waystones") {
    if (base.find(" in this Area") != std::string::npos) {
      map_wording = replaced(base, " in this Area", " in Map");
    } else if (!base.empty() && (std::isdigit(static_cast<unsigned char>(base[0])) || base[0] == '+')) {
      map_wording = "Map has " + base;
    }
  }
  // A granted skill copied without its level ("Grants Skill: Spear Throw")
  // is the site's "Grants Skill: Level # Spear Throw" with no value to give.
  std::string skill_wording;
  if (base.starts_with(kGrantsSkill) && base.find('\n') == std::string::npos &&
      std::none_of(base.begin(), base.end(), [](char c) { return is_digit(c) || c == '#'; })) {
    // The "#" here is a plain character: stat_values finds no number in this wording, so the match
    // carries no value, yet the key equals the one in the index.
    skill_wording = std::string(kGrantsSkill) + "Level # " + base.substr(kGrantsSkill.size());
  }
  // The wording as copied comes first; the rewritten ones are tried after all its variants have
  // failed.
  const std::string* wordings[] = {&base, map_wording.empty() ? nullptr : &map_wording,
                                   skill_wording.empty() ? nullptr : &skill_wording};

  for (const std::string* wording : wordings) {
    if (!wording) continue;
    for (const auto& variant : variants_of(*wording)) {
      std::optional<StatValues> values;
      // One shape for the exact and one for the loose table, made when first needed and kept for
      // the remaining kinds, as they depend on the variant alone.
      std::optional<std::string> text_shapes[2];
      for (std::size_t k = 0; k < kind_count; ++k) {
        std::size_t slot = kind_slot(kinds[k]);
        if (slot >= kModKindCount) continue;
        for (int map = 0; map < 2; ++map) {
          bool loose = map == 1;
          const StatKeyTable& table = loose ? index.loose[slot] : index.exact[slot];
          if (table.keys.empty()) continue;
          if (plain_shape) {
            auto& shape = text_shapes[map];
            if (!shape) shape = text_key_shape(variant.text, loose);
            if (!table.shapes.contains(*shape)) continue;
          }
          // Parsed at most once per variant, and not at all if the shapes rule out each table.
          if (!values) values = stat_values(variant.text);
          for (std::uint32_t keep : masks_for(values->numbers.size())) {
            std::string key = stat_lookup_text(candidate_text(*values, keep));
            // The steps must match those in build_stat_index: first the lookup text, then the
            // loose form.
            if (loose) key = loose_stat_key(key);
            // Every mask gives a key of the same shape.
            if (!table.shapes.contains(stat_key_shape(key))) break;
            auto it = table.keys.find(key);
            if (it == table.keys.end()) continue;
            return SpanMatch{
                build_match(it->second, item_class, base, *values, keep, variant.opposite, scale, increase), end};
          }
        }
      }
    }
  }
  return std::nullopt;
}

// Goes from the longest run down to a single line, so a stat of two lines is not broken up by
// another stat that matches its first line. With five lines left and most_lines at 2 it tries two
// lines, then one.
std::optional<SpanMatch> match_stat_run(const StatIndex& index, std::string_view item_class, const ItemMod& mod,
                                        std::size_t begin) {
  const std::size_t count = mod.lines.size();
  if (begin >= count) return std::nullopt;
  const std::size_t longest = std::min(count - begin, index.most_lines);
  for (std::size_t end = begin + longest; end > begin; --end) {
    if (auto found = match_stat_span(index, item_class, mod, begin, end)) return found;
  }
  return std::nullopt;
}

StatMatches match_stat_lines(const StatIndex& index, std::string_view item_class, const ItemMod& mod) {
  StatMatches out;
  std::size_t current = 0;
  const std::size_t count = mod.lines.size();
  while (current < count) {
    std::optional<SpanMatch> found = match_stat_run(index, item_class, mod, current);
    if (found) {
      out.matched.push_back(std::move(found->match));
      // `end` lies beyond `current`, as a span has at least one line, so the loop moves on in both
      // branches.
      current = found->end;
    } else {
      // An unmatched line is kept without its marker and ranges but with its numbers unscaled. The
      // next line then starts a new search.
      out.unmatched.push_back(rebuild_stat_line(replaced(mod.lines[current], kUnscalable, ""), false, 0, 0));
      ++current;
    }
  }
  return out;
}

// Makes a key for a line whatever its numbers: "Adds 2 to 5 Fire" gives "adds # to # fire" and the
// mean 3.5. Without numbers the mean is not set.
StatLineKey stat_line_key(std::string_view line, bool has_increase, std::uint32_t increase) {
  bool scale = has_increase && line.find(kUnscalable) == std::string_view::npos;
  std::string text = replaced(line, kUnscalable, "");
  StatValues values = stat_values(text);
  StatLineKey out;
  double sum = 0;
  for (const auto& number : values.numbers) sum += scaled_number(number, scale, increase).value;
  if (!values.numbers.empty()) out.mean = sum / static_cast<double>(values.numbers.size());
  std::string joined = values.parts.front();
  for (std::size_t i = 1; i < values.parts.size(); ++i) {
    joined += '#';
    joined += values.parts[i];
  }
  out.key = lower_text(stat_lookup_text(joined));
  return out;
}

// Looks the line up in the map with more and more of its numbers kept, then fills the numbers into
// the English wording. The keys of `mods` must be in lower-case lookup form to be found.
std::optional<std::string> match_foreign_stat(const StatValues& values, const ForeignWordings& mods) {
  const std::size_t n = values.numbers.size();
  const auto& masks = masks_for(n);
  for (std::uint32_t keep : masks) {
    std::string wording = values.parts.front();
    for (std::size_t j = 0; j < n && j + 1 < values.parts.size(); ++j) {
      wording += (j < 6 && (keep >> j & 1u)) ? values.numbers[j].number : std::string("#");
      wording += values.parts[j + 1];
    }
    auto it = mods.find(lower_text(stat_lookup_text(wording)));
    if (it == mods.end()) continue;

    const std::string& english = it->second;
    // The numbers that became "#", in order: the first "#" of the English text takes the first of
    // these. Kept numbers are not filled in, as they were part of the key.
    std::vector<std::size_t> free;
    for (std::size_t j = 0; j < n; ++j) {
      if (!(j < 6 && (keep >> j & 1u))) free.push_back(j);
    }
    std::vector<std::string_view> pieces;
    std::string_view rest = english;
    while (true) {
      auto hash = rest.find('#');
      pieces.push_back(rest.substr(0, hash));
      if (hash == std::string_view::npos) break;
      rest.remove_prefix(hash + 1);
    }
    // Each "#" needs exactly one number. A mismatch ends the search here, without a try of further
    // masks.
    if (free.size() != pieces.size() - 1) return std::nullopt;
    // Numbers are filled in by position, so a language that orders them differently could swap
    // them. Where one side has "%" after a number and the other has not, the line is given up.
    auto percent_first = [](std::string_view s) {
      auto words = split_white(s);
      return !words.empty() && words.front().front() == '%';
    };
    std::string out(pieces.front());
    for (std::size_t i = 1; i < pieces.size(); ++i) {
      std::size_t j = free[i - 1];
      if (percent_first(pieces[i]) != percent_first(values.parts[j + 1])) return std::nullopt;
      out += values.numbers[j].literal;
      out += pieces[i];
    }
    return out;
  }
  return std::nullopt;
}

namespace {

// The text without its blanks (the keys' only white space).
std::string without_blanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != ' ') out += c;
  }
  return out;
}

// The counter words that follow a number in a wording ("#點力量": "# points
// of Strength"), which newer clients leave out.
constexpr std::string_view kCounters[] = {"\xE9\xBB\x9E", "\xE7\x82\xB9"};  // 點, 点

// The copy's numbers and parts with all white space gone from the parts.
StatValues unblanked(StatValues values) {
  // Only the text changes. The number of parts stays the same, so they still line up with the
  // numbers.
  for (auto& part : values.parts) {
    std::string joined;
    for (auto piece : split_white(part)) joined.append(piece);
    part = std::move(joined);
  }
  return values;
}

// Tries a line with negative numbers in two forms: first with the minus moved into the text, for
// wordings that say "-#", then as copied, where "#" stands for the number with its sign.
std::optional<std::string> translate_values(const ForeignWordings& mods, std::string_view text, bool blankless) {
  StatValues copy = stat_values(text);
  if (blankless) copy = unblanked(std::move(copy));
  StatValues variant = copy;
  bool negative = false;
  for (std::size_t j = 0; j < variant.numbers.size(); ++j) {
    auto& number = variant.numbers[j];
    if (!number.literal.starts_with('-')) continue;
    negative = true;
    // "-5(-10--3)" becomes "5(10-3)" in three steps: the first sign goes, then the one behind the
    // bracket, then the double dash shrinks to the separator.
    number.literal.erase(0, 1);
    replace_in_place(number.literal, "(-", "(");
    replace_in_place(number.literal, "--", "-");
    std::size_t minus = 0;
    while (minus < number.number.size() && number.number[minus] == '-') ++minus;
    number.number.erase(0, minus);
    // parts[j] is the text before the number, so the minus ends up right in front of its "#".
    variant.parts[j] += '-';
  }
  if (auto english = match_foreign_stat(variant, mods)) return english;
  // Without a negative number the copy is the variant: no second search.
  if (!negative) return std::nullopt;
  return match_foreign_stat(copy, mods);
}

}  // namespace

std::optional<std::string> translate_stat_line(const ForeignWordings& mods, std::string_view text) {
  return translate_values(mods, text, false);
}

std::optional<std::string> translate_rearranged_line(const ForeignWordings& rearranged, std::string_view text) {
  // rearranged_wordings leaves out keys of several lines, so such a text has nothing to meet
  // there.
  if (rearranged.empty() || text.find('\n') != std::string_view::npos) return std::nullopt;
  return translate_values(rearranged, text, true);
}

// Builds a second map for lines whose word order or counter words differ from the first map's
// keys. All its keys are free of blanks, which is why translate_rearranged_line strips the copy
// too.
ForeignWordings rearranged_wordings(const ForeignWordings& mods) {
  ForeignWordings out;
  // Keys that came up with two different English texts. They are taken out and remembered here, so
  // that a third wording cannot bring them back; the result then does not depend on the order of
  // the input map.
  std::unordered_set<std::string, TextHash, std::equal_to<>> shared;
  auto add = [&](std::string key, const std::string& english) {
    if (key.empty() || shared.contains(key)) return;
    auto [at, added] = out.try_emplace(key, english);
    if (!added && at->second != english) {
      out.erase(at);
      shared.insert(std::move(key));
    }
  };
  for (const auto& [key, english] : mods) {
    if (key.find('\n') != std::string::npos) continue;
    std::vector<std::string> forms{key};
    for (auto counter : kCounters) {
      std::string dropped = replaced(key, "#" + std::string(counter), "#");
      if (dropped != key) forms.push_back(std::move(dropped));
    }
    for (const auto& form : forms) {
      add(without_blanks(form), english);
      const std::size_t hash = form.find('#');
      // Moving the number is tried with exactly one "#". With several it would be unclear which
      // belongs where, so those forms keep their order and lose just the blanks.
      if (hash == std::string::npos || form.find('#', hash + 1) != std::string::npos) continue;
      std::string_view before = std::string_view(form).substr(0, hash);
      std::string_view after = std::string_view(form).substr(hash + 1);
      std::string number = "#";
      // A percent sign moves together with its number.
      if (after.starts_with('%')) {
        number += '%';
        after.remove_prefix(1);
      }
      const std::string rest_first = std::string(after) + std::string(before);  // the verb after the noun
      const std::string in_order = std::string(before) + std::string(after);
      // For "A#%B" the added keys are "BA#%", "AB#%" and "#%AB", beside the form with the number
      // in its old place.
      add(without_blanks(rest_first + number), english);
      add(without_blanks(in_order + number), english);
      add(without_blanks(number + in_order), english);
    }
  }
  return out;
}

}  // namespace brindlet
