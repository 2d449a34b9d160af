// The stats a player finds by typing a few words into the price card's
// finder: every entry of the trade stat list whose text holds each word, in
// the order of their kinds and then shortest text first.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "item/item.h"
#include "item/stats.h"

namespace brindlet {

// The most stats one search answers.
inline constexpr std::size_t kMostStatSuggestions = 30;

// The place of a kind in the suggestions, lower first: pseudo, explicit,
// implicit, rune, enchant, skill, fractured, crafted, desecrated, sanctum.
int stat_kind_rank(ModKind kind);

// Orders the entries by kind rank, then by the byte length of their text,
// keeping the order of equals. Short lists are sorted by insertion.
void sort_stat_suggestions(std::vector<const StatEntry*>& entries);

// The entries whose text, lower-cased, holds every white-space separated
// word of the lower-cased `typed`, sorted, at most kMostStatSuggestions;
// none for a text without words. The entries point into `index`.
std::vector<const StatEntry*> find_stat_suggestions(const StatIndex& index, std::string_view typed);

}  // namespace brindlet
