// The price check's part of the live state: the trade site, the request
// channel of the "price" worker, the price-check list and its history.
//
// | lock             | rank  | guards                                             |
// |------------------|-------|----------------------------------------------------|
// | price_check_lock | 40    | the copy phase of a price check (taken with        |
// |                  |       | try_lock: a second press while one copies is       |
// |                  |       | dropped)                                           |
// | price_window     | alone | the price-check list and the price window's state  |
// |                  |       | (placement, game window, shown, generations); held |
// |                  |       | only for short looks and writes, never across a    |
// |                  |       | request, a sleep or an event                       |
// | price_history    | 14    | the saved and recent price checks (searches.json); |
// |                  |       | held for a whole look, change and write of the file|
// |                  |       | with no other lock but build_switch_lock           |
// | price_view_order | none  | nothing: the order of the price views posted; held |
// |                  |       | from building a view to posting it, before any     |
// |                  |       | other lock                                         |
// | league_list      | alone | the trade site's leagues                           |
// | trade_data       | alone | the reference to the static trade data (the data   |
// |                  |       | itself is read-only): held only to copy it         |
// | names_loading    | 80    | no data: held by a price check around its blocking |
// |                  |       | names load, so two such loads never run together   |
// | names_cache      | 90    | the names data in memory; held by a look-up for its|
// |                  |       | whole run, the read of a cache file included, never|
// |                  |       | across a download                                  |
// | mod_pool         | 100   | the mod pool's load flags and reference; held only |
// |                  |       | to read or change them, never across file or      |
// |                  |       | network work or an event; nothing is taken under it|
// | price_requests   | 110   | the worker's job channel and the time the missing  |
// |                  |       | static data was last asked for; held only to send, |
// |                  |       | with only the channel's own lock taken under it    |
//
// Order: build_switch_lock -> price_history, nothing taken under it;
// price_check_lock -> the stash typing lock -> the overlay state lock;
// names_loading -> names_cache. mod_pool is last but for price_requests: a
// reader may take it under a lock of its own, and a job may be sent under
// any lock that is not taken alone.
// The "price" worker takes price_window, the market state, league_list,
// trade_data and the settings lock one at a time, never two together.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/channel.h"
#include "base/guarded.h"
#include "base/lock_rank.h"
#include "item/language.h"
#include "item/mods.h"
#include "trade/builds_seam.h"
#include "trade/price_past.h"
#include "trade/price_requests.h"
#include "trade/trade_state.h"
#include "trade/urls.h"

namespace brindlet {

// The mod pool and its loads.
struct ModPoolState {
  bool loading = false;  // a load thread runs
  // The published pool: once there, only ever replaced. A reader copies the
  // reference and reads the pool with no lock held.
  std::shared_ptr<const ModPool> pool;
  // An unforced load asked for earlier than this does nothing.
  std::optional<std::chrono::steady_clock::time_point> next_load;
};

// Below the builds store: a build switch puts its saved checks in place
// under build_switch_lock alone.
inline constexpr LockRank kPriceHistoryRank{14};
inline constexpr LockRank kPriceCheckRank{40};
inline constexpr LockRank kNamesLoadingRank{80};
inline constexpr LockRank kNamesCacheRank{90};
inline constexpr LockRank kModPoolRank{100};

struct TradePart {
  TradePart() = default;
  TradePart(const TradePart&) = delete;
  TradePart& operator=(const TradePart&) = delete;

  RankedMutex price_check_lock{kPriceCheckRank, "price_check_lock"};
  // The trade site's address (scheme and host, no slash at the end); set
  // before the "price" worker starts, then only read.
  std::string trade_site{kTradeSiteBase};
  // The sending end of the "price" worker's job channel; connected by setup.
  PriceRequests price_requests;
  Guarded<PriceWindow> price_window{{}, LockRank::alone, "price_window"};
  // Held by `show_price` from building a view to posting it, so views reach
  // the page in the order they were built. It guards no data and is taken
  // before any lock of the state; posting never waits for the page.
  std::mutex price_view_order;
  // Loaded by setup.
  Guarded<PriceHistory> price_history{{}, kPriceHistoryRank, "price_history"};
  Guarded<std::vector<std::string>> league_list{{}, LockRank::alone, "league_list"};
  Guarded<std::shared_ptr<const TradeData>> trade_data{nullptr, LockRank::alone, "trade_data"};
  RankedMutex names_loading{kNamesLoadingRank, "names_loading"};
  // The names data of one language at most: the last one read or built.
  Guarded<std::shared_ptr<const Names>> names_cache{nullptr, kNamesCacheRank, "names_cache"};
  Guarded<ModPoolState> mod_pool{{}, kModPoolRank, "mod_pool"};
  // The builds store as the price check reaches it; set by setup before any
  // thread starts, then only read. Without a store no build is ever active.
  std::shared_ptr<BuildsSeam> builds = std::make_shared<NoBuilds>();
  // Starts a load of the mod pool even when the last one failed a moment ago
  // (the player's "Try again"); set by setup before the commands can reach
  // the state, then only read. Empty: nothing starts.
  std::function<void()> load_mod_pool_again;
};

}  // namespace brindlet
