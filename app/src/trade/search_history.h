// The saved and recent searches stores in the running program: loading them
// at start and recording the searches the "price" worker finishes.
//
// The stores live in the trade and market parts under their own locks. Every change and the
// write of its file happen under the store's lock; the events go out after
// the lock is let go.
#pragma once

#include <filesystem>

#include "market/market_past.h"
#include "shell/events.h"
#include "shell/shared.h"
#include "trade/price_past.h"

namespace brindlet {

// The stores' files beside config.json.
std::filesystem::path price_history_path(const std::filesystem::path& settings_path);
std::filesystem::path market_history_path(const std::filesystem::path& settings_path);

// Loads market-searches.json, then searches.json, into the state (setup,
// before the state is shared).
void load_search_stores(Shared& shared, const StoreLoading& loading = {});

// Records a finished price check: the caller has found the check still
// current and copied its item. Writes searches.json and sends "past" to the
// price window; the caller then shows the price view again.
void save_price_history(EventSender& events, TradePart& trade, const Item& item, const Search& search,
                        const Answer& answer);

// Records a finished market search, writes market-searches.json and sends
// "market-past" to the main window.
void save_market_history(EventSender& events, MarketPart& market, const MarketSearch& search, const Answer& answer);

}  // namespace brindlet
