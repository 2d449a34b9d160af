/*
 * Turns one wanted piece into a market search. A unique is looked for by name and rarity alone.
 * For other gear the slot or the wanted base gives the category, and each wanted line is matched
 * against the stat list and added as a stat; with no lines wanted, the base becomes the search
 * text.
 */
#include "builds/gear_search.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "builds/gear_fit.h"

namespace brindlet {

namespace {

// The class and category a search for the gear looks in.
struct Kind {
  std::string item_class;
  std::string category;
};

Kind gear_kind(const Gear& gear, const ModPool* pool) {
  std::optional<EquipmentRow> row;
  // A slot with a fixed class takes its row by tag and ignores the wanted base and the pool.
  if (std::optional<std::string_view> tag = gear_slot_tag(gear.slot)) {
    if (const EquipmentRow* found = equipment_row_of_tag(*tag)) row = *found;
  } else if (pool && gear.base) {
    row = base_class(*pool, *gear.base);
  }
  if (!row) return Kind{"", "weapon"};
  return Kind{std::string(row->item_class), std::string(row->category)};
}

bool holds_id(const StatEntry& entry, const std::vector<std::string>& ids) {
  auto among = [&](const std::string& id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
  return among(entry.id) || std::any_of(entry.also.begin(), entry.also.end(), among);
}

// The order of the stat list decides, not that of the ids, so a match with several ids still gives
// a single stat.
const StatEntry* first_entry(const StatIndex& stats, const std::vector<std::string>& ids) {
  for (const StatEntry& entry : stats.entries) {
    if (holds_id(entry, ids)) return &entry;
  }
  return nullptr;
}

void add_line(MarketSearch& search, const StatIndex& stats, const std::string& item_class, const std::string& line) {
  ItemMod mod;
  mod.kind = ModKind::explicit_;
  mod.lines = {line};
  for (const StatMatch& match : match_stat_lines(stats, item_class, mod).matched) {
    const StatEntry* entry = first_entry(stats, match.ids);
    if (!entry) continue;
    // The first line to bring in an entry sets its bound; a later line that leads to the same
    // entry changes nothing.
    const bool there =
        std::any_of(search.stats.begin(), search.stats.end(), [&](const MarketStat& s) { return s.id == entry->id; });
    if (there) continue;
    MarketStat stat;
    stat.id = entry->id;
    stat.also = entry->also;
    stat.text = entry->text;
    stat.kind = entry->kind;
    stat.enabled = true;
    // A value of 10 becomes a lower bound of 10, or an upper bound when the match is negated; a
    // match without a value sets neither.
    if (match.value) (match.negated ? stat.max : stat.min) = *match.value;
    search.stats.push_back(std::move(stat));
  }
}

}  // namespace

MarketSearch build_gear_search(const Gear& gear, const StatIndex& stats, const ModPool* pool) {
  MarketSearch search;
  if (gear.unique) {
    search.text = *gear.unique;
    search.filters["rarity"].option = "unique";
    return search;
  }
  const Kind kind = gear_kind(gear, pool);
  search.filters["category"].option = kind.category;
  search.filters["rarity"].option = "nonunique";
  if (gear.mods.empty()) {
    search.text = gear.base.value_or("");
    return search;
  }
  for (const std::string& line : gear.mods) add_line(search, stats, kind.item_class, line);
  return search;
}

}  // namespace brindlet
