#include "trade/placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace brindlet {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::int32_t kMaxX = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMinX = std::numeric_limits<std::int32_t>::min();
constexpr std::uint32_t kMaxSize = std::numeric_limits<std::uint32_t>::max();

struct PlacementCase {
  std::string name;
  ClientArea client;
  std::optional<double> cursor_x;
  double scale;
  std::int32_t x, y;
  std::uint32_t width, height;
  bool from_left;
};

class Placement : public testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, StandsBesideTheSidePanelOnTheCursorsHalf) {
  const PlacementCase& c = GetParam();
  WindowPlacement got = price_window_placement(c.client, c.cursor_x);
  EXPECT_DOUBLE_EQ(got.scale, c.scale);
  EXPECT_EQ(got.x, c.x);
  EXPECT_EQ(got.y, c.y);
  EXPECT_EQ(got.width, c.width);
  EXPECT_EQ(got.height, c.height);
  EXPECT_EQ(got.from_left, c.from_left);
}

// 2560 x 1440: scale 4/3, card 632, rail 230.67, side 906.67, width 863,
// top 109, height 1253. 1920 x 1080: scale 1, card and rail 647, side 680,
// top 82, height 940.
INSTANTIATE_TEST_SUITE_P(
    Cases, Placement,
    testing::Values(
        PlacementCase{"wide_right", {0, 0, 2560, 1440}, 2000, 1440.0 / 1080, 790, 109, 863, 1253, false},
        PlacementCase{"wide_left", {0, 0, 2560, 1440}, 100, 1440.0 / 1080, 906, 109, 863, 1253, true},
        // The middle itself counts as the right half.
        PlacementCase{"cursor_on_the_middle", {0, 0, 2560, 1440}, 1280, 1440.0 / 1080, 790, 109, 863, 1253, false},
        PlacementCase{"no_cursor", {0, 0, 2560, 1440}, std::nullopt, 1440.0 / 1080, 790, 109, 863, 1253, false},
        // The cursor is taken against the client's own origin.
        PlacementCase{"origin_moved_left", {100, 50, 1920, 1080}, 1059, 1, 780, 132, 647, 940, true},
        PlacementCase{"origin_moved_right", {100, 50, 1920, 1080}, 1060, 1, 693, 132, 647, 940, false},
        PlacementCase{"second_screen_on_the_left", {-1920, 0, 1920, 1080}, -1900, 1, -1240, 82, 647, 940, true},
        // 500 / 1080 is below 0.6; 5000 / 1080 above 4.
        PlacementCase{"low_client", {0, 0, 800, 500}, 700, 0.6, 96, 37, 389, 435, false},
        PlacementCase{"tall_client", {0, 0, 8000, 5000}, 0, 4, 3148, 379, 2588, 4351, true},
        // Narrower than card and rail: the window starts at the client's left edge.
        PlacementCase{"narrow_right", {40, 0, 300, 1080}, 250, 1, 40, 82, 647, 940, false},
        PlacementCase{"narrow_left", {40, 0, 300, 1080}, 41, 1, 40, 82, 647, 940, true},
        PlacementCase{"no_height", {0, 0, 1920, 0}, 1900, 0.6, 1531, 0, 389, 1, false},
        // Not a number: the scale takes its low bound, every pixel value 0,
        // the height its least.
        PlacementCase{"height_nan", {10, 20, 1920, kNaN}, 15, 0.6, 10, 20, 389, 1, true},
        PlacementCase{"width_nan", {10, 20, kNaN, 1080}, 15, 1, 10, 102, 647, 940, false},
        PlacementCase{"origin_nan", {kNaN, kNaN, 1920, 1080}, 15, 1, 0, 0, 647, 940, false},
        PlacementCase{"cursor_nan", {0, 0, 1920, 1080}, kNaN, 1, 593, 82, 647, 940, false},
        // Values beyond the pixel types saturate instead of wrapping.
        PlacementCase{"huge_width", {10, 0, 1e300, 1080}, std::nullopt, 1, kMaxX, 82, 647, 940, false},
        PlacementCase{"huge_height", {0, 0, 1e300, 1e300}, 0, 4, kMaxX, kMaxX, 2588, kMaxSize, true},
        PlacementCase{"infinite_height", {0, 0, 1920, kInf}, 1900, 4, 0, kMaxX, 2588, 1, false},
        PlacementCase{"origin_far_left", {-1e12, -1e12, 1920, 1080}, -1e12, 1, kMinX, kMinX, 647, 940, true},
        PlacementCase{"origin_at_the_edge", {2147483000, 0, 1920, 1080}, 0, 1, kMaxX, 82, 647, 940, true}),
    [](const testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

}  // namespace
}  // namespace brindlet
