// The areas of the game picture that a condition reads: the regions drawn by
// the player and, for globe tests without one, the globe's own box.
#pragma once

#include <optional>
#include <vector>

#include "rules/meter_settings.h"
#include "rules/rules.h"
#include "screen/hud_layout.h"

namespace brindlet {

// Boxes of the globes when there is no HUD layout (a 16:9 client with the
// usual globe positions).
inline constexpr RelativeRegion kLifeBox{0.022150375, 0.826434, 0.08489925, 0.150932};
inline constexpr RelativeRegion kManaBox{0.892950375, 0.826434, 0.08489925, 0.150932};
inline constexpr RelativeRegion kEnergyShieldBox{0.01015945, 0.8051168, 0.1088811, 0.1935664};

// The box in which a globe is read when its condition draws no region. With a
// layout: life and mana a square of side 1.94 r (in pixels) on the globe, the
// energy shield a square around the life centre of half side r_out of the
// layout's ring (or its fallback). Without one, the fixed boxes above.
RelativeRegion default_region(Globe globe, const std::optional<HudLayout>& layout);

// Every region the condition reads, depth first in member order: a globe
// test's own region, else its default box; skill tests read none.
std::vector<RelativeRegion> measured_regions(const Condition& condition, const std::optional<HudLayout>& layout);

// Only the regions drawn on globe tests, depth first in member order.
std::vector<RelativeRegion> condition_regions(const Condition& condition);

}  // namespace brindlet
