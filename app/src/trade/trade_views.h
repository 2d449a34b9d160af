// The trade worker's reports to the pages as events: "price" to the price
// window and "market" to the main window, each written from the shared
// state after the worker changed it.
#pragma once

#include <memory>
#include <string>

#include "market/market_part.h"
#include "shell/events.h"
#include "trade/trade_part.h"
#include "trade/trade_worker.h"

namespace brindlet {

// The market view: the search's state, what it searched and the offers
// fetched so far, with the currencies of their prices.
std::string write_market_view(const MarketState& state);

// Sends the market view as "market" to the main window. As with the price
// view, views are written and posted one at a time, the post does not wait
// for the page, and no data lock is held while it is made.
void emit_market(TradeReach reach, EventSender& events);

// The whole price view of the live state: the settings, league, active
// build, checks, saved price checks and mod pool, each read under its own
// lock in turn; the checks' fits to the build are worked out with no lock.
std::string price_view_text(TradeReach reach);

// Sends the price view as "price" to the price window. Views are built and
// posted one at a time, so an older view never reaches the page after a
// newer one; the post does not wait for the page, and no data lock is held
// while it is made.
void show_price(TradeReach reach, EventSender& events);

class EventTradeViews : public TradeViews {
 public:
  EventTradeViews(TradeReach reach, EventSender& events) : reach_(reach), events_(events) {}
  void show_price() override;
  void emit_market() override;

 private:
  TradeReach reach_;
  EventSender& events_;
};

}  // namespace brindlet
