// The price checks as the trade worker sees them, the state of a check's or
// a market search's search, the static trade data the worker reads, and the
// messages and job identity of the "price" worker.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "trade/history.h"
#include "item/item.h"
#include "trade/listings.h"
#include "trade/search.h"
#include "trade/stacks.h"
#include "item/stats.h"
#include "trade/totals.h"

namespace brindlet::price {

// Trade-site currency id -> its currency.
using CurrencyMap = std::map<std::string, Currency>;

// The static trade data, built whole by a refresh and shared read-only.
struct TradeData {
  StatIndex stats;
  BaseNames bases;
  CurrencyMap currencies;
};

// A search that answered with listings.
struct FoundState {
  std::uint32_t total = 0;
  std::optional<Estimate> estimate;
  std::vector<Listing> listings;
  std::vector<Total> totals;
  CurrencyMap currencies;

  bool operator==(const FoundState&) const = default;
};

// A stack priced on the currency exchange.
struct StackState {
  std::uint32_t count = 0;
  std::vector<ExchangePrice> prices;
  CurrencyMap currencies;

  bool operator==(const StackState&) const = default;
};

struct CheckState {
  enum class Kind {
    searching,
    limited,
    found,
    listed,
    empty,
    no_item,
    learning,
    unlearned,
    stack,
    unknown_item,
    offline,
    refused,
  };
  Kind kind = Kind::searching;
  std::uint64_t until = 0;  // limited: milliseconds since 1970
  std::string message;      // refused
  std::shared_ptr<const FoundState> found;
  std::shared_ptr<const StackState> stack;

  static CheckState of(Kind kind) {
    CheckState state;
    state.kind = kind;
    return state;
  }
  static CheckState limited(std::uint64_t until) {
    CheckState state = of(Kind::limited);
    state.until = until;
    return state;
  }
  static CheckState refused(std::string message) {
    CheckState state = of(Kind::refused);
    state.message = std::move(message);
    return state;
  }

  bool operator==(const CheckState& other) const;
};

// The lower-case name of the state, e.g. "unknown_item".
std::string_view check_state_name(CheckState::Kind kind);

// The state's keys into its owner's object: "state", then "until" for
// limited, "message" for refused.
void write_check_state(JsonWriter& w, const CheckState& state);

// One price check, the fields the trade worker reads and writes.
struct Check {
  std::uint64_t id = 0;
  std::uint64_t search_serial = 0;  // raised each time the check is searched again
  std::optional<Item> item;
  std::optional<Search> search;
  std::optional<std::string> currency;  // trade-site currency id of a stack
  std::string league;                   // of its last trade request; empty before
  Json request;                         // the JSON body of its last trade request; null before
  CheckState state;
};

// The price-check list.
struct PriceState {
  std::vector<Check> checks;
  std::uint64_t active = 0;         // the check the price window shows
  std::uint64_t serial_counter = 0;

  Check* find(std::uint64_t id, std::uint64_t serial);
};

// One message on the worker's job channel.
struct TradeJob {
  enum class Kind { refresh, price, market };
  Kind kind = Kind::refresh;
  std::uint64_t id = 0;          // price: the check
  std::uint64_t serial = 0;      // price: its search serial
  bool more = false;             // market: the next batch of the current search
  std::uint64_t generation = 0;  // market

  static TradeJob refresh() { return {}; }
  static TradeJob price(std::uint64_t id, std::uint64_t serial) { return {Kind::price, id, serial, false, 0}; }
  static TradeJob market(bool more, std::uint64_t generation) { return {Kind::market, 0, 0, more, generation}; }
};

// The identity of the job the worker works for.
struct JobKey {
  enum class Kind { none, price, market };
  Kind kind = Kind::none;
  std::uint64_t id = 0;
  std::uint64_t search_serial = 0;
  std::uint64_t generation = 0;

  static JobKey none() { return {}; }
  static JobKey price(std::uint64_t id, std::uint64_t serial) { return {Kind::price, id, serial, 0}; }
  static JobKey market(std::uint64_t generation) { return {Kind::market, 0, 0, generation}; }

  bool operator==(const JobKey&) const = default;
};

// The smallest currency id whose name is exactly `name`; none when no
// currency has it.
std::optional<std::string> stack_currency(const CurrencyMap& currencies, std::string_view name);

// A copy of the currency of `id`, none when the data has no such currency.
std::optional<Currency> currency_by_id(const TradeData* data, const std::string& id);

// The currencies of the listings' prices that the data knows.
CurrencyMap listing_currencies(const TradeData* data, const std::vector<Listing>& listings);

}  // namespace brindlet::price
