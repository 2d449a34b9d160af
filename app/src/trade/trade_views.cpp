#include "trade/trade_views.h"

#include "trade/price_view.h"

namespace brindlet {

std::string write_check_states(const price::PriceWindow& state) {
  JsonWriter w;
  w.begin_object();
  w.key("active");
  w.unsigned_integer(state.active);
  w.key("checks");
  w.begin_array();
  for (const auto& check : state.checks) {
    w.begin_object();
    w.key("id");
    w.unsigned_integer(check.id);
    price::write_check_state(w, check.state);
    w.end_object();
  }
  w.end_array();
  w.end_object();
  return w.take();
}

void EventTradeViews::show_price() {
  std::string payload = trade_.price_window.with([](const price::PriceWindow& s) { return write_check_states(s); });
  (void)emit_text(events_, "price", std::move(payload));
}

std::string write_market_view(const price::MarketState& m) {
  JsonWriter w;
  w.begin_object();
  if (m.state) price::write_check_state(w, *m.state);
  w.key("adding");
  w.boolean(m.adding);
  w.key("search");
  price::write_market_search(w, m.search);
  w.key("league");
  w.string(m.league);
  w.key("total");
  w.unsigned_integer(m.total);
  w.key("left");
  w.unsigned_integer(m.left);
  w.key("offers");
  w.begin_array();
  for (const auto& offer : m.offers) price::write_market_listing(w, offer);
  w.end_array();
  w.key("list");
  w.unsigned_integer(m.list);
  price::write_currencies(w, m.currencies);
  w.end_object();
  return w.take();
}

void EventTradeViews::emit_market() {
  std::string payload = market_.market_state.with([](const price::MarketState& m) { return write_market_view(m); });
  (void)emit_text(events_, "market", std::move(payload));
}

}  // namespace brindlet
