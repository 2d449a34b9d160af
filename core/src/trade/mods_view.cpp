#include "trade/mods_view.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

namespace brindlet {

namespace {

// Keeps a decimal text's rounding in binary from deciding the widened bound.
constexpr double kRoundingSlack = 1e-9;

// The kinds an item's own rolled modifiers come in.
bool owned_kind(ModKind kind) {
  return kind == ModKind::explicit_ || kind == ModKind::fractured || kind == ModKind::desecrated ||
         kind == ModKind::crafted;
}

// Same stats: pair by pair the same ids and the same value ranges.
bool same_stats(const std::vector<StatMatch>& a, const std::vector<StatMatch>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].ids != b[i].ids || a[i].values != b[i].values) return false;
  }
  return true;
}

// One rollable family with its rows' matches, made once per increase the
// item's modifiers ask for.
class FamilyMatches {
 public:
  explicit FamilyMatches(FamilyRows rows) : rows_(std::move(rows)) {}

  const FamilyRows& rows() const { return rows_; }

  const std::vector<std::vector<StatMatch>>& matches(std::optional<std::uint32_t> increase, const Item& item,
                                                     const StatIndex& index) {
    for (const auto& [at, rows] : made_) {
      if (at == increase) return rows;
    }
    std::vector<std::vector<StatMatch>> rows;
    rows.reserve(rows_.rows.size());
    for (const Row* row : rows_.rows) rows.push_back(match_mod_text(row->text, item, increase, index));
    made_.emplace_back(increase, std::move(rows));
    return made_.back().second;
  }

 private:
  FamilyRows rows_;
  // A deque: a caller's reference stays good while later increases are added.
  std::deque<std::pair<std::optional<std::uint32_t>, std::vector<std::vector<StatMatch>>>> made_;
};

// The stat's entry from the first family of the modifier's affix whose row
// the modifier is, when the value lies in that row's tier.
std::optional<OwnedStat> place_stat(const StatMatch& stat, const ItemMod& mod, const std::vector<StatMatch>& matched,
                                    std::vector<FamilyMatches>& families, const Item& item, const StatIndex& index) {
  if (!stat.value) return std::nullopt;
  for (FamilyMatches& family : families) {
    if (family.rows().affix != *mod.affix) continue;
    const auto& rows = family.rows().rows;
    const auto& row_matches = family.matches(mod.increase, item, index);
    std::optional<std::size_t> found;
    for (std::size_t r = 0; r < rows.size() && !found; ++r) {
      if (mod.name ? rows[r]->name == *mod.name : same_stats(row_matches[r], matched)) found = r;
    }
    if (!found) continue;
    auto tiers = mod_range_texts(rows, row_matches, stat.ids);
    if (!tiers || row_matches[*found].size() != matched.size()) continue;
    const ModTier& tier = (*tiers)[*found];
    const double widening = kOwnedTierWidening + kRoundingSlack;
    if (*stat.value < tier.low - widening || *stat.value > tier.high + widening) continue;
    return OwnedStat{stat.ids, static_cast<std::uint32_t>(*found), std::move(*tiers)};
  }
  return std::nullopt;
}

// The item's own stats in their tiers; a stat whose ids two of its stats
// give can't be told apart and is left out.
std::vector<OwnedStat> owned_stats(const Item& item, const StatIndex& index, std::vector<FamilyMatches>& families) {
  std::vector<std::vector<std::string>> all_ids;
  std::vector<OwnedStat> made;
  const std::string_view item_class = item.item_class ? std::string_view(*item.item_class) : std::string_view();
  for (const ItemMod& mod : item.mods) {
    if (!owned_kind(mod.kind)) continue;
    const std::vector<StatMatch> matched = match_stat_lines(index, item_class, mod).matched;
    for (const StatMatch& stat : matched) {
      all_ids.push_back(stat.ids);
      if (!mod.affix) continue;
      if (auto owned = place_stat(stat, mod, matched, families, item, index)) made.push_back(std::move(*owned));
    }
  }
  std::vector<OwnedStat> kept;
  for (OwnedStat& owned : made) {
    if (std::count(all_ids.begin(), all_ids.end(), owned.ids) == 1) kept.push_back(std::move(owned));
  }
  return kept;
}

ModsView of_state(ModsView::State state) {
  ModsView view;
  view.state = state;
  return view;
}

}  // namespace

ModsView mods_view(const Item* item, const TradeData* data, const ModPool* pool, bool pool_loading) {
  using State = ModsView::State;
  if (!item) return of_state(State::none);
  if (!data) return of_state(State::loading);
  if (!pool) {
    if (item->rarity == Rarity::unique || item->rarity == Rarity::gem) return of_state(State::none);
    return of_state(pool_loading ? State::loading : State::failed);
  }
  if (item->rarity != Rarity::normal && item->rarity != Rarity::magic && item->rarity != Rarity::rare) {
    return of_state(State::none);
  }
  const std::string& base_text = item->base_line ? *item->base_line : item->name;
  const std::optional<std::string> base_name = base_type_in_name(data->bases, base_text);
  if (!base_name) return of_state(State::none);
  const auto base = pool->bases.find(*base_name);
  if (base == pool->bases.end()) return of_state(State::none);

  std::vector<FamilyMatches> families;
  RollableRows walk = rollable_rows(pool->families, base->second.domain, base->second);
  while (auto rows = walk.next()) {
    // The best tier first, whatever order a kept pool file gives.
    std::stable_sort(rows->rows.begin(), rows->rows.end(),
                     [](const Row* a, const Row* b) { return a->level > b->level; });
    families.emplace_back(std::move(*rows));
  }
  ModsView view;
  for (const FamilyMatches& family : families) {
    if (auto mod = describe_mod(family.rows(), *item, data->stats)) view.mods.push_back(std::move(*mod));
  }
  if (view.mods.empty()) return of_state(State::none);
  sort_mod_rows(view.mods);
  view.owned = owned_stats(*item, data->stats, families);
  view.state = State::ready;
  return view;
}

ModsView check_mods_view(TradePart& trade, std::uint64_t check_id) {
  std::optional<Item> item = trade.price_window.with([&](const PriceWindow& window) -> std::optional<Item> {
    for (const Check& check : window.checks) {
      if (check.id == check_id) return check.item;
    }
    return std::nullopt;
  });
  const std::shared_ptr<const TradeData> data = trade.trade_data.copy();
  std::shared_ptr<const ModPool> pool;
  bool loading = false;
  trade.mod_pool.with([&](const ModPoolState& state) {
    pool = state.pool;
    loading = state.loading;
  });
  return mods_view(item ? &*item : nullptr, data.get(), pool.get(), loading);
}

std::string write_mods_view(const ModsView& view) {
  JsonWriter w;
  w.begin_object();
  write_field(w, "state", view.state);
  if (view.state == ModsView::State::ready) {
    write_field(w, "mods", view.mods);
    write_field(w, "owned", view.owned);
  }
  w.end_object();
  return w.take();
}

}  // namespace brindlet
