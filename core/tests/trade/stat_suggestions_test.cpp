// The stats found by typed words for the price card's finder, and their
// order, over small hand-made stat lists and the trade site's real English
// stats.
#include "trade/stat_suggestions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/unicode_text.h"
#include "support/english_stats.h"
#include "support/test_data.h"

namespace brindlet {
namespace {

// Fills StatEntry by position and leaves its second member empty, so a change in the order of that
// struct's members has to be followed here.
StatEntry entry(std::string id, ModKind kind, std::string text) {
  return StatEntry{std::move(id), {}, std::move(text), kind};
}

// Reduces the answer to its ids, so that a failed comparison prints a readable list of names and
// not a list of addresses.
std::vector<std::string> ids_of(const std::vector<const StatEntry*>& entries) {
  std::vector<std::string> out;
  for (const auto* e : entries) out.push_back(e->id);
  return out;
}

// The result points into `list`: the vector passed in has to outlive it and must not grow
// meanwhile. A temporary would compile here and leave the pointers dangling.
std::vector<const StatEntry*> pointers(const std::vector<StatEntry>& list) {
  std::vector<const StatEntry*> out;
  for (const auto& e : list) out.push_back(&e);
  return out;
}

// The order has three steps: the rank of the kind, then the size of the text in bytes, then the
// place in the incoming list. Each case settles one of these steps by ids alone.
TEST(StatSuggestions, OrderByKindThenTextBytes) {
  struct Case {
    const char* what;
    std::vector<StatEntry> list;
    std::vector<std::string> order;
  };
  // The equal-length case lists "b" before "a", with texts that would swap if compared by letters,
  // so a tie broken by text or by id would show. In the bytes case the accented text has 10
  // characters but 11 bytes. Counted in characters it would tie with "ten bytes!" and stay ahead
  // of it, giving 11, 10, 12 and not 10, 11, 12.
  const Case cases[] = {
      {"pseudo before explicit, whatever the lengths",
       {entry("e", ModKind::explicit_, "Short"), entry("p", ModKind::pseudo, "A much longer pseudo text")},
       {"p", "e"}},
      {"the shorter explicit first",
       {entry("twelve", ModKind::explicit_, "twelve bytes"), entry("ten", ModKind::explicit_, "ten bytes!")},
       {"ten", "twelve"}},
      {"equal lengths keep the list's order",
       {entry("b", ModKind::implicit, "same width"), entry("a", ModKind::implicit, "also width")},
       {"b", "a"}},
      // "é" is two bytes: 11 in all, between 10 and 12.
      {"bytes, not characters",
       {entry("12", ModKind::explicit_, "twelve bytes"), entry("11", ModKind::explicit_, "\xc3\xa9lan bytes"),
        entry("10", ModKind::explicit_, "ten bytes!")},
       {"10", "11", "12"}},
      {"the kinds' order",
       {entry("sanctum", ModKind::sanctum, "s"), entry("desecrated", ModKind::desecrated, "d"),
        entry("crafted", ModKind::crafted, "c"), entry("fractured", ModKind::fractured, "f"),
        entry("skill", ModKind::skill, "k"), entry("enchant", ModKind::enchant, "n"), entry("rune", ModKind::rune, "r"),
        entry("implicit", ModKind::implicit, "i"), entry("explicit", ModKind::explicit_, "e"),
        entry("pseudo", ModKind::pseudo, "p")},
       {"pseudo", "explicit", "implicit", "rune", "enchant", "skill", "fractured", "crafted", "desecrated", "sanctum"}},
      {"one entry", {entry("one", ModKind::sanctum, "x")}, {"one"}},
      {"none", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto list = pointers(c.list);
    // Sorts the pointers in place; the entries in `c.list` stay where they are, which keeps the
    // pointers valid for the comparison.
    sort_stat_suggestions(list);
    EXPECT_EQ(ids_of(list), c.order);
  }
}

// Short lists are sorted by insertion, long ones by the general sort; both
// keep equals in their order.
TEST(StatSuggestions, ShortAndLongListsSortAlike) {
  const ModKind kinds[] = {ModKind::explicit_, ModKind::pseudo, ModKind::implicit, ModKind::sanctum};
  // Size 2 is the smallest that can be out of order, and 19, 20 and 21 are neighbours, so a change
  // of sorting method at about that length is crossed one step at a time.
  for (std::size_t size : {2u, 7u, 19u, 20u, 21u, 45u}) {
    SCOPED_TRACE(size);
    std::vector<StatEntry> list;
    for (std::size_t i = 0; i < size; ++i) {
      // The id is the place in the list. The kind repeats after 4 entries and the length after 3,
      // so a pair of both comes back after 12: entries 0 and 12 are both explicit with one "x".
      // Sizes 2 and 7 therefore hold no equals, while those from 19 up do. Entry 1 gets kind 7 % 4
      // = 3, sanctum, and length 1 + 5 % 3 = 3.
      list.push_back(entry(std::to_string(i), kinds[(i * 7) % 4], std::string(1 + (i * 5) % 3, 'x')));
    }
    auto sorted = pointers(list);
    sort_stat_suggestions(sorted);
    // Comparing neighbours is enough: if no pair is out of order, the whole list is in order, and
    // entries with equal keys stand side by side.
    for (std::size_t i = 1; i < sorted.size(); ++i) {
      const StatEntry& a = *sorted[i - 1];
      const StatEntry& b = *sorted[i];
      const auto key = [](const StatEntry& e) { return std::make_pair(stat_kind_rank(e.kind), e.text.size()); };
      ASSERT_LE(key(a), key(b)) << a.id << " before " << b.id;
      if (key(a) == key(b)) {
        // Equal entries must still have rising places. The ids are compared as numbers because as
        // text "12" would come before "2".
        EXPECT_LT(std::stoul(a.id), std::stoul(b.id)) << "equals changed places";
      }
    }
  }
}

// A text is found when it holds each typed word somewhere, in any order and any case. The results
// come back already sorted, so the expected lists also show pseudo before explicit and shorter
// before longer.
TEST(StatSuggestions, FindsEveryTypedWordInAnyCase) {
  StatIndex index;
  index.entries = {
      entry("life", ModKind::explicit_, "# to maximum Life"),
      entry("mana", ModKind::explicit_, "# to maximum Mana"),
      entry("regen", ModKind::explicit_, "#% increased Life Regeneration rate"),
      entry("german", ModKind::explicit_, "#% erh\xc3\xb6hte \xc3\x84nergie"),
      entry("pseudo", ModKind::pseudo, "+# total maximum Life"),
  };
  struct Case {
    const char* what;
    const char* typed;
    std::vector<std::string> found;
  };
  // "ax if" matches inside "maximum" and "Life"; the Mana text has "ax" but no "if", and the
  // Regeneration text "if" but no "ax". Text without a word in it finds nothing and not
  // everything, also when its white space lies beyond ASCII.
  const Case cases[] = {
      {"two words in another case", "max LIFE", {"pseudo", "life"}},
      {"the words in another order", "Life   max", {"pseudo", "life"}},
      {"a word twice", "life life", {"pseudo", "life", "regen"}},
      {"words inside words", "ax if", {"pseudo", "life"}},
      {"a word no text holds", "life armour", {}},
      {"capitals beyond ASCII", "\xc3\x84NERGIE ERH\xc3\x96HTE", {"german"}},
      {"white space only", " \t\xe3\x80\x80 ", {}},
      {"nothing", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ids_of(find_stat_suggestions(index, c.typed)), c.found);
  }
}

TEST(StatSuggestions, AnswersTheFirstThirtyOfTheOrder) {
  StatIndex index;
  // 40 hits, longest first in the list, and one miss.
  for (int i = 0; i < 40; ++i) {
    // The texts run from 65 bytes for entry 0 down to 26 for entry 39, so the sorted order is the
    // reverse of the list's order.
    index.entries.push_back(entry(std::to_string(i), ModKind::explicit_, "life " + std::string(60 - i, 'x')));
  }
  // As a pseudo entry this one would head the answer if it were wrongly counted as a hit.
  index.entries.push_back(entry("miss", ModKind::pseudo, "mana"));
  const auto found = find_stat_suggestions(index, "LIFE");
  std::vector<std::string> expected;
  // The limit has to be applied after sorting: the thirty shortest are 39 down to 10, whereas
  // stopping at the first thirty hits in the list would answer with entries 0 to 29.
  for (int i = 39; i >= 10; --i) expected.push_back(std::to_string(i));
  EXPECT_EQ(ids_of(found), expected);
}

TEST(StatSuggestions, OverTheEnglishStats) {
  BRINDLET_NEEDS_SHARED_DATA();
  const StatIndex& index = testing::english_stat_index();
  const auto found = find_stat_suggestions(index, "max LIFE");
  // Stops here on an empty answer, since the loop below would then pass without checking a thing.
  ASSERT_FALSE(found.empty());
  EXPECT_TRUE(std::any_of(found.begin(), found.end(), [](const StatEntry* e) {
    return e->kind == ModKind::explicit_ && e->text == "# to maximum Life";
  }));
  for (const StatEntry* e : found) {
    EXPECT_NE(lower_text(e->text).find("max"), std::string::npos) << e->text;
    EXPECT_NE(lower_text(e->text).find("life"), std::string::npos) << e->text;
  }
  // Swapping the words must change neither the hits nor their order.
  EXPECT_EQ(ids_of(find_stat_suggestions(index, "LIFE max")), ids_of(found));

  // "life" has far more than 30 hits: pseudo ones first, shorter texts first.
  const auto life = find_stat_suggestions(index, "life");
  ASSERT_EQ(life.size(), kMostStatSuggestions);
  EXPECT_EQ(life.front()->kind, ModKind::pseudo);
  std::size_t all = 0;
  // Starts at the largest size there is, so the first explicit hit replaces it.
  std::size_t shortest_explicit = std::string::npos;
  for (const auto& e : index.entries) {
    // Counts the hits by a plain search over the whole index, apart from the function under test,
    // to have something to hold its answer against.
    if (lower_text(e.text).find("life") == std::string::npos) continue;
    ++all;
    if (e.kind == ModKind::explicit_) shortest_explicit = std::min(shortest_explicit, e.text.size());
  }
  // Shows that the limit really cut the answer short; with fewer hits the size check above would
  // prove nothing about it.
  EXPECT_GT(all, kMostStatSuggestions);
  for (std::size_t i = 1; i < life.size(); ++i) {
    const auto rank = [](const StatEntry* e) { return std::make_pair(stat_kind_rank(e->kind), e->text.size()); };
    EXPECT_LE(rank(life[i - 1]), rank(life[i]));
  }
  const auto first_explicit =
      std::find_if(life.begin(), life.end(), [](const StatEntry* e) { return e->kind == ModKind::explicit_; });
  // Pseudo hits may fill the whole answer, and then there is no explicit one to check. If one got
  // in, it must be the shortest explicit hit of the whole index, not just of the entries answered.
  if (first_explicit != life.end()) {
    EXPECT_EQ((*first_explicit)->text.size(), shortest_explicit);
  }
}

}  // namespace
}  // namespace brindlet
