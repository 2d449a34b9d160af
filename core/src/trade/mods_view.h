// The mods view of one price check: the modifier families that can roll on
// the item's base with every tier's range, and where the item's own
// modifiers sit among those tiers. Built anew on every call from the check's
// item, the static trade data and the mod pool; it changes none of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/json_record.h"
#include "item/item.h"
#include "item/mods.h"
#include "trade/trade_part.h"
#include "trade/trade_state.h"

namespace brindlet {

// One stat of the item's own modifiers, placed in its family's tiers.
struct OwnedStat {
  std::vector<std::string> ids;
  std::uint32_t tier = 0;  // index into `tiers` of the row the item rolled
  std::vector<ModTier> tiers;

  bool operator==(const OwnedStat&) const = default;
};

struct ModsView {
  // none: no view for this check (no item, a rarity or base without one, no
  // family); loading: the static data or the mod pool is on its way;
  // failed: no mod pool and no load running.
  enum class State { none, loading, failed, ready };
  State state = State::none;
  std::vector<RollableMod> mods;  // prefixes first, then by lower-cased name
  std::vector<OwnedStat> owned;

  bool operator==(const ModsView&) const = default;
};

// An item value counts as its row's roll this far outside the row's range,
// so a value the game rounded still finds its tier.
inline constexpr double kOwnedTierWidening = 0.011;

// The view from what the caller took: the check's item (null: no such check
// or no item), the static data, the mod pool and whether a load of it runs.
ModsView mods_view(const Item* item, const TradeData* data, const ModPool* pool, bool pool_loading);

// Takes the check's item, the static data and the mod pool, one lock at a
// time, each let go before the next, and builds the view with none held. It
// never starts a load.
ModsView check_mods_view(TradePart& trade, std::uint64_t check_id);

// {"state":"none"}, or {"state":"ready","mods":[...],"owned":[...]}.
std::string write_mods_view(const ModsView& view);

template <>
struct JsonFields<OwnedStat> {
  static constexpr std::string_view name = "OwnedStat";
  static constexpr auto fields =
      std::make_tuple(json_required("ids", &OwnedStat::ids), json_required("tier", &OwnedStat::tier),
                      json_required("tiers", &OwnedStat::tiers));
};

template <>
struct JsonEnum<ModsView::State> {
  static constexpr std::array names{std::string_view("none"), std::string_view("loading"), std::string_view("failed"),
                                    std::string_view("ready")};
};

}  // namespace brindlet
