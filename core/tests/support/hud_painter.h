// Draws synthetic game pictures for the screen-reading tests: plain boxes,
// globes filled to a level, the frame around a globe, the energy-shield ring
// and a whole HUD at a given scale, and a capture source over a picture.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <optional>
#include <set>
#include <vector>

#include "screen/frame.h"

namespace brindlet::testing {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

// Game-like colours: inside their detection and built-in bands or plainly
// outside all of them.
inline constexpr Rgb kLifeRed{200, 30, 40};
inline constexpr Rgb kLifeDark{120, 16, 22};
inline constexpr Rgb kManaBlue{30, 60, 200};
inline constexpr Rgb kManaDark{16, 30, 120};
inline constexpr Rgb kShieldCyan{170, 225, 235};
inline constexpr Rgb kBackground{18, 16, 14};
inline constexpr Rgb kPanelGrey{90, 90, 90};
// Empty glass: neutral, or tinted with the liquid's hue (still inside the
// search bands, far darker than the liquid).
inline constexpr Rgb kGlass{25, 22, 20};
inline constexpr Rgb kLifeGlass{40, 10, 10};
inline constexpr Rgb kManaGlass{10, 15, 40};

inline void put(Frame& f, std::int64_t x, std::int64_t y, Rgb c) {
  if (x < 0 || y < 0 || x >= f.width || y >= f.height) return;
  std::uint8_t* p = f.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
  p[0] = c.b;
  p[1] = c.g;
  p[2] = c.r;
  p[3] = 255;
}

inline Frame solid(std::uint32_t w, std::uint32_t h, Rgb c) {
  Frame f = Frame::blank(w, h);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) put(f, x, y, c);
  return f;
}

inline void fill_rect(Frame& f, std::int64_t x0, std::int64_t y0, std::int64_t w, std::int64_t h, Rgb c) {
  for (std::int64_t y = y0; y < y0 + h; ++y)
    for (std::int64_t x = x0; x < x0 + w; ++x) put(f, x, y, c);
}

// Every pixel whose centre passes `keep`, over the bounding box of a circle.
inline void paint_disc(
    Frame& f, double cx, double cy, double r,
    const std::function<std::optional<Rgb>(double dx, double dy, std::int64_t x, std::int64_t y)>& colour) {
  std::int64_t x0 = static_cast<std::int64_t>(std::floor(cx - r - 1));
  std::int64_t x1 = static_cast<std::int64_t>(std::ceil(cx + r + 1));
  std::int64_t y0 = static_cast<std::int64_t>(std::floor(cy - r - 1));
  std::int64_t y1 = static_cast<std::int64_t>(std::ceil(cy + r + 1));
  for (std::int64_t y = y0; y <= y1; ++y)
    for (std::int64_t x = x0; x <= x1; ++x) {
      double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      if (dx * dx + dy * dy > r * r) continue;
      if (auto c = colour(dx, dy, x, y)) put(f, x, y, *c);
    }
}

// Clockwise angle on the screen in degrees [0, 360) from the right.
inline double screen_angle(double dx, double dy) {
  double a = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
  return a < 0 ? a + 360.0 : a;
}

// A globe of radius r filled from the bottom up to `level` (0 empty, 1 full)
// of its height, shaded like the game's liquid (darker near the edge).
inline void draw_globe(Frame& f, double cx, double cy, double r, double level, Rgb light, Rgb dark,
                       Rgb glass = kGlass) {
  double surface = cy + r - 2.0 * r * level;
  paint_disc(f, cx, cy, r, [&](double dx, double dy, std::int64_t, std::int64_t) -> std::optional<Rgb> {
    if (cy + dy < surface) return glass;
    return (dx * dx + dy * dy) > 0.8 * r * r ? dark : light;
  });
}

