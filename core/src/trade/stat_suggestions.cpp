/*
 * Turns typed words into a short, ranked list of stats. The hits are sorted before the list is
 * cut, so the best ranked ones stay. Pointers into the index are passed along instead of copies,
 * so the index must outlive the answer.
 */
#include "trade/stat_suggestions.h"

#include <algorithm>
#include <string>

#include "base/unicode_text.h"

namespace brindlet {

namespace {

// Up to this many entries an insertion sort beats the general one.
constexpr std::size_t kInsertionSortMost = 20;

// Kind decides first: an explicit stat of 40 bytes goes before an implicit one of 10, as 1 < 2.
// Two equals give false both ways, which both sorts rely on.
bool goes_before(const StatEntry* a, const StatEntry* b) {
  const int ra = stat_kind_rank(a->kind);
  const int rb = stat_kind_rank(b->kind);
  if (ra != rb) return ra < rb;
  return a->text.size() < b->text.size();
}

}  // namespace

int stat_kind_rank(ModKind kind) {
  switch (kind) {
    case ModKind::pseudo:
      return 0;
    case ModKind::explicit_:
      return 1;
    case ModKind::implicit:
      return 2;
    case ModKind::rune:
      return 3;
    case ModKind::enchant:
      return 4;
    case ModKind::skill:
      return 5;
    case ModKind::fractured:
      return 6;
    case ModKind::crafted:
      return 7;
    case ModKind::desecrated:
      return 8;
    case ModKind::sanctum:
      return 9;
  }
  // A value outside the listed kinds sorts last.
  return 10;
}

void sort_stat_suggestions(std::vector<const StatEntry*>& entries) {
  if (entries.size() > kInsertionSortMost) {
    std::stable_sort(entries.begin(), entries.end(), goes_before);
    return;
  }
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const StatEntry* moving = entries[i];
    std::size_t at = i;
    // Stops at an equal entry, so equals keep their order here as they do under stable_sort.
    while (at > 0 && goes_before(moving, entries[at - 1])) {
      entries[at] = entries[at - 1];
      --at;
    }
    entries[at] = moving;
  }
}

std::vector<const StatEntry*> find_stat_suggestions(const StatIndex& index, std::string_view typed) {
  const std::string lowered = lower_text(typed);
  const std::vector<std::string_view> words = split_white(lowered);
  std::vector<const StatEntry*> hits;
  // Needed because all_of is true for no words, which would make every entry a hit.
  if (words.empty()) return hits;
  std::string text;
  for (const StatEntry& entry : index.entries) {
    text = lower_text(entry.text);
    const bool all = std::all_of(words.begin(), words.end(),
                                 [&](std::string_view word) { return text.find(word) != std::string::npos; });
    if (all) hits.push_back(&entry);
  }
  sort_stat_suggestions(hits);
  if (hits.size() > kMostStatSuggestions) hits.resize(kMostStatSuggestions);
  return hits;
}

}  // namespace brindlet
