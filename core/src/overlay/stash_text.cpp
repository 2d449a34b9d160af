#include "overlay/stash_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

#include "base/ascii_text.h"
#include "base/unicode_text.h"

namespace brindlet {

namespace {

// Item property lines in their compared form. They are never written; a
// shortened term must not match them, or searching for a mod would find
// every item with such a property.
constexpr std::array<std::string_view, 24> kPropertyLines = {
    "item class: ",
    "rarity: ",
    "level: #",
    "item level: #",
    "quality: +#%",
    "requires: level #, # str, # dex, # int",
    "armour: #",
    "evasion rating: #",
    "energy shield: #",
    "runic ward: #",
    "block chance: #%",
    "spirit: #",
    "physical damage: #-#",
    "elemental damage: #-#",
    "fire damage: #-#",
    "cold damage: #-#",
    "lightning damage: #-#",
    "chaos damage: #-#",
    "critical hit chance: #%",
    "attacks per second: #",
    "stack size: #/#",
    "waystone tier: #",
    "limited to: #",
    "radius: ",
};

constexpr std::string_view kNumberRun = "[.\\d]+";
constexpr std::string_view kLeftBound = "(^|[^.\\d])";
constexpr std::string_view kRightBound = "($|[^.\\d])";
// What a context may hold beyond the at least four bytes that make it tell
// anything apart.
constexpr std::string_view kContextFiller = " #%+-";

// The texts one row's term must not be found in: the known texts and the
// property lines that do not hold the row's whole text (those cannot be told
// apart from it). Kept as one run with line feeds between them, which no
// compared text holds, so that one search answers for all of them.
class OtherTexts {
 public:
  OtherTexts(const std::vector<std::string>& known, std::string_view row_text) {
    for (const std::string& text : known) add_unless_holding(text, row_text);
    for (std::string_view text : kPropertyLines) add_unless_holding(text, row_text);
  }

  bool any_holds(std::string_view piece) const { return joined_.find(piece) != std::string::npos; }

 private:
  void add_unless_holding(std::string_view text, std::string_view row_text) {
    if (text.find(row_text) != std::string_view::npos) return;
    joined_.append(text);
    joined_.push_back('\n');
  }

