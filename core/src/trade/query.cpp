/*
 * Translates a Search into the JSON query for the trade site. build_item_query gathers the enabled
 * stat filters, then the item filters under their groups, and joins both with the name, status and
 * base into one value. The small builders above it settle how numbers, ranges and flags are
 * written, so that a bound looks the same wherever it is used.
 */
#include "trade/query.h"

#include <cmath>

namespace brindlet {

namespace {

Json number(double v) {
  if (!std::isfinite(v)) return nullptr;
  // Sends 5.0 as 5 and leaves 2.5 a real. The bound of 10^15 keeps the cast well inside the 64-bit
  // range.
  if (std::trunc(v) == v && std::fabs(v) < 1e15) return static_cast<std::int64_t>(v);
  return v;
}

// Which filter group a fact goes to.
const char* fact_group(FactKind kind) {
  switch (kind) {
    case FactKind::ilvl:
    case FactKind::quality:
      return "type_filters";
    case FactKind::gem_level:
      return "misc_filters";
    // A kind without a case of its own goes to the equipment filters.
    default:
      return "equipment_filters";
  }
}

}  // namespace

Json range_value(std::optional<double> min, std::optional<double> max) {
  // Bounds given the wrong way round are exchanged: a min of 50 with a max of 20 gives {"min": 20,
  // "max": 50}.
  if (min && max && *min > *max) std::swap(min, max);
  Json out = Json::object();
  if (min) out["min"] = number(*min);
  if (max) out["max"] = number(*max);
  return out;
}

Json option_filter(bool flag) { return Json{{"option", flag ? "true" : "false"}}; }

std::string_view status_word(ListingStatus status) { return enum_name(status); }

Json build_item_query(const Search& search) {
  Json and_entries = Json::array();
  Json groups = Json::array();
  for (const auto& stat : search.stats) {
    if (!stat.enabled) continue;
    Json value = range_value(stat.min, stat.max);
    // A filter with one id joins the shared "and" group. One with several ids becomes a "count"
    // group with a min of 1, so an item holding any one of them matches; in the "and" group it
    // would need them all.
    if (stat.ids.size() == 1) {
      and_entries.push_back({{"id", stat.ids[0]}, {"value", value}});
      continue;
    }
    Json entries = Json::array();
    for (const auto& id : stat.ids) entries.push_back({{"id", id}, {"value", value}});
    groups.push_back({{"filters", entries}, {"type", "count"}, {"value", {{"min", 1}}}});
  }
  Json stats = Json::array();
  stats.push_back({{"filters", and_entries}, {"type", "and"}});
  for (auto& g : groups) stats.push_back(std::move(g));

  Json filter_groups = Json::object();
  // The group comes into being with its first filter, and later ones join it: rarity and ilvl both
  // end up under "type_filters".
  auto add = [&](const char* group, std::string_view key, Json value) {
    filter_groups[group]["filters"][std::string(key)] = std::move(value);
  };
  // Decides between two exclusive forms: the category filter is sent, or the base as "type" at the
  // end. Sending both would narrow the category back to the one base.
  const bool whole_category = search.category && search.category->any;
  if (search.rarity) add("type_filters", "rarity", Json{{"option", *search.rarity}});
  if (whole_category) add("type_filters", "category", Json{{"option", search.category->id}});
  for (const auto& fact : search.facts) {
    if (fact.enabled) add(fact_group(fact.id), enum_name(fact.id), range_value(fact.min, fact.max));
  }
  // The site's filter asks the opposite question, so unidentified is sent as identified "false".
  if (search.unidentified) add("misc_filters", "identified", option_filter(false));
  if (search.corrupted && search.corrupted->enabled)
    add("misc_filters", "corrupted", option_filter(search.corrupted->value));
  // When the flag is false no filter is sent, so mirrored items are not excluded. Sanctified works
  // the same way, while corrupted can ask for either state.
  if (search.mirrored) add("misc_filters", "mirrored", option_filter(true));
  if (search.sanctified) add("misc_filters", "sanctified", option_filter(true));

  Json query = Json::object();
  query["filters"] = filter_groups;
  if (search.name) query["name"] = *search.name;
  query["stats"] = stats;
  query["status"] = {{"option", status_word(search.status)}};
  if (!whole_category) query["type"] = search.base;
  return Json{{"query", query}, {"sort", {{"price", "asc"}}}};
}

}  // namespace brindlet
