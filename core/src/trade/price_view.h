// The price view: the one JSON object the price window's page draws from,
// the payload of the "price" event and the answer of `price_view`.
//
// Written compact, never read back: every key present, in a fixed order,
// null for an absent value; reals by the one JSON number writer (null when
// not finite); every text from the trade site or the item as JSON string
// data.
#pragma once

#include <string>
#include <vector>

#include "base/json.h"
#include "settings/settings.h"
#include "trade/build_fit.h"
#include "trade/price_past.h"
#include "trade/trade_state.h"

namespace brindlet {

// A check as the view shows it.
struct ViewCheck {
  Check check;
  bool saved = false;               // a saved price check has the same item and search
  std::optional<BuildFit> build{};  // how its item fits the active build
};

struct PriceView {
  PriceShown shown = PriceShown::hidden;
  bool from_left = false;
  double max_height = 0;  // the window's height in page pixels; 0 before the first placement
  std::string shortcut;
  std::string league;
  bool sellers = false;
  std::vector<std::string> avoid;
  bool can_pin = true;
  std::uint64_t active = 0;
  std::vector<ViewCheck> checks;  // newest first
};

// The view of the window's state. A check is saved when it has an item and
// a search and a saved entry has an equal item and the same search apart
// from the listing status.
PriceView build_price_view(const PriceWindow& window, const std::vector<PriceEntry>& saved, const PriceConfig& settings,
                           std::string league);

// Sets every check's build fit, in order: none without an active build, for
// a check without an item, and where `build_fit` gives none.
void mark_build_fits(PriceView& view, const FitBuild* build, const ModPool* pool);

// The view's JSON text.
std::string write_price_view(const PriceView& view);

// The state's keys into its owner's object: "state", then the state's own
// data ("until" of limited; "total", "estimate", "listings", "totals" and
// "currencies" of found; "count", "prices" and "currencies" of stack;
// "message" of refused).
void write_check_state(JsonWriter& w, const CheckState& state);

// The key "currencies" and its object, one member per currency id.
void write_currencies(JsonWriter& w, const CurrencyMap& currencies);

}  // namespace brindlet
