// The two saved-search kinds as they travel: their bodies, made from a
// store's saved list, and what a list pulled from the account does to a
// store, joined with this PC's or in place of it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "market/market_past.h"
#include "trade/price_past.h"

namespace brindlet::account {

// The most saved searches of one kind a pulled list may leave in a store.
inline constexpr std::size_t kMostSyncedSaved = 100;

// {"form":1,"what":LIST}, compact; the same list always gives the same text.
std::string write_checks_body(const std::vector<KeptCheck>& list);
std::string write_market_body(const std::vector<KeptMarket>& list);

// The list of a body another PC sent. A body that does not read gives the
// can't-be-read sentence; one of a greater form, the newer-program one.
Result<std::vector<KeptCheck>> read_checks_body(std::string_view body);
Result<std::vector<KeptMarket>> read_market_body(std::string_view body);

// This PC's body of the kind from a store's saved list.
inline std::string checks_body(const PriceHistory& store) { return write_checks_body(kept_of(store.saved)); }
inline std::string market_body(const MarketHistory& store) { return write_market_body(kept_of(store.saved)); }

// Joins a pulled list to the store's saved list: the pulled searches that
// the store does not save yet, each once, are added at the end in their
// order. A check's listing status and a market search's sort do not count.
// When that would leave more than 100 saved, nothing is added and false is
// returned.
bool merge_pulled_checks(PriceHistory& store, std::vector<KeptCheck> pulled);
bool merge_pulled_market(MarketHistory& store, std::vector<KeptMarket> pulled);

// The account's list in place of the store's saved list: its first 100
// searches, each once, keeping the answers of the saved entry of the same
// search. Saved entries the account no longer has go to the front of the
// recent list, the first saved first, unless a recent entry holds the same
// search; the recent list keeps at most 30.
void replace_with_pulled_checks(PriceHistory& store, std::vector<KeptCheck> pulled);
void replace_with_pulled_market(MarketHistory& store, std::vector<KeptMarket> pulled);

inline constexpr std::string_view kTooManySavedText =
    "Your PCs have more than 100 saved searches together. Remove some that only this PC has to keep them the same.";

}  // namespace brindlet::account
