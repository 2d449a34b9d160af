// The Market tab's search of item listings: words of the name or type, named
// property filters, wanted modifiers and an order for the results.
//
// JSON: an object by key (unknown keys skipped, a missing key takes its
// default, `id`, `text`, `kind` and `enabled` of a stat and both keys of a
// sort required) or an array of the values in declared order. Written with
// the keys `text`, `filters`, `stats`, `sort`; a stat's `also` only when it
// holds ids; numbers by `write_float` (5 as 5.0).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json_record.h"
#include "item/item.h"

namespace brindlet {

struct MarketFilter {
  std::optional<double> min;
  std::optional<double> max;
  std::optional<std::string> option;  // a category id, a rarity, "true", a seller's name...

  bool operator==(const MarketFilter&) const = default;
};

struct MarketStat {
  std::string id;                 // trade stat id
  std::vector<std::string> also;  // further ids that stand for the same modifier
  std::string text;               // as shown, "#" for each number
  ModKind kind = ModKind::explicit_;
  std::optional<double> min;
  std::optional<double> max;
  bool enabled = false;

  bool operator==(const MarketStat&) const = default;
};

struct Sort {
  std::string key;
  bool down = false;  // largest first

  bool operator==(const Sort&) const = default;
};

struct MarketSearch {
  std::string text;
  std::map<std::string, MarketFilter> filters;  // by name, in byte order
  std::vector<MarketStat> stats;
  std::optional<Sort> sort;

  bool operator==(const MarketSearch&) const = default;
};

Result<MarketSearch> read_market_search(const Json& value);
void write_market_search(JsonWriter& w, const MarketSearch& search);
// The four keys into an object the caller has open (a stored entry).
void write_market_search_members(JsonWriter& w, const MarketSearch& search);

// The written form as a JSON value (its objects then keep their keys in
// byte order).
Json market_search_value(const MarketSearch& search);

// Equal text, filters and stats; the sort is not compared.
bool same_market_search(const MarketSearch& a, const MarketSearch& b);

template <>
struct JsonFields<MarketFilter> {
  static constexpr std::string_view name = "MarketFilter";
  static constexpr auto fields =
      std::make_tuple(json_field("min", &MarketFilter::min), json_field("max", &MarketFilter::max),
                      json_field("option", &MarketFilter::option));
};

template <>
struct JsonFields<MarketStat> {
  static constexpr std::string_view name = "MarketStat";
  static constexpr bool exact_array = true;
  static constexpr auto fields =
      std::make_tuple(json_required("id", &MarketStat::id), json_unless_empty("also", &MarketStat::also),
                      json_required("text", &MarketStat::text), json_required("kind", &MarketStat::kind),
                      json_field("min", &MarketStat::min), json_field("max", &MarketStat::max),
                      json_required("enabled", &MarketStat::enabled));
};

template <>
struct JsonFields<Sort> {
  static constexpr std::string_view name = "Sort";
  static constexpr bool exact_array = true;
  static constexpr auto fields = std::make_tuple(json_required("key", &Sort::key), json_required("down", &Sort::down));
};

template <>
struct JsonFields<MarketSearch> {
  static constexpr std::string_view name = "MarketSearch";
  static constexpr auto fields =
      std::make_tuple(json_field("text", &MarketSearch::text), json_field("filters", &MarketSearch::filters),
                      json_field("stats", &MarketSearch::stats), json_field("sort", &MarketSearch::sort));
};

}  // namespace brindlet
