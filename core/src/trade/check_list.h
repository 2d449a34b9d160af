// The price-check list: making or reusing a check for a parsed item.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "item/item.h"
#include "trade/trade_state.h"

namespace brindlet {

// The checks the list keeps beside the one being added; with it, at most 13.
inline constexpr std::size_t kMostOtherChecks = 12;

// Makes the item's check the active one, under the caller's hold of the
// price window's lock. First drops every unpinned check that never got a
// search (no search, no currency, neither searching nor limited). A check of
// an equal item is searched again in its place; otherwise, after the oldest
// unpinned check (or the oldest of all when every one is pinned) made room,
// a new check goes first, with state no_item when there is no item. Answers
// the price job to send, none when there is nothing to search.
std::optional<TradeJob> add_check(PriceWindow& window, const std::optional<Item>& item);

// Puts the check back to searching under a new serial, so that answers of
// its earlier search are dropped; `search` replaces its search when given.
// Answers the price job to send. The caller holds the window's lock.
TradeJob search_again(PriceWindow& window, Check& check, std::optional<Search> search = std::nullopt);

// The modifier lines of a waystone the player may avoid: every line of
// every modifier but the implicit ones, without its " — Unscalable Value"
// ends, once per text and key.
std::vector<WaystoneMod> waystone_rows(const Item& item);

}  // namespace brindlet
