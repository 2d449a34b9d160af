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

namespace brindlet {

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

template <>
struct JsonFields<Category> {
  static constexpr std::string_view name = "Category";
  static constexpr bool exact_array = true;
  static constexpr auto fields = std::make_tuple(
      json_required("id", &Category::id), json_required("name", &Category::name), json_required("any", &Category::any));
};

template <>
struct JsonFields<Flag> {
  static constexpr std::string_view name = "Flag";
  static constexpr bool exact_array = true;
  static constexpr auto fields =
      std::make_tuple(json_required("value", &Flag::value), json_required("enabled", &Flag::enabled));
};

template <>
struct JsonFields<Fact> {
  static constexpr std::string_view name = "Fact";
  static constexpr bool exact_array = true;
  static constexpr auto fields = std::make_tuple(
      json_required("id", &Fact::id), json_required("text", &Fact::text), json_required("value", &Fact::value),
      json_field("min", &Fact::min), json_field("max", &Fact::max), json_required("enabled", &Fact::enabled),
      json_required("scaled", &Fact::scaled));
};

template <>
struct JsonFields<StatFilter> {
  static constexpr std::string_view name = "StatFilter";
  static constexpr bool exact_array = true;
  static constexpr auto fields =
      std::make_tuple(json_required("ids", &StatFilter::ids), json_required("text", &StatFilter::text),
                      json_required("kind", &StatFilter::kind), json_field("tier", &StatFilter::tier),
                      json_field("value", &StatFilter::value), json_field("range", &StatFilter::range),
                      json_field("min", &StatFilter::min), json_field("max", &StatFilter::max),
                      json_required("enabled", &StatFilter::enabled), json_required("minor", &StatFilter::minor),
                      json_required("lower", &StatFilter::lower));
};

template <>
struct JsonFields<Search> {
  static constexpr std::string_view name = "Search";
  static constexpr bool exact_array = true;
  static constexpr auto fields =
      std::make_tuple(json_field("name", &Search::name), json_required("base", &Search::base),
                      json_field("category", &Search::category), json_required("status", &Search::status),
                      json_field("rarity", &Search::rarity), json_required("unidentified", &Search::unidentified),
                      json_field("corrupted", &Search::corrupted), json_required("mirrored", &Search::mirrored),
                      json_required("sanctified", &Search::sanctified), json_required("facts", &Search::facts),
                      json_required("stats", &Search::stats), json_required("unmatched", &Search::unmatched));
};

}  // namespace brindlet