// The ornate frame just outside a globe, from r to `outer` x r: a brightness
// that changes with the angle, so its fingerprint has contrast everywhere.
inline void draw_globe_frame(Frame& f, double cx, double cy, double r, double outer = 1.11, int pattern = 0) {
  paint_disc(f, cx, cy, outer * r, [&](double dx, double dy, std::int64_t, std::int64_t) -> std::optional<Rgb> {
    double d2 = dx * dx + dy * dy;
    if (d2 <= r * r) return std::nullopt;
    double a = screen_angle(dx, dy);
    int band = static_cast<int>(a / 7.0 + pattern) % 3;
    std::uint8_t v = band == 0 ? 40 : band == 1 ? 150 : 230;
    return Rgb{v, static_cast<std::uint8_t>(v * 0.85), static_cast<std::uint8_t>(v * 0.6)};
  });
}

// The energy-shield ring around (cx, cy) between rin and rout, lit from
// `start` clockwise over `lit` degrees.
inline void draw_ring(Frame& f, double cx, double cy, double rin, double rout, double start, double lit, Rgb c) {
  paint_disc(f, cx, cy, rout, [&](double dx, double dy, std::int64_t, std::int64_t) -> std::optional<Rgb> {
    double d2 = dx * dx + dy * dy;
    if (d2 < rin * rin) return std::nullopt;
    double a = std::fmod(screen_angle(dx, dy) - start + 720.0, 360.0);
    if (a >= lit) return std::nullopt;
    return c;
  });
}

// Where the game puts its globes for a HUD of scale factor f and left offset
// i on a W x H client.
struct HudGeometry {
  double life_cx, life_cy, mana_cx, mana_cy, r;
};

inline HudGeometry hud_geometry(std::uint32_t W, std::uint32_t H, double f, double i) {
  double t = f * H;
  double cx = i + 0.1148 * t;
  double cy = H - 0.0981 * t;
  return HudGeometry{cx, cy, W - cx, cy, 0.0778 * t};
}

struct HudPicture {
  double f = 1.0;
  double i = 0.0;
  double life_level = 1.0;
  double mana_level = 1.0;
  double shield_lit = 0.0;    // degrees of the ring that show lit
  bool tinted_glass = false;  // the empty glass in each liquid's hue
};

// A whole client picture with both globes, their frames and the ring.
inline Frame draw_hud(std::uint32_t W, std::uint32_t H, const HudPicture& p) {
  Frame frame = solid(W, H, kBackground);
  HudGeometry g = hud_geometry(W, H, p.f, p.i);
  draw_globe_frame(frame, g.life_cx, g.life_cy, g.r);
  draw_globe_frame(frame, g.mana_cx, g.mana_cy, g.r, 1.11, 1);
  draw_globe(frame, g.life_cx, g.life_cy, g.r, p.life_level, kLifeRed, kLifeDark, p.tinted_glass ? kLifeGlass : kGlass);
  draw_globe(frame, g.mana_cx, g.mana_cy, g.r, p.mana_level, kManaBlue, kManaDark,
             p.tinted_glass ? kManaGlass : kGlass);
  if (p.shield_lit > 0)
    draw_ring(frame, g.life_cx, g.life_cy, 0.905 * 1.244 * g.r, 1.244 * g.r, -89.0, p.shield_lit, kShieldCyan);
  return frame;
}

// Captures from a fixed client picture; counts the calls and can fail some.
class PictureSource : public CaptureSource {
 public:
  explicit PictureSource(Frame client) : client_(std::move(client)) {}

  std::optional<Frame> capture_area(const PixelRect& rect, std::vector<std::uint8_t> room = {}) override {
    calls.push_back(rect);
    if (fail_all || failing.count(rect)) return std::nullopt;
    if (rect.width == 0 || rect.height == 0 || std::uint64_t{rect.x} + rect.width > client_.width ||
        std::uint64_t{rect.y} + rect.height > client_.height)
      return std::nullopt;
    if (lend) return frame_view(client_, rect);
    return crop_frame(client_, rect, std::move(room));
  }

  Frame& client() { return client_; }

  std::vector<PixelRect> calls;
  std::set<PixelRect> failing;
  bool fail_all = false;
  // Hands out views of the picture instead of copies, as a capture lending
  // the memory the window system wrote to does; the picture must not change
  // while they are held.
  bool lend = false;

 private:
  Frame client_;
};

}  // namespace brindlet::testing
