// The market search's part of the live state.
//
// | lock           | rank  | guards                                              |
// |----------------|-------|-----------------------------------------------------|
// | market_state   | alone | the market search and its results; held only for    |
// |                |       | short looks and updates, never across a request or  |
// |                |       | a sleep                                             |
// | market_history | alone | the saved and recent market searches                |
// |                |       | (market-searches.json); held for a whole look,      |
// |                |       | change and write of the file                        |
#pragma once

#include "base/guarded.h"
#include "base/lock_rank.h"
#include "market/market_state.h"
#include "trade/history.h"

namespace brindlet {

struct MarketPart {
  MarketPart() = default;
  MarketPart(const MarketPart&) = delete;
  MarketPart& operator=(const MarketPart&) = delete;

  Guarded<price::MarketState> market_state{{}, LockRank::alone, "market_state"};
  // Loaded by setup.
  Guarded<price::MarketHistory> market_history{{}, LockRank::alone, "market_history"};
};

}  // namespace brindlet
