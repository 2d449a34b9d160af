// Keeping the HUD layout right while the game runs: a detection when the
// stored layout does not fit the window's size, the ring search while the
// layout has no energy-shield ring, and every 3 s a check of the globes'
// rims that re-detects, and accepts a new layout only when two detections in
// a row agree.
#pragma once

#include <optional>

#include "game/window_record.h"
#include "helper/auto_status.h"
#include "platform/platform.h"
#include "screen/hud_layout.h"
#include "screen/tick_inputs.h"

namespace brindlet {

class HudUpkeep {
 public:
  explicit HudUpkeep(Instant start) : detect_at_(start), ring_at_(start), check_at_(start) {}

  // One tick's share of the upkeep for the game window found in the tick.
  void run(const AutoHelper& helper, Platform& platform, const GameWindow& window, Instant now);

 private:
  void detect_for_size(const AutoHelper& helper, Platform& platform, const GameWindow& window);
  void search_ring(const AutoHelper& helper, Platform& platform, const GameWindow& window);
  void check(const AutoHelper& helper, Platform& platform, const GameWindow& window, bool auto_detect);
  void redetect(const AutoHelper& helper, Platform& platform, const GameWindow& window, const HudLayout& stored,
                bool auto_detect);

  Instant detect_at_;
  Instant ring_at_;
  Instant check_at_;
  std::optional<HudLayout> candidate_;
};

// Whether two layouts' globes lie within 1.5 pixels of each other, centres
// and radii, measured on `width` x `height`.
bool globes_close(const HudLayout& a, const HudLayout& b, std::uint32_t width, std::uint32_t height);

// Whether a layout's two globes mirror each other across the middle.
bool globes_mirror(const HudLayout& layout, std::uint32_t width);

}  // namespace brindlet
