/*
 * Places the experience bar's box by fixed proportions of the client height and reads the fill
 * from three pixel rows of its capture. Two rows must first match the grey frame; then the third
 * gives the lit share. Both functions need the same client height, as it scales the box and the
 * rows alike.
 */
#include "screen/experience_bar.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace brindlet {

namespace {

constexpr double kBaseHeight = 1080.0;
constexpr int kSegments = 20;

struct Rgb {
  int r, g, b;
  int spread() const { return std::max({r, g, b}) - std::min({r, g, b}); }
  int brightness() const { return (r + g + b) / 3; }
  bool lit() const { return r >= 130 && g >= 100 && r - b >= 25; }
};

Rgb pixel(const Frame& frame, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = frame.at(x, y);
  return Rgb{p[2], p[1], p[0]};
}

}  // namespace

std::optional<PixelRect> experience_bar_box(std::uint32_t width, std::uint32_t height) {
  double k = height / kBaseHeight;
  std::uint32_t box_width = round_u32(771.0 * k);
  std::uint32_t box_height = round_u32(24.0 * k);
  // The width test also keeps the unsigned subtraction below from wrapping.
  if (width <= box_width || box_height == 0) return std::nullopt;
  return PixelRect{(width - box_width) / 2, height - box_height, box_width, box_height};
}

std::optional<double> read_experience_bar(const Frame& box, std::uint32_t height) {
  double k = height / kBaseHeight;
  const std::uint32_t w = box.width;
  const double h = box.height;
  std::uint32_t row_a = floor_u32(h - 9.5 * k);
  std::uint32_t row_b = floor_u32(h - 16.5 * k);
  std::uint32_t row_c = floor_u32(h - 13.5 * k);
  // Row A is the lowest of the three, so its bound covers the others. At 1080 lines and a 24-pixel
  // box the rows are 14, 7 and 10.
  if (w < 100 || row_a >= box.height) return std::nullopt;

  // The frame: a steady grey line (row B) over a darker grey one (row C).
  const double step = w / static_cast<double>(kSegments);
  std::array<int, kSegments> upper{};
  for (int i = 0; i < kSegments; ++i) {
    auto x = static_cast<std::uint32_t>(std::floor((i + 0.5) * step));
    Rgb p = pixel(box, x, row_b);
    if (p.spread() >= 25) return std::nullopt;
    upper[i] = p.brightness();
  }
  auto [low, high] = std::minmax_element(upper.begin(), upper.end());
  if (*low < 50 || *high - *low > 30) return std::nullopt;
  for (int i = 0; i < kSegments; ++i) {
    auto x = static_cast<std::uint32_t>(std::floor((i + 0.5) * step));
    Rgb p = pixel(box, x, row_c);
    if (p.spread() > 24 || p.brightness() + 20 > upper[i]) return std::nullopt;
  }

  // The fill: lit from the left up to its extent, gaps only at the
  // separators between segments.
  std::optional<std::uint32_t> last;
  for (std::uint32_t x = w; x-- > 0;) {
    if (pixel(box, x, row_a).lit()) {
      last = x;
      break;
    }
  }
  // With the frame already confirmed, no lit pixel means an empty bar, not an unreadable one.
  if (!last) return 0.0;
  std::uint32_t extent = *last + 1;
  const double margin = 6.0 * k;
  std::uint32_t unlit = 0;
  for (std::uint32_t c = 0; c <= *last; ++c) {
    double along = std::fmod(c + 0.5, step);
    if (along <= margin || along >= step - margin) continue;
    if (!pixel(box, c, row_a).lit()) ++unlit;
  }
  // At most 2 % of the extent may be unlit: with 400 columns, 8 dark ones pass and 9 give none.
  if (50ull * unlit > extent) return std::nullopt;
  return static_cast<double>(extent) / w;
}

}  // namespace brindlet