  std::string joined_;
};

// The byte offsets where the text's characters start, and its length last.
std::vector<std::size_t> char_starts(std::string_view text) {
  std::vector<std::size_t> starts;
  std::size_t pos = 0;
  while (pos < text.size()) {
    starts.push_back(pos);
    next_code_point(text, pos);
  }
  starts.push_back(text.size());
  return starts;
}

std::size_t char_count(std::string_view text) { return char_starts(text).size() - 1; }

std::vector<std::string_view> split_at_hash(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = text.find('#', from);
    if (at == std::string_view::npos) break;
    pieces.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  pieces.push_back(text.substr(from));
  return pieces;
}

// Whether "before#after" tells the row apart: it holds at least four bytes
// besides blanks, "#" and signs, and no other text holds it.
bool unique_context(const OtherTexts& others, std::string_view before, std::string_view after) {
  std::string context;
  context.reserve(before.size() + 1 + after.size());
  context.append(before);
  context.push_back('#');
  context.append(after);
  if (trim_ascii(context, kContextFiller).size() < 4) return false;
  return !others.any_holds(context);
}

// The first piece of exactly `length` bytes that no other text holds;
// pieces without a blank are tried first, as they stand less often inside
// longer words.
std::optional<std::string_view> unique_window(const std::vector<std::string_view>& pieces, const OtherTexts& others,
                                              std::size_t length) {
  for (const bool with_space : {false, true}) {
    for (std::string_view piece : pieces) {
      if (piece.size() < length) continue;
      const std::vector<std::size_t> starts = char_starts(piece);
      std::size_t end_index = 0;
      for (std::size_t start : starts) {
        if (start + length > piece.size()) break;
        while (starts[end_index] < start + length) ++end_index;
        if (starts[end_index] != start + length) continue;  // would end inside a character
        const std::string_view window = piece.substr(start, length);
        if (window.front() == ' ' || window.front() == '%' || window.back() == ' ') continue;
        if ((window.find(' ') != std::string_view::npos) != with_space) continue;
        if (!others.any_holds(window)) return window;
      }
    }
  }
  return std::nullopt;
}

std::optional<std::string_view> shortest_unique_window(const std::vector<std::string_view>& pieces,
                                                       const OtherTexts& others, std::size_t longest) {
  for (std::size_t length = 4; length <= longest; ++length) {
    if (auto window = unique_window(pieces, others, length)) return window;
  }
  return std::nullopt;
}

// The pieces one after another. (Adding a literal and a string with "+"
// makes GCC 12 warn of overlapping copies that cannot happen.)
std::string concat(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  std::string out;
  out.reserve(size);
  for (std::string_view piece : pieces) out.append(piece);
  return out;
}

std::string digit_class(int a, int b) {
  if (a == 0 && b == 9) return "\\d";
  if (a == b) return std::to_string(a);
  return concat({"[", std::to_string(a), "-", std::to_string(b), "]"});
}

std::string repeated(std::string_view unit, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out.append(unit);
  return out;
}

std::uint64_t power_of_ten(std::size_t exponent) {
  std::uint64_t p = 1;
  for (std::size_t i = 0; i < exponent; ++i) p *= 10;
  return p;
}

std::size_t digit_count(std::uint64_t value) {
  std::size_t digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

// The rest of the lower bound's own whole number, when it has tenths.
std::optional<std::string> tenths_tail(std::uint64_t tenths) {
  if (tenths % 10 == 0) return std::nullopt;
  return concat({std::to_string(tenths / 10), "\\.", digit_class(static_cast<int>(tenths % 10), 9), "\\d*"});
}

// The `n`-digit strings from `a` to `b`, leading zeros allowed.
void same_length_terms(std::uint64_t a, std::uint64_t b, std::size_t n, std::vector<std::string>& out) {
  if (n == 1) {
    out.push_back(digit_class(static_cast<int>(a), static_cast<int>(b)));
    return;
  }
  const std::uint64_t p = power_of_ten(n - 1);
  std::uint64_t high = a / p;
  std::uint64_t low = b / p;
  const std::uint64_t ra = a % p;
  const std::uint64_t rb = b % p;
  const auto with_front = [&out](std::uint64_t digit, std::vector<std::string> tails) {
    for (std::string& tail : tails) out.push_back(concat({std::to_string(digit), tail}));
  };
  const auto terms_of = [n](std::uint64_t from, std::uint64_t to) {
    std::vector<std::string> tails;
    same_length_terms(from, to, n - 1, tails);
    return tails;
  };
  if (high == low && !(ra == 0 && rb == p - 1)) {
    with_front(high, terms_of(ra, rb));
    return;
  }
  std::vector<std::string> low_part;
  std::vector<std::string> high_part;
  if (ra != 0) {
    for (std::string& tail : terms_of(ra, p - 1)) low_part.push_back(concat({std::to_string(high), tail}));
    high += 1;
  }
  if (rb < p - 1) {
    for (std::string& tail : terms_of(0, rb)) high_part.push_back(concat({std::to_string(low), tail}));
    low -= 1;
  }
  out.insert(out.end(), low_part.begin(), low_part.end());
  if (high <= low) {
    out.push_back(concat({digit_class(static_cast<int>(high), static_cast<int>(low)), repeated("\\d", n - 1)}));
  }
  out.insert(out.end(), high_part.begin(), high_part.end());
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.append(separator);
    out.append(parts[i]);
  }
  return out;
}

// A bound counts when it is a finite number from 0 to below 1000000.
std::optional<double> counting(std::optional<double> bound) {
  if (!bound || !std::isfinite(*bound) || *bound < 0 || *bound >= 1000000) return std::nullopt;
  return *bound;
}

// The term of a row with a "#" and a number range.
std::string number_term(std::string_view t, const OtherTexts& others, const StashNumber& number, bool compact) {
  const std::size_t g = t.find('#');
  const std::vector<std::size_t> starts = char_starts(t);
  // The index of the "#" among the characters.
  const auto hash_index = static_cast<std::size_t>(std::lower_bound(starts.begin(), starts.end(), g) - starts.begin());
  const std::string_view before =
      hash_index == 0 ? std::string_view() : t.substr(starts[hash_index - 1], g - starts[hash_index - 1]);
  std::string_view suffix = t.substr(g + 1);
  std::string_view prefix;

  // The fewest characters after the "#" that, with the one before it, tell
  // the row apart; failing that, the fewest before it with the whole rest.
  bool found = false;
  if (!suffix.empty()) {
    std::size_t pos = 0;
    while (pos < suffix.size()) {
      next_code_point(suffix, pos);
      const std::string_view part = suffix.substr(0, pos);
      if (part.back() == ' ') continue;
      if (unique_context(others, before, part)) {
        prefix = before;
        suffix = part;
        found = true;
        break;
      }
    }
  }
  if (!found) {
    prefix = t.substr(0, g);
    for (std::size_t i = hash_index; i-- > 0;) {
      const std::string_view candidate = t.substr(starts[i], g - starts[i]);
      if (candidate.size() > 1 && candidate.front() == ' ') continue;
      if (unique_context(others, candidate, suffix)) {
        prefix = candidate;
        break;
      }
    }
  }

  std::string suffix_part = stash_pattern(suffix);
  if (compact && !suffix.empty()) {
    std::size_t first_end = 0;
    next_code_point(suffix, first_end);
    const std::string_view first = suffix.substr(0, first_end);
    const std::string_view rest = suffix.substr(first_end);
    if (rest.size() >= 4) {
      const auto window = shortest_unique_window({rest}, others, rest.size());
      if (window && suffix.find('#') == std::string_view::npos && first.size() + window->size() + 2 < suffix.size()) {
        suffix_part = concat({escape_stash_regex(first), ".*", escape_stash_regex(*window)});
      }
    }
  }

  std::string term;
  if (prefix.empty() && number.left) term.append(kLeftBound);
  term.append(stash_pattern(prefix));
  term.append(number.regex);
  term.append(suffix_part);
  if (suffix.empty() && number.upper) term.append(kRightBound);
  return term;
}

// The term of a row whose text holds a "#" but no bound counts.
std::optional<std::string> unbounded_term(std::string_view t, const std::vector<std::string>& known,
                                          const OtherTexts& others) {
  const std::vector<std::string_view> pieces = split_at_hash(t);
  if (!known.empty()) {
    std::size_t longest = 0;
    for (std::string_view piece : pieces) longest = std::max(longest, piece.size());
    if (auto window = shortest_unique_window(pieces, others, longest)) return escape_stash_regex(*window);
  }
  const bool has_words =
      std::any_of(pieces.begin(), pieces.end(), [](std::string_view piece) { return !trim_white(piece).empty(); });
  if (!has_words) return std::nullopt;
  return stash_pattern(trim_white(t));
}

std::optional<std::string> row_term(const StashRow& row, const std::vector<std::string>& known, bool compact) {
  const std::string t = normalise_stash_text(row.text);
  if (t.find('#') == std::string::npos) {
    std::string term = escape_stash_regex(trim_white(t));
    if (term.empty()) return std::nullopt;
    return term;
  }
  const OtherTexts others(known, t);
  const std::optional<StashNumber> number = number_range_term(row.min, row.max);
  if (!number) return unbounded_term(t, known, others);
  return number_term(t, others, *number, compact);
}

}  // namespace

std::string normalise_stash_text(std::string_view text) {
  std::string_view line = text;
  if (const std::size_t feed = line.find('\n'); feed != std::string_view::npos) {
    line = line.substr(0, feed);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  }
  std::string unquoted;
  unquoted.reserve(line.size());
  for (char c : line) {
    if (c != '"') unquoted.push_back(c);
  }
  constexpr std::string_view kLocal = " (Local)";
  if (unquoted.ends_with(kLocal)) unquoted.resize(unquoted.size() - kLocal.size());
  return lower_text(unquoted);
}

std::string escape_stash_regex(std::string_view text) {
  constexpr std::string_view kSpecial = "\\.+*?()[]{}^$|";
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '"') continue;
    if (kSpecial.find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::string stash_pattern(std::string_view text) {
  std::string out;
  const std::vector<std::string_view> pieces = split_at_hash(text);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) out.append(kNumberRun);
    out.append(escape_stash_regex(pieces[i]));
  }
  return out;
}

