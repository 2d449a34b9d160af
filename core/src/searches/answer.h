// What the trade site answered a search, as a saved or recent search keeps
// it: when, in which league, how many results, and the price with its
// currency. The price is the trade site's own form of a listing's price.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "base/json_record.h"

namespace brindlet {

// An amount of a currency, by the currency's trade id.
struct Price {
  double amount = 0;
  std::string currency;

  bool operator==(const Price&) const = default;
};

// A currency as shown with prices.
struct Currency {
  std::string name;
  std::optional<std::string> image;  // absolute address of its picture

  bool operator==(const Currency&) const = default;
};

// One answer of the trade site kept with an entry.
struct Answer {
  std::uint64_t at = 0;  // ms since 1970
  std::string league;
  std::uint32_t total = 0;  // results the site reported
  std::optional<Price> price;
  std::optional<Currency> currency;

  bool operator==(const Answer&) const = default;
};

template <>
struct JsonFields<Price> {
  static constexpr std::string_view name = "Price";
  static constexpr auto fields =
      std::make_tuple(json_required("amount", &Price::amount), json_required("currency", &Price::currency));
};

template <>
struct JsonFields<Currency> {
  static constexpr std::string_view name = "Currency";
  static constexpr bool exact_array = true;
  static constexpr auto fields =
      std::make_tuple(json_required("name", &Currency::name), json_field("image", &Currency::image));
};

template <>
struct JsonFields<Answer> {
  static constexpr std::string_view name = "Answer";
  static constexpr bool exact_array = true;
  static constexpr auto fields =
      std::make_tuple(json_required("at", &Answer::at), json_required("league", &Answer::league),
                      json_required("total", &Answer::total), json_field("price", &Answer::price),
                      json_field("currency", &Answer::currency));
};

}  // namespace brindlet
