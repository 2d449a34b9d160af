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

namespace brindlet::price {

struct RawAccount {
  std::string name;
  std::optional<Json> online;  // present and not null: online

  bool operator==(const RawAccount&) const = default;
};

namespace market {

struct RawSide {
  std::string currency;
  double amount = 0;
  double stock = 0;
  std::string id;
  std::optional<std::string> whisper;
};

struct RawOffer {
  RawSide exchange;  // what the buyer pays
  RawSide item;      // what the seller gives
};

struct RawListing {
  std::string indexed;
  RawAccount account;
  std::vector<RawOffer> offers;
  std::optional<std::string> whisper;
};

struct RawEntry {
  RawListing listing;
};

}  // namespace market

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

}  // namespace brindlet::price

namespace brindlet {

template <>
struct JsonFields<price::RawAccount> {
  static constexpr std::string_view name = "RawAccount";
  static constexpr auto fields = std::make_tuple(json_required("name", &price::RawAccount::name),
                                                 json_field("online", &price::RawAccount::online));
};

}  // namespace brindlet