std::vector<std::string> integer_range_terms(std::uint64_t a, std::uint64_t b) {
  std::vector<std::string> out;
  const std::size_t digits_a = digit_count(a);
  const std::size_t digits_b = digit_count(b);
  for (std::size_t n = digits_a; n <= digits_b; ++n) {
    const std::uint64_t lo = n == digits_a ? a : power_of_ten(n - 1);
    const std::uint64_t hi = n == digits_b ? b : power_of_ten(n) - 1;
    same_length_terms(lo, hi, n, out);
  }
  return out;
}

std::optional<StashNumber> number_range_term(std::optional<double> min, std::optional<double> max) {
  std::optional<double> hi = counting(max);
  std::optional<double> lo = counting(min);
  if (hi && lo && *lo > *hi) std::swap(hi, lo);

  // In tenths: the range widens to whole tenths on both sides.
  std::uint64_t t_lo = 0;
  if (lo) t_lo = static_cast<std::uint64_t>(std::floor(*lo * 10 + 0.000001));
  const bool has_lower = lo && t_lo != 0;
  const std::uint64_t a = t_lo % 10;
  const std::uint64_t n = t_lo / 10;
  // The first whole number not below the lower bound.
  const std::uint64_t first = a != 0 ? n + 1 : n;

  std::vector<std::string> alternatives;
  if (hi) {
    const auto t_hi = static_cast<std::uint64_t>(std::max(0.0, std::ceil(*hi * 10 - 0.000001)));
    const std::uint64_t whole = t_hi / 10;
    const auto b = static_cast<int>(t_hi % 10);
    const std::string top = std::to_string(whole);
    if (a != 0 && n == whole) {
      if (static_cast<int>(a) < b)
        alternatives.push_back(concat({top, "\\.", digit_class(static_cast<int>(a), b - 1), "\\d*"}));
      alternatives.push_back(concat({top, "\\.", std::to_string(b), "0*"}));
    } else {
      if (auto tail = tenths_tail(t_lo)) alternatives.push_back(*tail);
      if (first < whole)
        alternatives.push_back(concat({"(", joined(integer_range_terms(first, whole - 1), "|"), ")(\\.\\d+)?"}));
      if (first <= whole) {
        alternatives.push_back(concat({top, "(\\.0+)?"}));
        if (b != 0) {
          alternatives.push_back(concat({top, "\\.", digit_class(0, b - 1), "\\d*"}));
          alternatives.push_back(concat({top, "\\.", std::to_string(b), "0*"}));
        }
      }
    }
    return StashNumber{concat({"(", joined(alternatives, "|"), ")"}), true, true};
  }
  if (!has_lower) return std::nullopt;
  if (auto tail = tenths_tail(t_lo)) alternatives.push_back(*tail);
  const std::size_t digits = digit_count(first);
  for (std::string& term : integer_range_terms(first, power_of_ten(digits) - 1))
    alternatives.push_back(std::move(term));
  alternatives.push_back(repeated("\\d", digits + 1));
  return StashNumber{concat({"(", joined(alternatives, "|"), ")[.\\d]*"}), t_lo % 10 != 0 || t_lo < 100, false};
}

