// The trade worker's reports to the pages as events: "price" to the price
// window and "market" to the main window, each written from the shared
// state after the worker changed it.
#pragma once

#include <memory>
#include <string>

#include "shell/events.h"
#include "market/market_part.h"
#include "trade/trade_part.h"
#include "trade/trade_worker.h"

namespace brindlet {

// The checks' search states: {"active": id, "checks": [{"id": id, "state": ...}]},
// each state with its own data.
std::string write_check_states(const price::PriceWindow& state);

// The market view: the search's state, what it searched and the offers
// fetched so far, with the currencies of their prices.
std::string write_market_view(const price::MarketState& state);

class EventTradeViews : public TradeViews {
 public:
  EventTradeViews(TradePart& trade, MarketPart& market, EventSender& events)
      : trade_(trade), market_(market), events_(events) {}
  void show_price() override;
  void emit_market() override;

 private:
  TradePart& trade_;
  MarketPart& market_;
  EventSender& events_;
};

}  // namespace brindlet
