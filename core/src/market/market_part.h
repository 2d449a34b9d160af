// The market search's part of the live state.
//
// | lock           | rank  | guards                                              |
// |----------------|-------|-----------------------------------------------------|
// | market_state   | alone | the market search and its results; held only for    |
// |                |       | short looks and updates, never across a request or  |
// |                |       | a sleep                                             |
// | market_history | 16    | the saved and recent market searches                |
// |                |       | (market-searches.json); held for a whole look,      |
// |                |       | change and write of the file, with no other lock    |
// |                |       | but build_switch_lock                               |
// | market_view_   | none  | nothing: the order of the market views posted;      |
// | order          |       | held from writing a view to posting it, before any  |
// |                |       | other lock                                          |
#pragma once

#include <mutex>

#include "base/guarded.h"
#include "base/lock_rank.h"
#include "market/market_past.h"
#include "market/market_state.h"

namespace brindlet {

// Below the builds store: a build switch puts its saved market searches in
// place under build_switch_lock alone.
inline constexpr LockRank kMarketHistoryRank{16};

struct MarketPart {
  MarketPart() = default;
  MarketPart(const MarketPart&) = delete;
  MarketPart& operator=(const MarketPart&) = delete;

  Guarded<MarketState> market_state{{}, LockRank::alone, "market_state"};
  // Held by `emit_market` from writing a view to posting it, so views reach
  // the page in the order they were written: the worker and the commands
  // write views at the same time. It guards no data and is taken before any
  // lock of the state; posting never waits for the page.
  std::mutex market_view_order;
  // Loaded by setup.
  Guarded<MarketHistory> market_history{{}, kMarketHistoryRank, "market_history"};
};

}  // namespace brindlet
