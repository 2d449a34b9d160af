/*
 * Tells the pages about the price checks: the shared price state is written as one JSON object,
 * the active id plus an id and state per check, inside `with`, and sent as a "price" event after
 * `with` returns.
 */
#include "trade_views.h"

namespace brindlet {

std::string write_check_states(const price::PriceState& state) {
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
  std::string payload = shared_.price_state.with([](const price::PriceState& s) { return write_check_states(s); });
  (void)emit_text(events_, "price", std::move(payload));
}

void EventTradeViews::emit_market() {}

}  // namespace brindlet
