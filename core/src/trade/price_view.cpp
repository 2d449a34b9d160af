/*
 * Turns the state of the price window into the JSON text its page draws from. Data passes through
 * three steps: build_price_view copies the window, the settings and the saved marks into a
 * PriceView, mark_build_fits adds the build fits, and write_price_view writes the result. The
 * middle step has to run before the writing, as a freshly built view holds no fits. The writers
 * below share one JsonWriter and come in two sorts: some write an object of their own, others add
 * keys to an object that their caller has open.
 */
#include "trade/price_view.h"

#include <algorithm>

#include "base/json_record.h"

namespace brindlet {

namespace {

// The rolls go beside the listing's own keys, in the same object. They are matched by place alone:
// the third entry of stat_rolls belongs to the third stat filter of the search, so an absent roll
// has to keep its place.
void write_rolled_listing(JsonWriter& w, const RolledListing& rolled) {
  w.begin_object();
  write_listing(w, rolled.listing);
  write_field(w, "stat_rolls", rolled.stat_rolls);
  write_field(w, "fact_rolls", rolled.fact_rolls);
  write_field(w, "total_rolls", rolled.total_rolls);
  w.end_object();
}

void write_estimate_field(JsonWriter& w, const std::optional<Estimate>& estimate) {
  w.key("estimate");
  if (!estimate) {
    w.null();
    return;
  }
  w.begin_object();
  write_field(w, "price", estimate->price);
  write_field(w, "cheapest", estimate->cheapest);
  write_field(w, "sample", estimate->sample);
  w.end_object();
}

// The total's rolls are not written here. Each listing carries its own share in total_rolls, in
// the order of the totals.
void write_total(JsonWriter& w, const Total& total) {
  w.begin_object();
  write_field(w, "id", total.kind);
  write_field(w, "value", total.value);
  write_field(w, "covers", total.covers);
  w.end_object();
}

// Adds keys to the object the caller has open. The totals are written in their stored order,
// because the total_rolls of the listings refer to them by place.
void write_found(JsonWriter& w, const FoundState& found) {
  write_field(w, "total", found.total);
  write_estimate_field(w, found.estimate);
  w.key("listings");
  w.begin_array();
  for (const RolledListing& rolled : found.listings) write_rolled_listing(w, rolled);
  w.end_array();
  w.key("totals");
  w.begin_array();
  for (const Total& total : found.totals) write_total(w, total);
  w.end_array();
  write_currencies(w, found.currencies);
}

void write_offer(JsonWriter& w, const ExchangeOffer& offer) {
  w.begin_object();
  write_field(w, "id", offer.id);
  write_field(w, "each", offer.each);
  write_field(w, "costs", offer.costs);
  write_field(w, "gives", offer.gives);
  write_field(w, "stock", offer.stock);
  write_field(w, "seller", offer.seller);
  write_field(w, "indexed", offer.indexed);
  write_field(w, "whisper", offer.whisper);
  w.end_object();
}

// Like write_found, adds its keys to the caller's open object.
void write_stack(JsonWriter& w, const StackState& stack) {
  write_field(w, "count", stack.count);
  w.key("prices");
  w.begin_array();
  for (const ExchangePrice& price : stack.prices) {
    w.begin_object();
    write_field(w, "currency", price.currency);
    write_field(w, "each", price.each);
    write_field(w, "whole", price.whole);
    // May be more than the length of "offers": read_exchange_answer counts the offers before it
    // cuts the list to 20.
    write_field(w, "sellers", price.sellers);
    write_field(w, "sample", price.sample);
    w.key("offers");
    w.begin_array();
    for (const ExchangeOffer& offer : price.offers) write_offer(w, offer);
    w.end_array();
    w.end_object();
  }
  w.end_array();
  write_currencies(w, stack.currencies);
}

void write_title_field(JsonWriter& w, const std::optional<CheckTitle>& title) {
  w.key("title");
  if (!title) {
    w.null();
    return;
  }
  w.begin_object();
  write_field(w, "name", title->name);
  write_field(w, "base", title->base);
  write_field(w, "rarity", title->rarity);
  w.end_object();
}

// No rows at all and an empty list stay distinct: the first is written as null, the second as [].
void write_waystone_field(JsonWriter& w, const std::optional<std::vector<WaystoneMod>>& rows) {
  w.key("waystone");
  if (!rows) {
    w.null();
    return;
  }
  w.begin_array();
  for (const WaystoneMod& row : *rows) {
    w.begin_object();
    write_field(w, "text", row.text);
    write_field(w, "key", row.key);
    w.end_object();
  }
  w.end_array();
}

void write_view_check(JsonWriter& w, const ViewCheck& shown) {
  const Check& check = shown.check;
  w.begin_object();
  write_field(w, "id", check.id);
  write_field(w, "pinned", check.pinned);
  write_field(w, "saved", shown.saved);
  write_title_field(w, check.title);
  w.key("search");
  if (check.search) {
    write_search(w, *check.search);
  } else {
    w.null();
  }
  write_waystone_field(w, check.waystone);
  write_build_fit_field(w, shown.build);
  // The state's keys land directly in the check's object, so a key added to a state must differ
  // from "id", "pinned", "saved" and the other keys written above.
  write_check_state(w, check.state);
  w.end_object();
}

// Both halves must match within one saved entry; an equal item in one entry and an equal search in
// another do not count. The first line also guards the dereferences in the lambda.
bool saved_check(const Check& check, const std::vector<PriceEntry>& saved) {
  if (!check.item || !check.search) return false;
  return std::any_of(saved.begin(), saved.end(), [&](const PriceEntry& entry) {
    return item_eq(entry.kept.item, *check.item) && same_price_search(entry.kept.search, *check.search);
  });
}

}  // namespace

void write_currencies(JsonWriter& w, const CurrencyMap& currencies) {
  w.key("currencies");
  w.begin_object();
  for (const auto& [id, currency] : currencies) {
    w.key(id);
    write_as(w, currency);
  }
  w.end_object();
}

void write_check_state(JsonWriter& w, const CheckState& state) {
  w.key("state");
  w.string(check_state_name(state.kind));
  switch (state.kind) {
    case CheckState::Kind::limited:
      write_field(w, "until", state.until);
      break;
    case CheckState::Kind::found:
      // A state marked found but without its data is written from an empty FoundState, so the keys
      // that go with the kind are still there. The stack case does the same.
      write_found(w, state.found ? *state.found : FoundState{});
      break;
    case CheckState::Kind::stack:
      write_stack(w, state.stack ? *state.stack : StackState{});
      break;
    case CheckState::Kind::refused:
      write_field(w, "message", state.message);
      break;
    case CheckState::Kind::unlearned:
      write_field(w, "lacking", state.lacking);
      break;
    // The remaining kinds are written by name alone. A new kind that carries data needs its own
    // case, since this default lets it pass without a compiler warning.
    default:
      break;
  }
}

PriceView build_price_view(const PriceWindow& window, const std::vector<PriceEntry>& saved, const PriceConfig& settings,
                           std::string league) {
  PriceView view;
  view.shown = window.shown;
  view.active = window.active;
  // Until the window has been placed, from_left and max_height keep their defaults, false and 0.
  if (window.placement) {
    view.from_left = window.placement->from_left;
    // The height is divided by the scale to give page pixels: a height of 1200 at scale 1.5 gives
    // 800.
    view.max_height = window.placement->height / window.placement->scale;
  }
  // The count covers the checks held now, and reaching kMostPinnedChecks already turns can_pin
  // off. count_if gives a signed number, hence the cast before the comparison.
  auto pinned = std::count_if(window.checks.begin(), window.checks.end(), [](const Check& c) { return c.pinned; });
  view.can_pin = static_cast<std::size_t>(pinned) < kMostPinnedChecks;
  view.shortcut = settings.shortcut;
  view.league = std::move(league);
  view.sellers = settings.sellers;
  view.avoid = settings.avoid;
  view.checks.reserve(window.checks.size());
  // Keeps the window's order of checks. Each one is compared with the saved entries until one
  // matches; its build fit stays empty until mark_build_fits.
  for (const Check& check : window.checks) view.checks.push_back(ViewCheck{check, saved_check(check, saved)});
  return view;
}

void mark_build_fits(PriceView& view, const FitBuild* build, const ModPool* pool) {
  for (ViewCheck& shown : view.checks) {
    // Cleared first, so that marking the same view again, with another build or with none, leaves
    // no fit from the earlier call.
    shown.build.reset();
    if (build && shown.check.item) shown.build = build_fit(*build, *shown.check.item, pool);
  }
}

std::string write_price_view(const PriceView& view) {
  JsonWriter w;
  w.begin_object();
  write_field(w, "shown", view.shown);
  write_field(w, "from_left", view.from_left);
  write_field(w, "max_height", view.max_height);
  write_field(w, "shortcut", view.shortcut);
  write_field(w, "league", view.league);
  write_field(w, "sellers", view.sellers);
  write_field(w, "avoid", view.avoid);
  write_field(w, "can_pin", view.can_pin);
  write_field(w, "active", view.active);
  w.key("checks");
  w.begin_array();
  for (const ViewCheck& check : view.checks) write_view_check(w, check);
  w.end_array();
  w.end_object();
  // Taken only once the outer object is closed, when the text is complete.
  return w.take();
}

}  // namespace brindlet
