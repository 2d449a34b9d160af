// The price checks and the price window's state, the state of a check's or
// a market search's search, the static trade data the worker reads, and the
// messages and job identity of the "price" worker.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "game/window_record.h"
#include "item/item.h"
#include "item/stats.h"
#include "searches/answer.h"
#include "trade/listings.h"
#include "trade/placement.h"
#include "trade/rolls.h"
#include "trade/search.h"
#include "trade/stacks.h"
#include "trade/totals.h"

namespace brindlet {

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
  std::vector<RolledListing> listings;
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
  // unlearned: the names data has no item names in the game's language at
  // all, which another try will not change; else the names were not to be
  // had this time (no connection, a failed download).
  bool lacking = false;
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
  static CheckState unlearned(bool lacking) {
    CheckState state = of(Kind::unlearned);
    state.lacking = lacking;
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

// What the price window shows: nothing, the rail of tiles, or the rail and
// the card of the active check.
enum class PriceShown { hidden, rail, card };

// The item's header as a check's tile and card name it.
struct CheckTitle {
  std::string name;
  std::optional<std::string> base;
  Rarity rarity = Rarity::normal;

  bool operator==(const CheckTitle&) const = default;
};

// A waystone's modifier line the player may mark as avoided; `key` is the
// line with every number as "#", as the avoid list of the settings holds it.
struct WaystoneMod {
  std::string text;
  std::string key;

  bool operator==(const WaystoneMod&) const = default;
};

// One price check.
struct Check {
  std::uint64_t id = 0;
  bool pinned = false;                               // stays when the unpinned checks are dropped
  std::optional<CheckTitle> title;                   // none without an item
  std::optional<std::vector<WaystoneMod>> waystone;  // items of class "Waystones" only
  std::uint64_t search_serial = 0;                   // raised each time the check is searched again; 0 without an item
  std::optional<Item> item;
  std::optional<Search> search;
  std::optional<std::string> currency;  // trade-site currency id of a stack
  std::string league;                   // of its last trade request; empty before
  Json request;                         // the JSON body of its last trade request; null before
  CheckState state;
};

// The checks that may be pinned at a time.
inline constexpr std::size_t kMostPinnedChecks = 12;

// The price window's state: the checks, newest first, and how and where the
// window is shown.
struct PriceWindow {
  std::vector<Check> checks;
  std::optional<WindowPlacement> placement;  // none before the first price check
  WindowHandle game_handle = 0;              // the game window of the last price check
  std::uint64_t active = 0;                  // the check on the card
  std::uint64_t serial_counter = 0;          // check ids and search serials; raised before each use
  std::uint64_t shown_generation = 0;        // raised when a price check finds the window hidden
  PriceShown shown = PriceShown::hidden;
  std::uint64_t typing_generation = 0;  // raised each time the page starts typing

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

template <>
struct JsonEnum<PriceShown> {
  static constexpr std::array names{std::string_view("hidden"), std::string_view("rail"), std::string_view("card")};
};

}  // namespace brindlet
