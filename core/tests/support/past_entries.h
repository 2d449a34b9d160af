// Small price-check entries for the saved and recent searches tests: a ring
// named by a letter, its search, and a one-line summary of an entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "trade/price_past.h"

namespace brindlet::testing {

inline Item ring(const std::string& name) {
  Item item;
  item.item_class = "Rings";
  item.rarity = Rarity::rare;
  item.name = name;
  item.base_line = "Gold Ring";
  item.item_level = 80;
  item.mods = {
      ItemMod{ModKind::explicit_, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {"+40 to maximum Life"}}};
  return item;
}

// The ring's search; `min` is the life filter's lower limit.
inline Search ring_search(ListingStatus status = ListingStatus::online, double min = 36) {
  Search s;
  s.base = "Gold Ring";
  s.status = status;
  s.rarity = "nonunique";
  s.facts = {Fact{FactKind::ilvl, "Item level", 80, 75.0, std::nullopt, true, false}};
  s.stats = {StatFilter{{"explicit.stat_3299347043"},
                        "+40 to maximum Life",
                        ModKind::explicit_,
                        3u,
                        40.0,
                        std::array<double, 2>{35, 45},
                        min,
                        std::nullopt,
                        true,
                        false,
                        false}};
  return s;
}

inline Answer answer_at(std::uint64_t at) {
  return Answer{at, "Standard", 3, Price{5.0, "exalted"}, Currency{"Exalted Orb", std::nullopt}};
}

// An entry of the ring `item`, built up a call at a time.
struct EntrySpec {
  std::string item;
  ListingStatus status = ListingStatus::online;
  double min = 36;
  std::optional<std::string> label;
  std::optional<std::uint64_t> last_at;

  EntrySpec& named(std::string n) {
    label = std::move(n);
    return *this;
  }
  EntrySpec& at(std::uint64_t t) {
    last_at = t;
    return *this;
  }
  EntrySpec& with(ListingStatus s) {
    status = s;
    return *this;
  }
  EntrySpec& limit(double m) {
    min = m;
    return *this;
  }

  PriceEntry entry() const {
    PriceEntry e;
    e.name = label;
    e.kept = CheckFields{ring(item), ring_search(status, min)};
    if (last_at) e.last = answer_at(*last_at);
    return e;
  }
};

inline EntrySpec E(std::string item) {
  EntrySpec spec;
  spec.item = std::move(item);
  return spec;
}

// A store of the entries, numbered as a load numbers them: saved first.
inline PriceHistory store_of(const std::vector<EntrySpec>& saved, const std::vector<EntrySpec>& recent) {
  PriceHistory store;
  for (const auto& s : saved) store.saved.push_back(s.entry());
  for (const auto& s : recent) store.recent.push_back(s.entry());
  for (auto* list : {&store.saved, &store.recent}) {
    for (auto& e : *list) e.id = store.next_id();
  }
  return store;
}

// "A 'Mine' #3 @5 available min 50": the item, the name, the id, the last
// answer's time, then the search's status and limit where not the usual.
inline std::string summary(const PriceEntry& e, bool with_id = true) {
  std::string out = e.kept.item.name;
  if (e.name) out += " '" + *e.name + "'";
  if (with_id) out += " #" + std::to_string(e.id);
  if (e.last) out += " @" + std::to_string(e.last->at);
  if (e.kept.search.status != ListingStatus::online) out += " " + std::string(enum_name(e.kept.search.status));
  const auto& min = e.kept.search.stats.at(0).min;
  if (min != 36.0) out += " min " + (min ? std::to_string(static_cast<int>(*min)) : std::string("none"));
  return out;
}

inline std::vector<std::string> summaries(const std::vector<PriceEntry>& list, bool with_ids = true) {
  std::vector<std::string> out;
  for (const auto& e : list) out.push_back(summary(e, with_ids));
  return out;
}

}  // namespace brindlet::testing
