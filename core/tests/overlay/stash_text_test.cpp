// The text a stash search types into the game's stash box: the number
// ranges, the shortened terms, the joining of rows and the 250-character box.
#include "overlay/stash_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "market/stash_mod_texts.h"
#include "support/english_stats.h"
#include "support/test_data.h"

namespace brindlet {
namespace {

using Bound = std::optional<double>;
// An absent bound is not a bound of zero: a max of 0 still gives a range that accepts 0 alone,
// while two absent bounds give no number at all.
constexpr Bound kNone = std::nullopt;

StashRow row(std::string text, Bound min = kNone, Bound max = kNone, bool negated = false) {
  return StashRow{std::move(text), min, max, negated};
}

// The name is the same in each search and appears in no expected text, so a name that leaked into
// the output would fail the comparisons below.
StashSearch search_of(std::vector<StashRow> rows, bool any = false) {
  return StashSearch{"a name that plays no part", any, std::move(rows)};
}

// The terms are compared as an ordered list, lowest numbers first, so a split that covers the same
// numbers in other pieces fails too. A range is cut where a leading digit changes: 25..31 becomes
// 2[5-9] for 25 to 29 and 3[0-1] for 30 and 31.
TEST(IntegerRangeTerms, MatchExactlyTheWholeNumbers) {
  struct Case {
    std::uint64_t a;
    std::uint64_t b;
    std::vector<std::string> terms;
  };
  // The last case shows the whole walk. From 123 the terms climb by filling up the low digits:
  // 123-129, 130-199, 200-999. Then they come down to 4567 by fixing one more leading digit at a
  // time: 1000-3999, 4000-4499, 4500-4559, 4560-4567. A digit that is free to be anything is
  // written \d, never [0-9].
  const Case cases[] = {
      {80, 99, {R"([8-9]\d)"}},
      {3, 11, {"[3-9]", "1[0-1]"}},
      {25, 31, {"2[5-9]", "3[0-1]"}},
      {105, 199, {"10[5-9]", R"(1[1-9]\d)"}},
      {0, 0, {"0"}},
      {7, 7, {"7"}},
      {0, 9, {R"(\d)"}},
      {10, 99, {R"([1-9]\d)"}},
      {100, 100, {"100"}},
      {1, 999, {"[1-9]", R"([1-9]\d)", R"([1-9]\d\d)"}},
      {123,
       4567,
       {"12[3-9]", R"(1[3-9]\d)", R"([2-9]\d\d)", R"([1-3]\d\d\d)", R"(4[0-4]\d\d)", R"(45[0-5]\d)", "456[0-7]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + ".." + std::to_string(c.b));
    EXPECT_EQ(integer_range_terms(c.a, c.b), c.terms);
  }
}

TEST(IntegerRangeTerms, JoinedTheyMatchNoOtherNumber) {
  // The ends sit on both sides of the places where the number of digits grows (9 and 10, 99 and
  // 100, 999 and 1000), since a term has a fixed number of digits and a range across such a place
  // needs separate terms.
  const std::uint64_t ends[] = {0, 1, 9, 10, 11, 19, 20, 99, 100, 101, 109, 110, 199, 990, 999, 1000, 1234, 2000};
  for (std::uint64_t a : ends) {
    for (std::uint64_t b : ends) {
      // Only ordered pairs are asked for; the test says nothing about a above b.
      if (a > b) continue;
      std::string alternatives;
      for (const std::string& term : integer_range_terms(a, b)) {
        alternatives += (alternatives.empty() ? "" : "|") + term;
      }
      const std::regex whole("^(" + alternatives + ")$");
      for (std::uint64_t v = 0; v <= 2100; ++v) {
        // Building and matching strings for every value would be slow, so all values up to 120 are
        // tried, then multiples of 7, the two ends and the number just outside each end. With a at
        // 0, a - 1 wraps to the largest 64-bit value, which v never reaches, so that comparison
        // simply does not apply.
        if (v > 120 && v % 7 != 0 && v != a && v != b && v != a - 1 && v != b + 1) continue;
        ASSERT_EQ(std::regex_match(std::to_string(v), whole), v >= a && v <= b) << a << ".." << b << " at " << v;
      }
    }
  }
}

TEST(NumberRangeTerm, WritesTheRangeInTenths) {
  struct Case {
    const char* what;
    Bound min;
    Bound max;
    // The expected regex, then two flags: whether the number must be kept apart from a digit or
    // point on its left, and whether the same holds on its right. The right one is set when a max
    // is in force. No value at all means that the bounds give nothing to search for.
    std::optional<StashNumber> number;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Bounds are widened to whole tenths. A min of 2.55 becomes 2.5: 2\.[5-9]\d* takes 2.5 to 2.99,
  // [3-9] and \d\d take the larger numbers, and [.\d]* swallows what follows. A max of 2.55
  // becomes 2.6, where 2\.60* lets only zeros follow, so 2.61 is out. A whole max of 12 ends in
  // (\.0+)? for the same reason. A bound that is unusable, such as a max of -5, is dropped and the
  // other one still counts.
  const Case cases[] = {
      {"a whole min of 80", 80, kNone, StashNumber{R"(([8-9]\d|\d\d\d)[.\d]*)", false, false}},
      {"3 to 12", 3, 12, StashNumber{R"((([3-9]|1[0-1])(\.\d+)?|12(\.0+)?))", true, true}},
      {"a min above the max is turned round", 12, 3, StashNumber{R"((([3-9]|1[0-1])(\.\d+)?|12(\.0+)?))", true, true}},
      {"a max of 0", kNone, 0, StashNumber{R"((0(\.0+)?))", true, true}},
      {"a negative zero min is no lower bound", -0.0, 5, StashNumber{R"((([0-4])(\.\d+)?|5(\.0+)?))", true, true}},
      {"a min with hundredths widens down", 2.55, kNone, StashNumber{R"((2\.[5-9]\d*|[3-9]|\d\d)[.\d]*)", true, false}},
      {"a max with hundredths widens up", kNone, 2.55,
       StashNumber{R"((([0-1])(\.\d+)?|2(\.0+)?|2\.[0-5]\d*|2\.60*))", true, true}},
      {"both within one whole number", 12.3, 12.7, StashNumber{R"((12\.[3-6]\d*|12\.70*))", true, true}},
      {"one tenth", 2.5, 2.5, StashNumber{R"((2\.50*))", true, true}},
      {"below one", 0.1, 0.3, StashNumber{R"((0\.[1-2]\d*|0\.30*))", true, true}},
      {"a min of 150", 150, kNone, StashNumber{R"((1[5-9]\d|[2-9]\d\d|\d\d\d\d)[.\d]*)", false, false}},
      {"a min just under ten", 9.95, kNone, StashNumber{R"((9\.9\d*|[1-9]\d|\d\d\d)[.\d]*)", true, false}},
      {"a small whole min", 5, kNone, StashNumber{R"(([5-9]|\d\d)[.\d]*)", true, false}},
      {"a min of ten needs no left bound", 10, kNone, StashNumber{R"(([1-9]\d|\d\d\d)[.\d]*)", false, false}},
      {"a min of one tenth", 0.1, kNone, StashNumber{R"((0\.[1-9]\d*|[1-9]|\d\d)[.\d]*)", true, false}},
      {"the tenths of a min below the max's whole number", 2.3, 5.5,
       StashNumber{R"((2\.[3-9]\d*|([3-4])(\.\d+)?|5(\.0+)?|5\.[0-4]\d*|5\.50*))", true, true}},
      {"no bound", kNone, kNone, std::nullopt},
      {"a min below a tenth alone", 0.05, kNone, std::nullopt},
      {"a negative min", -1, kNone, std::nullopt},
      {"a min that is not a number", nan, kNone, std::nullopt},
      {"an endless min", inf, kNone, std::nullopt},
      {"a min of a million", 1000000, kNone, std::nullopt},
      {"a negative max with a min", 20, -5, StashNumber{R"(([2-9]\d|\d\d\d)[.\d]*)", false, false}},
      {"a max of a million with a min", 20, 1000000, StashNumber{R"(([2-9]\d|\d\d\d)[.\d]*)", false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(number_range_term(c.min, c.max), c.number);
  }
}

// A bound of the grid with its value in whole tenths, rounded down (as a
// min) and up (as a max).
struct GridBound {
  double value;
  // The tenths are written out as integers so that the expectation does not hang on how a value
  // such as 9.95 is held in binary: it is 99 here and 100 as a max.
  std::int64_t floor_tenths;
  std::int64_t ceil_tenths;
};

// The number as the item would write it, from hundredths, in every form
// with up to two decimals that reads as that number.
std::vector<std::string> written_forms(std::int64_t hundredths) {
  // The number must not be negative, or the remainder below would be negative as well; the caller
  // drops such values first.
  const std::string whole = std::to_string(hundredths / 100);
  const std::int64_t cents = hundredths % 100;
  // 300 is written as 3, 3.0 and 3.00, and a range has to treat the three alike.
  if (cents == 0) return {whole, whole + ".0", whole + ".00"};
  const std::string tenth = std::to_string(cents / 10);
  if (cents % 10 == 0) return {whole + "." + tenth, whole + "." + tenth + "0"};
  // The two digits are written separately to keep a zero in the tenths: 205 gives 2.05, not 2.5.
  return {whole + "." + tenth + std::to_string(cents % 10)};
}

// Each range, anchored, accepts exactly the numbers of its bounds widened
// to whole tenths; checked at the numbers next to the bounds and at the
// digit-count boundaries.
TEST(NumberRangeTerm, AcceptsExactlyTheWidenedRange) {
  const std::vector<GridBound> grid = {
      {0, 0, 0},
      {0.05, 0, 1},
      {0.1, 1, 1},
      {0.25, 2, 3},
      {1, 10, 10},
      {2.5, 25, 25},
      {2.55, 25, 26},
      {9.9, 99, 99},
      {9.95, 99, 100},
      {10, 100, 100},
      {12.34, 123, 124},
      {99.99, 999, 1000},
      {100, 1000, 1000},
      {150, 1500, 1500},
      {999.9, 9999, 9999},
      {1000, 10000, 10000},
      {1999.99, 19999, 20000},
      {2000, 20000, 20000},
  };
  // These are in hundredths: 999 is 9.99, 100000 is 1000 and 1234567 is 12345.67. They are tried
  // against each pair of bounds, so that numbers far from the bounds are covered too.
  std::vector<std::int64_t> fixed = {0,    1,    9,     10,    50,     99,     100,    101,    999,    1000,
                                     1001, 9999, 10000, 99999, 100000, 199999, 200000, 200001, 999999, 1234567};
  // The empty entry lets the loops also form a min alone, a max alone and no bound at all: 19
  // entries on each side, 361 pairs.
  std::vector<std::optional<GridBound>> bounds = {std::nullopt};
  for (const GridBound& b : grid) bounds.emplace_back(b);
  int checked = 0;
  for (const auto& lo : bounds) {
    for (const auto& hi : bounds) {
      const auto number = number_range_term(lo ? Bound(lo->value) : kNone, hi ? Bound(hi->value) : kNone);
      // Widened, in hundredths; a min below a tenth is no lower bound.
      std::optional<std::int64_t> low =
          lo && lo->floor_tenths > 0 ? std::optional(lo->floor_tenths * 10) : std::nullopt;
      // A max of 0 stays an upper bound, unlike a min of 0, which excludes nothing.
      std::optional<std::int64_t> high = hi ? std::optional(hi->ceil_tenths * 10) : std::nullopt;
      // When the bounds are swapped, the rounding swaps with them: the smaller is rounded down and
      // the larger up. A min of 2.55 with a max of 0.25 therefore runs from 20 to 260 hundredths,
      // that is 0.2 to 2.6.
      if (lo && hi && lo->value > hi->value) {
        low = hi->floor_tenths > 0 ? std::optional(hi->floor_tenths * 10) : std::nullopt;
        high = lo->ceil_tenths * 10;
      }
      SCOPED_TRACE(::testing::Message() << "min " << (lo ? std::to_string(lo->value) : "none") << ", max "
                                        << (hi ? std::to_string(hi->value) : "none"));
      // Reached without bounds, and also with a min of 0 or 0.05 alone, which rounds down to zero
      // tenths.
      if (!low && !high) {
        EXPECT_EQ(number, std::nullopt);
        continue;
      }
      ASSERT_TRUE(number.has_value());
      EXPECT_TRUE(number->upper == high.has_value());
      const std::regex anchored("^" + number->regex + "$");
      std::vector<std::int64_t> values = fixed;
      for (std::optional<std::int64_t> end : {low, high}) {
        if (!end) continue;
        // Steps of one hundredth, one tenth and one whole to both sides of an end. The hundredth
        // catches an end that is off by the smallest step, the larger ones catch a wrong digit in
        // the tenths or the ones.
        for (std::int64_t step : {-100, -10, -1, 0, 1, 10, 100}) {
          if (*end + step >= 0) values.push_back(*end + step);
        }
      }
      for (std::int64_t v : values) {
        // The ends themselves belong to the range, and a missing end leaves that side open.
        const bool inside = (!low || v >= *low) && (!high || v <= *high);
        for (const std::string& form : written_forms(v)) {
          ASSERT_EQ(std::regex_match(form, anchored), inside) << form << " against " << number->regex;
          ++checked;
        }
      }
    }
  }
  // Guards against a test that passes because the loops skipped nearly everything.
  EXPECT_GT(checked, 10000);
}

TEST(NormaliseStashText, KeepsTheComparedForm) {
  struct Case {
    const char* what;
    std::string text;
    std::string normal;
  };
  // The cases also fix the order of the steps. The text is cut at the first line feed before its
  // ending is looked at, so "Armour (Local)\nmore" loses its ending. Quotes go before the ending
  // is compared, so one inside "(Local)" does not hide it. Lower-casing comes after it, because an
  // ending already written "(local)" must stay.
  const Case cases[] = {
      {"lower case", "Item Level: #", "item level: #"},
      {"the first line only", "+# to maximum Life\nGrants a skill", "+# to maximum life"},
      {"a carriage return before the feed", "Life\r\nMana", "life"},
      {"only the last carriage return before the feed", "Life\r\r\nMana", "life\r"},
      {"a carriage return without a feed stays", "Life\rMana", "life\rmana"},
      {"double quotes", "\"Quoted\" Text", "quoted text"},
      {"a Local ending", "Adds # to # Physical Damage (Local)", "adds # to # physical damage"},
      {"a Local ending on the first line", "Armour (Local)\nmore", "armour"},
      {"a Local ending that quotes broke", "Armour (Lo\"cal)", "armour"},
      {"Local not at the end", "A (Local) ring", "a (local) ring"},
      {"Local without its space", "Armour(Local)", "armour(local)"},
      {"a lower-case local ending stays", "Armour (local)", "armour (local)"},
      {"full lower-casing", "\u0130CE \u00C4X \u1E9E", "i\u0307ce \u00E4x \u00DF"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(normalise_stash_text(c.text), c.normal);
  }
}

// Text is escaped so that the game's regex reads it literally, and double quotes are dropped
// because they mark where a term begins and ends. Each "#" turns into [.\d]+, one or more digits
// or points. Two in a row are not merged, so "##" needs at least two such characters.
TEST(StashPattern, EscapesTheBoxCharactersAndTurnsHashesIntoNumbers) {
  EXPECT_EQ(escape_stash_regex(R"(a\.+*?()[]{}^$|b)"), R"(a\\\.\+\*\?\(\)\[\]\{\}\^\$\|b)");
  EXPECT_EQ(escape_stash_regex("-#/%,: \"x\""), "-#/%,: x");
  EXPECT_EQ(stash_pattern("#% increased #"), R"([.\d]+% increased [.\d]+)");
  EXPECT_EQ(stash_pattern("+(#-#)"), R"(\+\([.\d]+-[.\d]+\))");
  EXPECT_EQ(stash_pattern("##"), R"([.\d]+[.\d]+)");
  EXPECT_EQ(stash_pattern(""), "");
}

// Texts of a small stat list, already in the compared form.
const std::vector<std::string> kSmallKnown = {
    "+# to maximum life",
    "+# to maximum mana",
    "#% increased maximum life",
    "#% increased damage with sword skills",
    "#% increased damage with bow attacks",
    "#% increased damage with bow skills",
    "#abcdx",
};

TEST(StashSearchText, GoldenTexts) {
  struct Case {
    const char* what;
    StashSearch search;
    // The stat texts that a shortened piece must be told apart from, in the form
    // normalise_stash_text gives.
    std::vector<std::string> known;
    std::string text;
  };
  // With no stat list there is nothing to compare a shorter piece with, so a row without bounds
  // keeps its whole text. A row with a usable bound is still cut around its number, as "%
  // increased movement speed" is to "% incr".
  const std::vector<std::string> none;
  // Each term stands in its own quotes and a space between terms asks for both. Any puts the plain
  // rows into one pair of quotes with "|" between them, while "!" rows stay separate and come
  // last. With the small list, "+# to maximum Life" without bounds shrinks to "o maximum l": "
  // maximum l" alone also occurs in "#% increased maximum life", and a piece without the "l" would
  // find the mana text.
  const Case cases[] = {
      {"the item level from 80", search_of({row("Item Level: #", 80)}), none, R"x("m level: ([8-9]\d|\d\d\d)[.\d]*")x"},
      {"the item level from 3 to 12, bounded on the right", search_of({row("Item Level: #", 3, 12)}), none,
       R"x("m level: (([3-9]|1[0-1])(\.\d+)?|12(\.0+)?)($|[^.\d])")x"},
      {"no rows", search_of({}), none, ""},
      {"blank rows only", search_of({row(""), row("  \t "), row("\"\""), row("\nLife")}), none, ""},
      {"a word ignores its bounds", search_of({row("  Fire Resistance ", 5, 10)}), none, "\"fire resistance\""},
      // Nothing typed into the game may press a key of its own.
      {"a tab inside a word", search_of({row("Fire\tResistance")}), none, "\"fireresistance\""},
      {"a carriage return", search_of({row("Mana\r")}), none, "\"mana\""},
      {"an escape and a null",
       search_of({row(std::string("Li\x1b"
                                  "fe\0 Leech",
                                  12))}),
       none, "\"life leech\""},
      {"a control of the second set", search_of({row("Life\xC2\x85")}), none, "\"life\""},
      {"the line and paragraph separators",
       search_of({row("Fire\xE2\x80\xA8"
                      "Resist\xE2\x80\xA9"
                      "ance")}),
       none, "\"fireresistance\""},
      {"only separators", search_of({row("\xE2\x80\xA8\xE2\x80\xA9"), row("Armour")}), none, "\"armour\""},
      {"only control characters", search_of({row(std::string("\x1b\0\x7f", 3)), row("Armour")}), none, "\"armour\""},
      {"a word is escaped", search_of({row("Ward (Max)+")}), none, R"x("ward \(max\)\+")x"},
      {"a number without bounds and no stat list", search_of({row("+#% to Fire Resistance")}), none,
       R"x("\+[.\d]+% to fire resistance")x"},
      {"a bound that does not count", search_of({row("+#% to Fire Resistance", -5, 1e7)}), none,
       R"x("\+[.\d]+% to fire resistance")x"},
      {"a min below a tenth without a max", search_of({row("+#% to Fire Resistance", 0.05)}), none,
       R"x("\+[.\d]+% to fire resistance")x"},
      {"a lone hash without bounds", search_of({row(" # ")}), none, ""},
      {"a lone hash with a small min takes the left bound", search_of({row("#", 5)}), none,
       R"x("(^|[^.\d])([5-9]|\d\d)[.\d]*")x"},
      {"a leading hash with a large min", search_of({row("#% increased Movement Speed", 10)}), none,
       R"x("([1-9]\d|\d\d\d)[.\d]*% incr")x"},
      {"a leading hash with a small min", search_of({row("#% increased Movement Speed", 5)}), none,
       R"x("(^|[^.\d])([5-9]|\d\d)[.\d]*% incr")x"},
      {"a prefix walk that reaches the start", search_of({row("ABC#", kNone, 7)}), none,
       R"x("abc(([0-6])(\.\d+)?|7(\.0+)?)($|[^.\d])")x"},
      {"a suffix part ending in a blank is passed over", search_of({row("#abcd efgh", 1)}), kSmallKnown,
       R"x("(^|[^.\d])([1-9]|\d\d)[.\d]*abcd e")x"},
      {"the stat list shortens the suffix", search_of({row("+# to maximum Life", 50)}), kSmallKnown,
       R"x("\+([5-9]\d|\d\d\d)[.\d]* to maximum l")x"},
      {"the stat list shortens a text without bounds", search_of({row("+# to maximum Life")}), kSmallKnown,
       R"x("o maximum l")x"},
      {"no piece long enough to tell apart", search_of({row("ab#cd")}), kSmallKnown, R"x("ab[.\d]+cd")x"},
      {"no piece that tells apart", search_of({row("#abcd")}), {"xabcdx"}, R"x("[.\d]+abcd")x"},
      {"a prefix of whole two-byte letters", search_of({row("\u00C9\u00C9\u00C9#", 5)}), none,
       "\"\u00E9\u00E9"
       R"x(([5-9]|\d\d)[.\d]*")x"},
      {"a window of whole two-byte letters", search_of({row("#\u00C9\u00C9\u00C9")}), kSmallKnown, "\"\u00E9\u00E9\""},
      {"a min above the max", search_of({row("Item Level: #", 12, 3)}), none,
       R"x("m level: (([3-9]|1[0-1])(\.\d+)?|12(\.0+)?)($|[^.\d])")x"},
      {"rows of one kind with one term give it once", search_of({row("Life"), row("LIFE"), row("\"life\"")}), none,
       "\"life\""},
      {"a plain row and a not row with one term give both", search_of({row("Life"), row("Life", kNone, kNone, true)}),
       none, "\"life\" \"!life\""},
      {"not rows come last", search_of({row("Chaos", kNone, kNone, true), row("Fire"), row("Cold")}), none,
       "\"fire\" \"cold\" \"!chaos\""},
      {"any joins the plain rows only",
       search_of({row("Chaos", kNone, kNone, true), row("Fire"), row("Cold"), row("Ward", kNone, kNone, true)}, true),
       none, "\"fire|cold\" \"!chaos\" \"!ward\""},
      {"any with only not rows", search_of({row("Chaos", kNone, kNone, true)}, true), none, "\"!chaos\""},
      {"any with one plain row", search_of({row("Fire")}, true), none, "\"fire\""},
      {"any drops repeats before joining", search_of({row("Fire"), row("fire"), row("Cold")}, true), none,
       "\"fire|cold\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(stash_search_text(c.search, c.known), c.text);
  }
}

// A row's text as the game writes it and as the pages may send it give the
// same text.
TEST(StashSearchText, SpellingsOfOneRowAgree) {
  struct Case {
    const char* what;
    std::string plain;
    std::string other;
  };
  const Case cases[] = {
      {"a Local ending", "Adds # to # Physical Damage", "Adds # to # Physical Damage (Local)"},
      {"a second line", "+# to maximum Life", "+# to maximum Life\r\nGrants nothing"},
      {"quotes", "+# to maximum Life", "\"+# to maximum \"Life"},
      {"case", "+# to maximum Life", "+# TO MAXIMUM LIFE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The max of 30 is there in both rounds, so the number range is written each time, once with
    // an upper end only and once from 4.
    for (const Bound& min : {kNone, Bound(4.0)}) {
      const std::string plain = stash_search_text(search_of({row(c.plain, min, 30)}), kSmallKnown);
      // Two empty texts would agree as well, so the comparison below means something only if this
      // one is not empty.
      EXPECT_FALSE(plain.empty());
      EXPECT_EQ(stash_search_text(search_of({row(c.other, min, 30)}), kSmallKnown), plain);
    }
  }
}

// The compact form skips the middle of a long ending; it is written only
// when the plain text does not fit the box.
TEST(StashSearchText, CompactOnlyPastTheBox) {
  // The small list holds the same wording for bow attacks and for sword skills, so the ending has
  // to reach the "s" after "bow " to leave out the attacks.
  const StashRow bow = row("#% increased Damage with Bow Skills", 20);
  const std::string full_term = R"x(([2-9]\d|\d\d\d)[.\d]*% increased damage with bow s)x";
  // The compact form keeps the "%" next to the number and the last four characters, with .*
  // between them. "ow s" is enough here: bow attacks has "ow a" and sword skills has "rd s".
  const std::string compact_term = R"x(([2-9]\d|\d\d\d)[.\d]*%.*ow s)x";
  EXPECT_EQ(stash_terms(search_of({bow}), kSmallKnown, false, false), std::vector<std::string>{full_term});
  EXPECT_EQ(stash_terms(search_of({bow}), kSmallKnown, true, false), std::vector<std::string>{compact_term});
  // Short endings stay whole even in the compact form.
  EXPECT_EQ(join_stash_terms(search_of({row("+# to maximum Life", 50)}), kSmallKnown, true),
            R"x("\+([5-9]\d|\d\d\d)[.\d]* to maximum l")x");

  // Filler rows of two-byte letters: the box counts characters, the two
  // forms are weighed in bytes.
  const auto filled = [&](std::size_t letters) {
    std::string filler;
    // Each letter is one character but two bytes, which makes a limit counted in bytes give
    // another answer than one counted in characters.
    for (std::size_t i = 0; i < letters; ++i) filler += "\u00C9";
    return search_of({bow, row(filler)});
  };
  const auto filler_term = [](std::size_t letters) {
    std::string term = "\"";
    for (std::size_t i = 0; i < letters; ++i) term += "\u00E9";
    return term + "\"";
  };
  // 53 characters for the bow's term, a space, and the filler's quotes.
  const std::string fits = stash_search_text(filled(194), kSmallKnown);
  EXPECT_EQ(fits, "\"" + full_term + "\" " + filler_term(194));
  // The 194 letters take one byte more than their character count, so the text is 444 bytes long
  // and must still be taken as fitting.
  EXPECT_EQ(fits.size(), 250u + 194u);
  // One letter more makes 251 characters, and the bow's term changes to its compact form while the
  // filler stays whole.
  EXPECT_EQ(stash_search_text(filled(195), kSmallKnown), "\"" + compact_term + "\" " + filler_term(195));

  // Past the box with nothing to shorten, the plain text is answered.
  std::string long_word(300, 'x');
  // The text is not cut off at the limit: all 300 letters come back inside their quotes.
  EXPECT_EQ(stash_search_text(search_of({row(long_word)}), kSmallKnown), "\"" + long_word + "\"");
}

// Two rows whose plain terms differ can share a compact term; it is then
// written once.
TEST(StashSearchText, CompactTermsAreWrittenOnce) {
  // The two attack texts force both skill rows to keep their ending up to "bow s". Those endings
  // differ in "increased" and "reduced", which is the part the compact form skips.
  const std::vector<std::string> known = {"#% increased damage with bow attacks", "#% reduced damage with bow attacks"};
  const StashSearch search = search_of({row("#% increased Damage with Bow Skills", 20),
                                        row("#% reduced Damage with Bow Skills", 20), row(std::string(240, 'x'))});
  const std::string shared = R"x(([2-9]\d|\d\d\d)[.\d]*%.*ow s)x";
  // Repeats have to be dropped after the terms are shortened, not by comparing the rows: here
  // three rows give two terms, while the plain form below keeps three.
  EXPECT_EQ(stash_terms(search, known, true, false), (std::vector<std::string>{shared, std::string(240, 'x')}));
  EXPECT_EQ(stash_terms(search, known, false, false).size(), 3u);
  // The shared term takes 31 characters with its quotes, then come a space and 242 for the filler.
  // That is 274, still past the box, and the compact text is nevertheless the one expected.
  EXPECT_EQ(stash_search_text(search, known), "\"" + shared + "\" \"" + std::string(240, 'x') + "\"");
}

// The longest run of plain characters a match of the term must hold, so
// that the regular expression runs only over the texts that might match.
std::string required_piece(std::string_view term) {
  std::string best;
  std::string run;
  // Ends the current run and keeps it if it is longer than the best so far; of two equally long
  // runs the earlier stays. The run must be cleared here, or characters from both sides of a gap
  // would be joined into a piece that no match holds.
  const auto flush = [&] {
    if (run.size() > best.size()) best = run;
    run.clear();
  };
  // Text inside a group may belong to one alternative or to an optional part, so a match need not
  // hold it. Only characters at depth 0 are collected.
  int depth = 0;
  bool in_class = false;
  for (std::size_t i = 0; i < term.size(); ++i) {
    const char c = term[i];
    // Classes are handled before the depth is looked at, so a bracket or "|" inside a class is
    // never taken for part of a group. The character after a backslash is skipped, which keeps an
    // escaped "]" from closing the class.
    if (in_class) {
      if (c == '\\') {
        ++i;
      } else if (c == ']') {
        in_class = false;
      }
      continue;
    }
    if (c == '[' || c == '(' || c == ')') {
      flush();
      if (c == '[') in_class = true;
      // Only round brackets change the depth; a "[" leaves it as it is.
      depth += c == '(' ? 1 : c == ')' ? -1 : 0;
      continue;
    }
    if (depth > 0) {
      // Skips the escaped character, so that \( or \) inside a group does not upset the depth.
      if (c == '\\') ++i;
      continue;
    }
    if (c == '*' || c == '+' || c == '?') {  // the atom before is optional or repeated
      // Only the last character is dropped: "cd*" leaves "c". After a class or a group the run is
      // already empty and there is nothing to drop. Dropping it for "+" too merely makes the piece
      // shorter, which never rules out a text that could match.
      if (!run.empty()) run.pop_back();
      flush();
      continue;
    }
    if (c == '.' || c == '^' || c == '$' || c == '|') {
      flush();
      continue;
    }
    if (c == '\\') {
      // The character after the backslash is read without a bounds check, so a term must not end
      // in a lone backslash. \d stands for many characters and ends the run; the other escapes
      // stand for the character itself.
      const char escaped = term[++i];
      if (escaped == 'd') {
        flush();
      } else {
        run.push_back(escaped);
      }
      continue;
    }
    run.push_back(c);
  }
  // A run that reaches the end of the term has met nothing that would end it, as with " to maximum
  // l".
  flush();
  return best;
}

TEST(RequiredPiece, FindsTheLiteralRunOutsideGroups) {
  EXPECT_EQ(required_piece(R"x(\+([5-9]\d|\d\d\d)[.\d]* to maximum l)x"), " to maximum l");
  EXPECT_EQ(required_piece(R"x(m level: (([3-9]|1[0-1])(\.\d+)?|12(\.0+)?)($|[^.\d]))x"), "m level: ");
  // The "%" is a run of one, ended by the ".", and the "*" then finds an empty run. "ow s" is
  // longer and wins.
  EXPECT_EQ(required_piece(R"x(([2-9]\d|\d\d\d)[.\d]*%.*ow s)x"), "ow s");
  EXPECT_EQ(required_piece(R"x(\(ab\)cd*)x"), "(ab)c");
}

// Against the real English stat list: each term finds its own row's text
// with a number of its range, and no known text that does not hold the
// row's text, whatever numbers that text shows.
TEST(StashSearchText, TermsTellStatsApart) {
  BRINDLET_NEEDS_SHARED_DATA();
  const std::vector<std::string> known = known_mod_texts(testing::english_stat_index().entries);
  ASSERT_GT(known.size(), 1000u);
  const auto with_number = [](std::string_view text, std::string_view number) {
    std::string out;
    for (char c : text) {
      if (c == '#') {
        out.append(number);
      } else {
        out.push_back(c);
      }
    }
    return out;
  };
  struct Shape {
    Bound min;
    Bound max;
    // Filled in once per shape, so that the innermost loop does not rebuild every known text for
    // every row.
    std::vector<std::string> shown;  // the known texts with this number in each "#"
    const char* number;
  };
  // The number shown lies inside the shape's range: 15 for a min of 10 and 7 for 3 to 12. A row's
  // own text must then be found, and another stat is kept out by its words, not by its number.
  std::vector<Shape> shapes = {{kNone, kNone, {}, "15"}, {10, kNone, {}, "15"}, {3, 12, {}, "7"}};
  for (Shape& shape : shapes) {
    for (const std::string& text : known) shape.shown.push_back(with_number(text, shape.number));
  }
  // Every 61st stat text is checked, to stay quick.
  int rows = 0;
  for (std::size_t i = 0; i < known.size(); i += 61) {
    const std::string& text = known[i];
    // A text of hashes and blanks alone has no words to search for; without bounds it gives no
    // term, and the check for exactly one term would fail.
    if (text.find_first_not_of(" #") == std::string::npos) continue;
    for (const Shape& shape : shapes) {
      for (const bool compact : {false, true}) {
        const std::vector<std::string> terms =
            stash_terms(search_of({row(text, shape.min, shape.max)}), known, compact, false);
        ASSERT_EQ(terms.size(), 1u) << text;
        SCOPED_TRACE(::testing::Message() << text << " as " << terms[0]);
        const std::regex term(terms[0]);
        EXPECT_TRUE(std::regex_search(with_number(text, shape.number), term));
        const std::string piece = required_piece(terms[0]);
        for (std::size_t k = 0; k < known.size(); ++k) {
          // A known text that contains the whole row text is allowed to match, and the row itself
          // is one of these.
          if (known[k].find(text) != std::string::npos) continue;
          // A text without the required piece cannot match, so the costly regex is skipped. An
          // empty piece is found in every text, and the regex then decides.
          if (shape.shown[k].find(piece) == std::string::npos) continue;
          EXPECT_FALSE(std::regex_search(shape.shown[k], term)) << "also matches " << shape.shown[k];
        }
        ++rows;
      }
      // Without a "#" the bounds are ignored, so the other shapes would only repeat the same
      // terms. The break comes after both the plain and the compact form were checked.
      if (text.find('#') == std::string::npos) break;
    }
  }
  // Each shape and form counts as a row, and the total shows that the skips above left enough to
  // test.
  EXPECT_GT(rows, 200);
}

}  // namespace
}  // namespace brindlet
