#include "market/market_past.h"

#include <algorithm>
#include <optional>

#include "base/json_record.h"

namespace brindlet::price {

namespace {

// An answer in its written form, null for none.
Json answer_value(const std::optional<Answer>& answer) {
  auto value = read_json(to_json_text(answer));
  return value ? std::move(*value) : Json();
}

Json past_row(const MarketEntry& entry, bool saved) {
  Json row = market_search_value(entry.kept);
  row["id"] = entry.id;
  row["name"] = entry.name ? *entry.name : entry.kept.text;
  row["last"] = answer_value(entry.last);
  row["before"] = answer_value(entry.before);
  row["saved"] = saved;
  return row;
}

}  // namespace

void update_market_history(MarketHistory& store, const MarketSearch& search, bool on) {
  keep_search(
      store, [&](const MarketEntry& entry) { return same_search(search, entry); }, [&] { return search; }, on);
}

void rename_market_entry(MarketHistory& store, std::uint64_t id, std::string_view typed) {
  if (MarketEntry* found = find_saved(store, id)) found->name = saved_name(typed, found->kept.text);
}

Json market_past_view(const MarketHistory& store) {
  Json saved = Json::array();
  for (const MarketEntry& entry : store.saved) saved.push_back(past_row(entry, true));
  Json recent = Json::array();
  for (const MarketEntry& entry : store.recent) {
    const bool kept = std::any_of(store.saved.begin(), store.saved.end(),
                                  [&](const MarketEntry& s) { return same_search(entry.kept, s); });
    recent.push_back(past_row(entry, kept));
  }
  Json view = Json::object();
  view["full"] = store.saved.size() >= kMostSaved;
  view["recent"] = std::move(recent);
  view["saved"] = std::move(saved);
  view["unsaved"] = store.unsaved;
  return view;
}

}  // namespace brindlet::price
