// The editable trade search of a price check, with its one JSON form.
//
// Written with every key, in declared order; read from an object (unknown
// keys skipped, optional keys missing as none) or from an array of exactly
// all its values.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/json_record.h"
#include "item/item.h"
#include "settings/settings.h"

namespace brindlet::price {

struct Category {
  std::string id;    // the trade site's category id, e.g. "armour.helmet"
  std::string name;  // as the player reads it
  bool any = false;  // search any item of the category instead of the base

  bool operator==(const Category&) const = default;
};

struct Flag {
  bool value = false;    // the wanted state
  bool enabled = false;  // the filter is sent

  bool operator==(const Flag&) const = default;
};

struct Fact {
  FactKind id = FactKind::dps;
  std::string text;
  double value = 0;
  std::optional<double> min;
  std::optional<double> max;
  bool enabled = false;
  bool scaled = false;  // the value is what the item shows at 20% quality

  bool operator==(const Fact&) const = default;
};

struct StatFilter {
  std::vector<std::string> ids;  // any one of them satisfies the filter
  std::string text;
  ModKind kind = ModKind::explicit_;
  std::optional<std::uint32_t> tier;
  std::optional<double> value;
  std::optional<std::array<double, 2>> range;  // low, high
  std::optional<double> min;
  std::optional<double> max;
  bool enabled = false;
  bool minor = false;
  bool lower = false;  // counts downward: negative values, an upper bound by default

  bool operator==(const StatFilter&) const = default;
};

struct Search {
  std::optional<std::string> name;
  std::string base;
  std::optional<Category> category;
  ListingStatus status = ListingStatus::available;
  std::optional<std::string> rarity;  // "normal", "nonunique" or "unique"
  bool unidentified = false;
  std::optional<Flag> corrupted;
  bool mirrored = false;
  bool sanctified = false;
  std::vector<Fact> facts;
  std::vector<StatFilter> stats;
  std::vector<std::string> unmatched;

  bool operator==(const Search&) const = default;
};

void write_search(JsonWriter& w, const Search& search);

// A search kept with a stored check. An enumeration given in its object
// form may hold an empty object as well as null.
Result<Search> read_search(const Json& value);

// The `search` argument of a command; an enumeration's object form must
// hold null.
Result<Search> search_from_value(const Json& value);

}  // namespace brindlet::price

namespace brindlet {

template <>
struct JsonFields<price::Category> {
  static constexpr std::string_view name = "Category";
  static constexpr bool exact_array = true;
  static constexpr auto fields =
      std::make_tuple(json_required("id", &price::Category::id), json_required("name", &price::Category::name),
                      json_required("any", &price::Category::any));
};

template <>
struct JsonFields<price::Flag> {
  static constexpr std::string_view name = "Flag";
  static constexpr bool exact_array = true;
  static constexpr auto fields =
      std::make_tuple(json_required("value", &price::Flag::value), json_required("enabled", &price::Flag::enabled));
};

template <>
struct JsonFields<price::Fact> {
  static constexpr std::string_view name = "Fact";
  static constexpr bool exact_array = true;
  static constexpr auto fields = std::make_tuple(
      json_required("id", &price::Fact::id), json_required("text", &price::Fact::text),
      json_required("value", &price::Fact::value), json_field("min", &price::Fact::min),
      json_field("max", &price::Fact::max), json_required("enabled", &price::Fact::enabled),
      json_required("scaled", &price::Fact::scaled));
};

template <>
struct JsonFields<price::StatFilter> {
  static constexpr std::string_view name = "StatFilter";
  static constexpr bool exact_array = true;
  static constexpr auto fields = std::make_tuple(
      json_required("ids", &price::StatFilter::ids), json_required("text", &price::StatFilter::text),
      json_required("kind", &price::StatFilter::kind), json_field("tier", &price::StatFilter::tier),
      json_field("value", &price::StatFilter::value), json_field("range", &price::StatFilter::range),
      json_field("min", &price::StatFilter::min), json_field("max", &price::StatFilter::max),
      json_required("enabled", &price::StatFilter::enabled), json_required("minor", &price::StatFilter::minor),
      json_required("lower", &price::StatFilter::lower));
};

template <>
struct JsonFields<price::Search> {
  static constexpr std::string_view name = "Search";
  static constexpr bool exact_array = true;
  static constexpr auto fields = std::make_tuple(
      json_field("name", &price::Search::name), json_required("base", &price::Search::base),
      json_field("category", &price::Search::category), json_required("status", &price::Search::status),
      json_field("rarity", &price::Search::rarity), json_required("unidentified", &price::Search::unidentified),
      json_field("corrupted", &price::Search::corrupted), json_required("mirrored", &price::Search::mirrored),
      json_required("sanctified", &price::Search::sanctified), json_required("facts", &price::Search::facts),
      json_required("stats", &price::Search::stats), json_required("unmatched", &price::Search::unmatched));
};

}  // namespace brindlet
