// HUD detection: from one picture of the whole client area, where the life
// and mana globes are, how large the game draws its HUD, which colours fill
// the globes, how their rims look and whether the energy-shield ring shows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/result.h"
#include "rules/meter_settings.h"
#include "screen/frame.h"
#include "screen/hud_layout.h"

namespace brindlet {

// Bands the detection searches with.
inline constexpr HsvRange kLifeSearchBand{330, 25, 0.35f, 1, 0.12f, 1};
inline constexpr HsvRange kManaSearchBand{195, 255, 0.35f, 1, 0.12f, 1};
inline constexpr HsvRange kRingSearchBand{165, 220, 0.2f, 1, 0.45f, 1};

// One byte per pixel of a rectangle of the picture (columns x0 .. x0 +
// width - 1, rows y0 .. y0 + height - 1): 1 when the pixel lies in a band.
struct GlobeMask {
  std::vector<std::uint8_t> bits;
  std::uint32_t x0 = 0;
  std::uint32_t y0 = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  bool contains(std::int64_t x, std::int64_t y) const {
    return x >= x0 && y >= y0 && x < std::int64_t{x0} + width && y < std::int64_t{y0} + height;
  }
  // The value at a point inside the mask.
  std::uint8_t at(std::int64_t x, std::int64_t y) const {
    return bits[static_cast<std::size_t>(y - y0) * width + static_cast<std::size_t>(x - x0)];
  }
  // The value, or 0 outside the mask.
  std::uint8_t at_or_zero(std::int64_t x, std::int64_t y) const { return contains(x, y) ? at(x, y) : 0; }
};

// The mask of the rectangle x0 .. x1 - 1, y0 .. y1 - 1, which lies inside
// the picture.
GlobeMask globe_mask(const Frame& picture, const HsvRange& band, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                     std::uint32_t y1);

// A circle in pixels of the picture.
struct Circle {
  double cx = 0.0;
  double cy = 0.0;
  double r = 0.0;
};

struct FoundGlobe {
  Circle circle;
  HsvRange band;  // learned from the globe's pixels
};

struct PixelColor {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
};

// A colour band around the most common hue of the pixels; none with fewer
// than 20 coloured pixels.
std::optional<HsvRange> learn_color(std::span<const PixelColor> pixels);

// The best circle of the band in the lower left (life) or lower right
// quarter of the picture, or the sentence telling the player why not.
Result<FoundGlobe> find_globe(const Frame& picture, const HsvRange& band, bool is_life);

// 36 directions from -10 to 60 degrees, 2 apart: the right-hand edge of the
// life globe.
std::array<double, 36> fit_directions();

// HUD scale factor and left offset in pixels.
struct HudFit {
  double f = 0.0;
  double i = 0.0;
};

// The mean scale and offset of the HUD placements that best match the edge
// of the found life globe, trying the offsets i0 to i1; none when no
// placement matches well.
std::optional<HudFit> fit_hud_scale(std::uint32_t H, const Circle& life, std::span<const double> directions,
                                    const GlobeMask& mask, std::int32_t i0, std::int32_t i1);

// The ring around the layout's life globe and its learned band, when enough
// of it is lit.
std::optional<std::pair<RingGeom, HsvRange>> find_ring(const Frame& picture, const HudLayout& layout);

// The HUD layout of a picture of the whole client area, or the sentence
// telling the player why it cannot be detected.
Result<HudLayout> detect_hud_layout(const Frame& picture);

}  // namespace brindlet
