/*
 * Turns client shares into pixel points and asks the platform about one at a time, stopping at the
 * first that does not show the game.
 */
#include "screen/tick_inputs.h"

#include <cmath>
#include <limits>

namespace brindlet {

namespace {

std::int32_t to_i32(double v) {
  // Casting NaN or an out-of-range double to an integer is undefined behaviour, so these cases
  // return first.
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);  // toward zero
}

}  // namespace

bool point_shows_game(TickPlatform& platform, const GameWindow& window, double x, double y) {
  return platform.shows_game(window, to_i32(x), to_i32(y));
}

bool fully_visible(TickPlatform& platform, const GameWindow& window, const RelativeRegion& region) {
  static constexpr double kPoints[5][2] = {{0.5, 0.5}, {0.05, 0.05}, {0.95, 0.05}, {0.05, 0.95}, {0.95, 0.95}};
  const double w = window.width;
  const double h = window.height;
  for (const auto& p : kPoints) {
    // With x 0.25 and width 0.5 on 1000 pixels, the points fall near 275, 500 and 725.
    const double x = (region.x + p[0] * region.width) * w;
    const double y = (region.y + p[1] * region.height) * h;
    if (!point_shows_game(platform, window, x, y)) return false;
  }
  return true;
}

}  // namespace brindlet
