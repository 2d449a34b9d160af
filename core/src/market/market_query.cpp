/*
 * Builds the JSON bodies of the trade site's search and exchange requests. For a search, the
 * enabled stats become stat groups, the filters are sorted into the site's groups by a fixed
 * table, and the checked sort, status and search text complete the query. The exchange body needs
 * only the wanted currency and a status. Everything but the constant tables is made afresh from
 * the arguments, so the calls need no order.
 */
#include "market/market_query.h"

#include <algorithm>

#include "base/unicode_text.h"
#include "trade/query.h"

namespace brindlet {

namespace {

// Keys accepted as they stand; another key must be a stat sort or the price order is used.
constexpr std::array<std::string_view, 17> kSortKeys{"price",
                                                     "indexed",
                                                     "dps",
                                                     "pdps",
                                                     "edps",
                                                     "aps",
                                                     "crit",
                                                     "ar",
                                                     "ev",
                                                     "es",
                                                     "ward",
                                                     "block",
                                                     "spirit",
                                                     "damage",
                                                     "reload_time",
                                                     "rune_sockets",
                                                     "total_augment_sockets"};

// The stat's id follows this prefix: "stat.explicit.stat_1" sorts by "explicit.stat_1".
constexpr std::string_view kStatSort = "stat.";

}  // namespace

// The table also decides what is sent: a filter whose key is in no group never reaches the query.
// It is built on the first call and the reference stays valid afterwards.
const std::vector<MarketFilterGroup>& market_filter_groups() {
  static const std::vector<MarketFilterGroup> groups{
      {"type_filters", {"category", "rarity", "ilvl", "quality"}},
      {"equipment_filters",
       {"dps", "pdps", "edps", "aps", "crit", "ar", "ev", "es", "ward", "block", "spirit", "rune_sockets", "damage",
        "reload_time", "total_augment_sockets"}},
      {"req_filters", {"lvl", "str", "dex", "int"}},
      {"map_filters",
       {"map_tier", "map_packsize", "map_iir", "map_rare_monsters", "map_revives", "map_bonus", "map_magic_monsters",
        "ultimatum_hint"}},
      {"misc_filters",
       {"gem_level", "gem_sockets", "area_level", "stack_size", "corrupted", "identified", "mirrored", "sanctified",
        "fractured_item", "desecrated", "twice_corrupted", "mutated", "veiled", "crafted", "foreseeing", "sanctum_gold",
        "unidentified_tier"}},
      {"trade_filters", {"price", "account", "collapse", "indexed", "sale_type", "fee"}},
  };
  return groups;
}

void stat_filter_entry(std::vector<Json>& entries, std::string_view id, const MarketStat& stat) {
  entries.push_back(Json{{"id", id}, {"value", range_value(stat.min, stat.max)}});
}

// Walks the group's keys, not the search's filters, so entries come out in table order and unset
// filters are skipped.
std::vector<std::pair<std::string, Json>> filter_entries(const std::vector<std::string_view>& keys,
                                                         const std::map<std::string, MarketFilter>& filters) {
  std::vector<std::pair<std::string, Json>> out;
  for (auto key : keys) {
    auto it = filters.find(std::string(key));
    if (it == filters.end()) continue;
    Json entry = range_value(it->second.min, it->second.max);
    if (it->second.option) {
      // An option of nothing but white space counts as not set.
      auto option = trim_white(*it->second.option);
      // The account filter carries its text under "input", every other filter under "option".
      if (!option.empty()) entry[key == "account" ? "input" : "option"] = option;
    }
    // An entry left empty is dropped, so it cannot open a group by itself.
    if (!entry.empty()) out.emplace_back(key, std::move(entry));
  }
  return out;
}

// Falls back to price, ascending, when the sort is missing or its key is not usable for this
// search.
MarketSort market_sort(const MarketSearch& search) {
  const MarketSort price{"price", false};
  if (!search.sort) return price;
  const std::string& key = search.sort->key;
  if (std::find(kSortKeys.begin(), kSortKeys.end(), key) != kSortKeys.end()) return {key, search.sort->down};
  if (key.starts_with(kStatSort)) {
    std::string_view id = std::string_view(key).substr(kStatSort.size());
    for (const auto& stat : search.stats) {
      // A stat sort holds only while that stat is enabled in the same search; ids in `also` do not
      // count.
      if (stat.enabled && stat.id == id) return {key, search.sort->down};
    }
  }
  return price;
}

Json build_market_query(const MarketSearch& search, ListingStatus status) {
  std::vector<Json> and_entries;
  Json stats = Json::array();
  // Kept aside so that the "and" group comes first in the list.
  std::vector<Json> counts;
  for (const auto& stat : search.stats) {
    if (!stat.enabled) continue;
    if (stat.also.empty()) {
      stat_filter_entry(and_entries, stat.id, stat);
      continue;
    }
    std::vector<Json> entries;
    stat_filter_entry(entries, stat.id, stat);
    for (const auto& id : stat.also) stat_filter_entry(entries, id, stat);
    // One match among the alternatives is enough: a stat with two ids in `also` gives three
    // filters with the same range and a minimum of 1.
    counts.push_back(Json{{"filters", entries}, {"type", "count"}, {"value", {{"min", 1}}}});
  }
  // Added even when no stat is enabled, with an empty filter list.
  stats.push_back(Json{{"filters", Json(and_entries)}, {"type", "and"}});
  for (auto& c : counts) stats.push_back(std::move(c));

  Json filters = Json::object();
  for (const auto& group : market_filter_groups()) {
    auto pairs = filter_entries(group.keys, search.filters);
    if (pairs.empty()) continue;
    Json entries = Json::object();
    for (auto& [key, value] : pairs) entries[key] = std::move(value);
    filters[std::string(group.name)] = Json{{"filters", std::move(entries)}};
  }

  Json query = Json::object();
  query["filters"] = std::move(filters);
  query["stats"] = std::move(stats);
  query["status"] = {{"option", status_word(status)}};
  if (auto term = trim_white(search.text); !term.empty()) query["term"] = term;
  MarketSort sort = market_sort(search);
  // The sort key itself is the member name, as in {"dps": "desc"}.
  return Json{{"query", std::move(query)}, {"sort", {{sort.key, sort.down ? "desc" : "asc"}}}};
}

// Offers every exchange currency except the wanted one, so nothing is traded for itself.
Json build_exchange_query(std::string_view want, ListingStatus status) {
  Json have = Json::array();
  for (auto currency : exchange_currencies) {
    if (currency != want) have.push_back(currency);
  }
  Json query = {{"have", std::move(have)},
                {"minimum", 1},
                {"status", {{"option", status == ListingStatus::any ? "any" : "online"}}},
                {"want", Json::array({want})}};
  return Json{{"engine", "new"}, {"query", std::move(query)}, {"sort", {{"have", "asc"}}}};
}

}  // namespace brindlet
