// Prices of a stack from the trade site's currency exchange.
//
// The answer's offers are grouped by the currency the buyer pays; each group
// gives the middle price of its cheapest offers and the price of the stack.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/json_record.h"
#include "trade/answers.h"

namespace brindlet {

struct RawAccount {
  std::string name;
  std::optional<Json> online;  // present and not null: online

  bool operator==(const RawAccount&) const = default;
};

struct RawExchangeSide {
  std::string currency;
  double amount = 0;
  double stock = 0;
  std::string id;
  std::optional<std::string> whisper;
};

struct RawExchangeOffer {
  RawExchangeSide exchange;  // what the buyer pays
  RawExchangeSide item;      // what the seller gives
};

struct RawExchangeListing {
  std::string indexed;
  RawAccount account;
  std::vector<RawExchangeOffer> offers;
  std::optional<std::string> whisper;
};

struct RawExchangeEntry {
  RawExchangeListing listing;
};

struct ExchangeOffer {
  std::string id;
  double each = 0;
  double costs = 0;
  double gives = 0;
  double stock = 0;
  std::string seller;
  std::string indexed;
  std::optional<std::string> whisper;

  bool operator==(const ExchangeOffer&) const = default;
};

struct ExchangePrice {
  std::string currency;
  double each = 0;
  double whole = 0;
  std::uint64_t sellers = 0;
  std::uint64_t sample = 0;
  std::vector<ExchangeOffer> offers;  // the cheapest, at most 20

  bool operator==(const ExchangePrice&) const = default;
};

struct ExchangeAnswer {
  std::string id;
  std::vector<ExchangePrice> prices;

  bool operator==(const ExchangeAnswer&) const = default;
};

AnswerResult<ExchangeAnswer> read_exchange_answer(std::string_view text, std::uint32_t quantity);

// The longest whisper kept. The site's whispers are a line of chat, a few
// hundred bytes at most; its pieces are put into each other ("{0}", "{1}"),
// so without a bound a few kilobytes of answer would make gigabytes of one.
inline constexpr std::size_t kMostWhisperBytes = 1024;

// A whisper the player may paste: control and line-separator characters
// become spaces; it must begin with "@" but not "@ " and hold at most
// kMostWhisperBytes. Nothing otherwise.
std::optional<std::string> clean_whisper(std::string_view text);

template <>
struct JsonFields<RawAccount> {
  static constexpr std::string_view name = "RawAccount";
  static constexpr auto fields =
      std::make_tuple(json_required("name", &RawAccount::name), json_field("online", &RawAccount::online));
};

}  // namespace brindlet
