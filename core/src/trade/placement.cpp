#include "trade/placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brindlet {

namespace {

// Towards zero, held within the type's range; not a number gives 0.
template <class I>
I saturate(double v) {
  if (std::isnan(v)) return 0;
  constexpr double low = static_cast<double>(std::numeric_limits<I>::min());
  constexpr double high = static_cast<double>(std::numeric_limits<I>::max());
  if (v <= low) return std::numeric_limits<I>::min();
  if (v >= high) return std::numeric_limits<I>::max();
  return static_cast<I>(v);
}

}  // namespace

WindowPlacement price_window_placement(const ClientArea& client, std::optional<double> cursor_x) {
  const double w = client.width;
  const double h = client.height;
  WindowPlacement out;
  // Written so that a height that is not a number takes the low bound.
  out.scale = h / 1080 >= 0.6 ? std::min(h / 1080, 4.0) : 0.6;
  const double card = kPriceCardWidth * out.scale;
  const double rail = kPriceRailWidth * out.scale;
  const double side = h * 680 / 1080;  // the game's side panel

  out.from_left = cursor_x && *cursor_x - client.x < w / 2;
  double offset = out.from_left ? side : w - side - card - rail;
  offset = std::max(std::min(offset, w - card - rail), 0.0);
  // The origin's own fraction is dropped first, as the screen's whole pixels have none.
  out.x = saturate<std::int32_t>(std::trunc(client.x) + saturate<std::int32_t>(offset));
  out.y = saturate<std::int32_t>(std::trunc(client.y) + saturate<std::int32_t>(h * 82 / 1080));

  out.width = saturate<std::uint32_t>(std::ceil(card + rail));
  out.height = saturate<std::uint32_t>(h * 1022 / 1080 - h * 82 / 1080);
  if (out.height < 2) out.height = 1;
  return out;
}

}  // namespace brindlet