std::vector<std::string> stash_terms(const StashSearch& search, const std::vector<std::string>& known, bool compact,
                                     bool negated) {
  std::vector<std::string> terms;
  for (const StashRow& row : search.rows) {
    if (row.negated != negated) continue;
    std::optional<std::string> term = row_term(row, known, compact);
    if (!term || std::find(terms.begin(), terms.end(), *term) != terms.end()) continue;
    terms.push_back(std::move(*term));
  }
  return terms;
}

std::string without_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) continue;
    // U+0080 to U+009F, the second set of control characters.
    if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9f &&
        static_cast<unsigned char>(text[i + 1]) >= 0x80) {
      ++i;
      continue;
    }
    // U+2028 and U+2029, the line and paragraph separators: line breaks too.
    if (c == 0xe2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[i + 2]) == 0xa8 || static_cast<unsigned char>(text[i + 2]) == 0xa9)) {
      i += 2;
      continue;
    }
    out += text[i];
  }
  return out;
}

std::string join_stash_terms(const StashSearch& search, const std::vector<std::string>& known, bool compact) {
  // The text is pasted into the game: no line break, tab, escape or other
  // control character of a row's text may reach it, and a term of nothing
  // else is none.
  auto clean = [](std::vector<std::string> terms) {
    for (std::string& term : terms) term = without_controls(term);
    std::erase_if(terms, [](const std::string& term) { return term.empty(); });
    return terms;
  };
  std::vector<std::string> plain = clean(stash_terms(search, known, compact, false));
  const std::vector<std::string> negated = clean(stash_terms(search, known, compact, true));
  if (search.any && !plain.empty()) plain = {joined(plain, "|")};
  std::vector<std::string> quoted;
  quoted.reserve(plain.size() + negated.size());
  for (const std::string& term : plain) quoted.push_back(concat({"\"", term, "\""}));
  for (const std::string& term : negated) quoted.push_back(concat({"\"!", term, "\""}));
  return joined(quoted, " ");
}

std::string stash_search_text(const StashSearch& search, const std::vector<std::string>& known) {
  std::string full = join_stash_terms(search, known, false);
  if (char_count(full) <= kStashTextLimit) return full;
  std::string compact = join_stash_terms(search, known, true);
  return compact.size() < full.size() ? compact : full;
}

}  // namespace brindlet
