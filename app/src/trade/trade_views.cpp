/*
 * Writes the price and market views as JSON from the shared state and sends them as events. The
 * worker reaches this through EventTradeViews, whose methods forward to the free functions of the
 * same names. Each kind of view has its own order lock, separate from the locks on the data.
 */
#include "trade/trade_views.h"

#include "trade/price_view.h"

namespace brindlet {

std::string price_view_text(TradeReach reach) {
  PriceConfig settings = reach.settings.with([](const AppConfig& c) { return c.price; });
  std::string league = current_league(reach);
  std::shared_ptr<const FitBuild> build = reach.trade.builds->active_build();
  // A copy of the window's record, so that the history's lock is never
  // taken inside the window's.
  PriceWindow window = reach.trade.price_window.copy();
  std::vector<PriceEntry> saved = reach.trade.price_history.with([](const PriceHistory& h) { return h.saved; });
  // The shared pointers keep the build and the pool alive while mark_build_fits reads them without
  // a lock.
  std::shared_ptr<const ModPool> pool = reach.trade.mod_pool.with([](const ModPoolState& s) { return s.pool; });
  PriceView view = build_price_view(window, saved, settings, std::move(league));
  mark_build_fits(view, build.get(), pool.get());
  return write_price_view(view);
}

void show_price(TradeReach reach, EventSender& events) {
  // Held over both building and posting; held for the post alone, it would let a view built
  // earlier go out last.
  std::lock_guard order(reach.trade.price_view_order);
  (void)emit_text(events, "price", price_view_text(reach));
}

void EventTradeViews::show_price() { brindlet::show_price(reach_, events_); }

std::string write_market_view(const MarketState& m) {
  JsonWriter w;
  w.begin_object();
  // Without a state the check state is left out, while the other keys are still written.
  if (m.state) write_check_state(w, *m.state);
  w.key("adding");
  w.boolean(m.adding);
  w.key("search");
  write_market_search(w, m.search);
  w.key("league");
  w.string(m.league);
  w.key("total");
  w.unsigned_integer(m.total);
  w.key("left");
  w.unsigned_integer(m.left);
  w.key("offers");
  w.begin_array();
  for (const auto& offer : m.offers) write_market_listing(w, offer);
  w.end_array();
  w.key("list");
  w.unsigned_integer(m.list);
  write_currencies(w, m.currencies);
  w.end_object();
  return w.take();
}

void emit_market(TradeReach reach, EventSender& events) {
  std::lock_guard order(reach.market.market_view_order);
  std::string payload = reach.market.market_state.with([](const MarketState& m) { return write_market_view(m); });
  (void)emit_text(events, "market", std::move(payload));
}

void EventTradeViews::emit_market() { brindlet::emit_market(reach_, events_); }

}  // namespace brindlet
