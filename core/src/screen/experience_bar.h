// Reading the experience bar at the bottom of the game picture: where its
// box lies in the client area, and how full a captured box is.
#pragma once

#include <cstdint>
#include <optional>

#include "screen/frame.h"

namespace brindlet {

// The bar's box for a client area of width x height pixels: 771 x 24 at
// 1080 lines, centred, at the bottom edge. None when the client is not wider
// than the box or the box has no height.
std::optional<PixelRect> experience_bar_box(std::uint32_t width, std::uint32_t height);

// The filled share (0 to 1) of a captured bar box from a client `height`
// pixels high; none when the picture does not look like the experience bar
// (its grey frame is missing or the fill has gaps).
std::optional<double> read_experience_bar(const Frame& box, std::uint32_t height);

}  // namespace brindlet
