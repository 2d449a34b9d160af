/*
 * Keeps the price window's checks with the newest at the front and starts their searches.
 * add_check drops unsearched checks, then reuses an equal item's check through search_again or
 * makes room and inserts a new one. Check ids and search serials are drawn from the same window
 * counter, so with the counter at 7 a new check with an item gets id 8 and serial 9.
 */
#include "trade/check_list.h"

#include <algorithm>
#include <string_view>

#include "item/stats.h"
#include "trade/price_past.h"

namespace brindlet {

namespace {

constexpr std::string_view kUnscalable = " \u2014 Unscalable Value";

bool never_searched(const Check& check) {
  return !check.pinned && !check.search && !check.currency && check.state.kind != CheckState::Kind::searching &&
         check.state.kind != CheckState::Kind::limited;
}

void make_room(std::vector<Check>& checks) {
  while (checks.size() > kMostOtherChecks) {
    // New checks go in at the front, so looking from the back finds the oldest first.
    auto oldest_unpinned = std::find_if(checks.rbegin(), checks.rend(), [](const Check& c) { return !c.pinned; });
    // The base() of a reverse iterator points one element past the one it names, hence the step
    // forward before erasing.
    checks.erase(oldest_unpinned == checks.rend() ? checks.end() - 1 : std::next(oldest_unpinned).base());
  }
}

}  // namespace

std::vector<WaystoneMod> waystone_rows(const Item& item) {
  std::vector<WaystoneMod> rows;
  for (const ItemMod& mod : item.mods) {
    if (mod.kind == ModKind::implicit) continue;
    for (const std::string& whole : mod.lines) {
      std::string_view line = whole;
      while (line.ends_with(kUnscalable)) line.remove_suffix(kUnscalable.size());
      WaystoneMod row{stat_template(line, false), stat_template(line, true)};
      if (std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(std::move(row));
    }
  }
  return rows;
}

TradeJob search_again(PriceWindow& window, Check& check, std::optional<Search> search) {
  if (search) check.search = std::move(*search);
  check.search_serial = ++window.serial_counter;
  check.state = CheckState::of(CheckState::Kind::searching);
  return TradeJob::price(check.id, check.search_serial);
}

std::optional<TradeJob> add_check(PriceWindow& window, const std::optional<Item>& item) {
  // This runs before the look for an equal item, so a dropped check is never reused; both ways on
  // set the active id anew, so it cannot stay on a dropped check.
  std::erase_if(window.checks, never_searched);

  if (item) {
    for (Check& check : window.checks) {
      if (!check.item || !item_eq(*check.item, *item)) continue;
      window.active = check.id;
      return search_again(window, check);
    }
  }

  make_room(window.checks);
  Check check;
  check.id = ++window.serial_counter;
  window.active = check.id;
  if (item) {
    check.title = CheckTitle{item->name, item->base_line, item->rarity};
    check.state = CheckState::of(CheckState::Kind::searching);
    if (item->item_class == "Waystones") check.waystone = waystone_rows(*item);
    check.search_serial = ++window.serial_counter;
  } else {
    check.state = CheckState::of(CheckState::Kind::no_item);
  }
  check.item = item;
  window.checks.insert(window.checks.begin(), std::move(check));
  if (!item) return std::nullopt;
  // The ids are read from the list because the local check has been moved from.
  const Check& added = window.checks.front();
  return TradeJob::price(added.id, added.search_serial);
}

}  // namespace brindlet
