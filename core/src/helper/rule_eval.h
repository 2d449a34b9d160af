// One tick of the auto helper: find the game window, decide the watch and
// game states, read the numbers and the skill bar, judge every alert rule and
// fire those whose condition held long enough, pressing their keys.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "helper/engine_status.h"
#include "rules/rules.h"
#include "screen/tick_inputs.h"

namespace brindlet {

// One rule that fired in a tick.
struct Fired {
  std::string rule_id;
  std::string rule_name;
  double value = 0.0;                    // this tick's reading
  std::uint16_t key = 0;                 // key code with modifier bits
  RuleMode mode = RuleMode::alert_only;  // alert_only when a `both` rule was kept from pressing
  Sound sound = Sound::chime;

  bool operator==(const Fired&) const = default;
};

// Runs one tick at `now`. The caller holds the lock of the engine status for
// the whole call, key presses included. Answers the rules that fired, in
// rule order.
std::vector<Fired> evaluate_rules(EngineStatus& status, Instant now, TickPlatform& platform, TickMeter& meter);

// now - earlier, or zero when `earlier` lies after now.
std::chrono::nanoseconds elapsed_since(Instant now, Instant earlier);

// How long a page's ask for the skill bar's pictures keeps the bar read:
// a page showing the bar asks once a second.
inline constexpr std::chrono::seconds kSkillsAskedFor{3};

// Whether the tick reads the skill bar: an enabled rule watches a slot, or a
// page asked for the bar's pictures within kSkillsAskedFor.
bool skill_bar_wanted(const EngineStatus& status, Instant now);

// Whether a stored layout fits the client: version 3 and the same size.
bool layout_is_current(const std::optional<HudLayout>& layout, std::uint32_t width, std::uint32_t height);

// The band of the client captured once per tick when a layout is present:
// the full width, from the top of the globes (790 px at 1080) to their bottom
// (864 px at 1080), widened to hold the skill bar.
PixelArea tick_base_band(const HudLayout& layout, std::uint32_t width, std::uint32_t height);

// A region in client shares as pixels of a W x H client: cut at the edges,
// never empty.
PixelArea region_pixels(const RelativeRegion& region, std::uint32_t width, std::uint32_t height);

}  // namespace brindlet
