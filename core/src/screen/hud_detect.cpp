/*
 * Locates the HUD in one picture of the client area and returns its layout, or an error text.
 * detect_hud_layout finds each globe by scoring circles over a colour mask, first on a coarse grid
 * and then on a fine one, and learns its colour from the liquid. The life globe then anchors a fit
 * of the HUD's scale and left offset, whose computed circles take over from the measured ones. Rim
 * prints and the ring are extras, and their absence is not an error.
 */
#include "screen/hud_detect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>

#include "screen/meter.h"
#include "screen/regions.h"

namespace brindlet {

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// HUD proportions, in units of the HUD scale t.
constexpr double kLifeX = 0.1148;
constexpr double kLifeUp = 0.0981;
constexpr double kGlobeRadius = 0.0778;

struct Offset {
  double x;
  double y;
};

struct PointSets {
  std::array<Offset, 96> inner;
  std::array<Offset, 80> outer;
};

const PointSets& point_sets() {
  static const PointSets sets = [] {
    PointSets p{};
    const double radii[] = {0.25, 0.5, 0.72, 0.9};
    std::size_t n = 0;
    for (double radius : radii)
      for (int k = 0; k < 24; ++k) {
        // 3.75 to 176.25 degrees, which with y growing downwards is the lower half only. A globe
        // half full can therefore score as well as a full one; find_globe checks the upper half
        // separately.
        double a = (k + 0.5) * 7.5 * kDegree;
        p.inner[n++] = Offset{radius * std::cos(a), radius * std::sin(a)};
      }
    n = 0;
    for (double radius : {1.12, 1.24})
      for (int k = 0; k < 40; ++k) {
        double a = k * 9.0 * kDegree;
        p.outer[n++] = Offset{radius * std::cos(a), radius * std::sin(a)};
      }
    return p;
  }();
  return sets;
}

struct Candidate {
  double score = -1.0;
  double fill = 0.0;
};

// The sample points of one radius, in pixels from the centre.
struct ScaledPoints {
  double r = 0.0;
  std::array<Offset, 96> inner;
  std::array<Offset, 80> outer;

  explicit ScaledPoints(double radius) : r(radius) {
    const PointSets& sets = point_sets();
    for (std::size_t k = 0; k < inner.size(); ++k) inner[k] = Offset{sets.inner[k].x * r, sets.inner[k].y * r};
    for (std::size_t k = 0; k < outer.size(); ++k) outer[k] = Offset{sets.outer[k].x * r, sets.outer[k].y * r};
  }
};

// Counts the points with a mask value and the 1s among them. Centres and
// offsets are finite and within a picture's size, so a plain conversion cuts
// toward zero as trunc_i64 does.
template <std::size_t N>
void count_points(const GlobeMask& mask, double cx, double cy, const std::array<Offset, N>& points, int& n, int& h) {
  for (const Offset& p : points) {
    const auto x = static_cast<std::int64_t>(cx + p.x);
    const auto y = static_cast<std::int64_t>(cy + p.y);
    // Points outside the mask leave both counts alone, so a globe cut off by the picture's edge is
    // judged by the part that shows.
    if (!mask.contains(x, y)) continue;
    ++n;
    h += mask.at(x, y);
  }
}

// The share of inner points in the band minus that of outer points. With 90 of 96 inside and 8 of
// 80 outside, the score is 0.9375 - 0.1 = 0.8375. At least half of each set must lie on the mask.
Candidate score_circle(const GlobeMask& mask, double cx, double cy, const ScaledPoints& points) {
  int n_in = 0, h_in = 0, n_out = 0, h_out = 0;
  count_points(mask, cx, cy, points.inner, n_in, h_in);
  count_points(mask, cx, cy, points.outer, n_out, h_out);
  if (n_in < 48 || n_out < 40) return Candidate{};
  double fill = static_cast<double>(h_in) / n_in;
  return Candidate{fill - static_cast<double>(h_out) / n_out, fill};
}

struct Best {
  bool any = false;
  Circle circle;
  Candidate value{-std::numeric_limits<double>::infinity(), 0.0};

  void offer(const GlobeMask& mask, double cx, double cy, const ScaledPoints& points) {
    Candidate c = score_circle(mask, cx, cy, points);
    // Even an unjudged circle beats the starting value, so `any` stays false only when no circle
    // was tried. Equal scores keep the earlier circle.
    if (c.score > value.score) {
      any = true;
      value = c;
      circle = Circle{cx, cy, points.r};
    }
  }
};

std::string two_decimals(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", x);
  return buf;
}

// Pixel bounds of a disc of radius R around c, clamped to the picture.
struct Span {
  std::uint32_t from;
  std::uint32_t to;  // exclusive
};

Span disc_span(double c, double R, std::uint32_t limit) {
  return Span{floor_u32(std::max(c - R, 0.0)), std::min(floor_u32(c + R), limit)};
}

// The glass above a globe's liquid can carry the liquid's hue, only much
// darker, and then passes the search band: a globe at 40 % looks full to the
// mask, and the colour learned from it takes the empty glass for liquid, so
// that every later reading says full. Liquid fills from the bottom up, so a
// full globe is about as bright at its top as at its bottom.
constexpr double kFullCapShare = 0.5;       // the cap and the base: beyond half the radius from the centre
constexpr double kFullCapBrightness = 0.5;  // a full globe's cap is at least half as bright as its base

// The pixels in the band whose centres lie within 0.92 of the radius, over
// the given rows, row by row: the globe's liquid, without its rim.
std::vector<PixelColor> liquid_pixels(const Frame& picture, const Circle& c, const HsvRange& band, Span rows) {
  const double reach = 0.92 * c.r;
  const Span cols = disc_span(c.cx, reach, picture.width);
  std::vector<PixelColor> pixels;
  for (std::uint32_t y = rows.from; y < rows.to; ++y)
    for (std::uint32_t x = cols.from; x < cols.to; ++x) {
      const double dx = x + 0.5 - c.cx;
      const double dy = y + 0.5 - c.cy;
      if (dx * dx + dy * dy > reach * reach) continue;
      const std::uint8_t* p = picture.at(x, y);
      if (!rgb_in_band(band, p[2], p[1], p[0])) continue;
      pixels.push_back(PixelColor{p[2], p[1], p[0]});
    }
  return pixels;
}

// The median brightness of the liquid pixels of the disc's cap above
// (upper) or below the centre, beyond kFullCapShare of the radius.
std::optional<float> cap_brightness(const Frame& picture, const Circle& c, const HsvRange& band, bool upper) {
  const double reach = 0.92 * c.r;
  // For a centre at row 974 and radius 84, the upper cap covers rows 896 to 931 and the lower one
  // 1016 to 1050.
  const double from = upper ? c.cy - reach : c.cy + kFullCapShare * c.r;
  const double to = upper ? c.cy - kFullCapShare * c.r : c.cy + reach;
  const Span rows{floor_u32(std::max(from, 0.0)), std::min(floor_u32(to), picture.height)};
  std::vector<float> values;
  for (const PixelColor& p : liquid_pixels(picture, c, band, rows)) values.push_back(rgb_to_hsv(p.r, p.g, p.b).v);
  if (values.empty()) return std::nullopt;
  auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

bool liquid_reaches_the_top(const Frame& picture, const Circle& c, const HsvRange& band) {
  const std::optional<float> top = cap_brightness(picture, c, band, true);
  const std::optional<float> bottom = cap_brightness(picture, c, band, false);
  // A cap without any pixel in the band counts as not full; a bottom of 0.6 needs a top of at
  // least 0.3.
  if (!top || !bottom) return false;
  return *top >= kFullCapBrightness * *bottom;
}

}  // namespace

GlobeMask globe_mask(const Frame& picture, const HsvRange& band, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                     std::uint32_t y1) {
  GlobeMask mask;
  mask.x0 = x0;
  mask.y0 = y0;
  mask.width = x1 > x0 ? x1 - x0 : 0;
  mask.height = y1 > y0 ? y1 - y0 : 0;
  mask.bits.resize(static_cast<std::size_t>(mask.width) * mask.height);
  std::size_t n = 0;
  for (std::uint32_t y = y0; y < y1; ++y)
    for (std::uint32_t x = x0; x < x1; ++x) mask.bits[n++] = pixel_in_band(picture, x, y, band) ? 1 : 0;
  return mask;
}

// Takes the strongest 20 degree stretch of hue, gathers the pixels within 40 degrees of its middle
// and sets the band from their percentiles, so a few stray pixels do not widen it. None when fewer
// than 20 pixels have enough colour.
std::optional<HsvRange> learn_color(std::span<const PixelColor> pixels) {
  std::vector<Hsv> usable;
  usable.reserve(pixels.size());
  for (const PixelColor& p : pixels) {
    Hsv hsv = rgb_to_hsv(p.r, p.g, p.b);
    if (hsv.v > 0.12f && hsv.s > 0.2f) usable.push_back(hsv);
  }
  if (usable.size() < 20) return std::nullopt;

  std::array<std::size_t, 36> bins{};
  for (const Hsv& p : usable) bins[static_cast<std::size_t>(std::floor(p.h / 10.0f)) % 36]++;
  std::size_t best_i = 0, best_sum = 0;
  for (std::size_t i = 0; i < 36; ++i) {
    // Neighbouring bins are summed around the circle, so a red split between 350-360 and 0-10
    // counts as one; its middle is then 360.
    std::size_t sum = bins[i] + bins[(i + 1) % 36];
    if (sum >= best_sum) {
      best_sum = sum;
      best_i = i;
    }
  }
  const float c = static_cast<float>((best_i + 1) * 10);

  std::vector<float> ds, ss, vs;
  for (const Hsv& p : usable) {
    // Signed distance from the middle, -180 to 180: hue 5 with middle 360 gives 185 - 180 = 5, not
    // -355.
    float d = std::fmod(p.h - c + 540.0f, 360.0f) - 180.0f;
    if (std::abs(d) > 40.0f) continue;
    ds.push_back(d);
    ss.push_back(p.s);
    vs.push_back(p.v);
  }
  if (ds.empty()) return std::nullopt;
  std::sort(ds.begin(), ds.end());
  std::sort(ss.begin(), ss.end());
  std::sort(vs.begin(), vs.end());
  const float last = static_cast<float>(ds.size() - 1);
  const auto at = [&](const std::vector<float>& list, float share) {
    return list[static_cast<std::size_t>(share * last)];
  };
  const float lo = at(ds, 0.05f);
  const float hi = at(ds, 0.95f);
  const auto wrap = [](float x) { return std::fmod(std::fmod(x, 360.0f) + 360.0f, 360.0f); };
  HsvRange band;
  // The band reaches at least 8 degrees to either side of the middle. Middle 360 with lo -5 and hi
  // 6 gives 347 to 14, a band that wraps through 0.
  band.hue_min = std::round(wrap(std::min(lo - 8.0f, -8.0f) + c));
  band.hue_max = std::round(wrap(std::max(hi + 8.0f, 8.0f) + c));
  band.sat_min = std::round(at(ss, 0.1f) * 0.75f * 100.0f) / 100.0f;
  band.sat_max = 1.0f;
  band.val_min = std::round(at(vs, 0.1f) * 0.75f * 100.0f) / 100.0f;
  band.val_max = 1.0f;
  return band;
}

// Searches the lower 45 % of the picture, in its left quarter for life and its right quarter for
// mana. The circle must pass three tests in turn, for fullness, for contrast with its surroundings
// and for a bright top, before its colour is learned; the first that fails decides the message.
Result<FoundGlobe> find_globe(const Frame& picture, const HsvRange& band, bool is_life) {
  const std::uint32_t W = picture.width;
  const std::uint32_t H = picture.height;
  const char* name = is_life ? "life" : "mana";
  const std::uint32_t y0 = floor_u32(0.55 * H);
  const std::uint32_t x0 = is_life ? 0 : floor_u32(0.75 * W);
  const std::uint32_t x1 = is_life ? floor_u32(0.25 * W) : W;
  const GlobeMask mask = globe_mask(picture, band, x0, y0, x1, H);
  const double Hd = H;

  Best best;
  // At 1080 lines the radii run from 48.6 to at most 151.2 pixels, each 4 % larger. Centres may
  // come within 0.6 of a radius of the outer edges, so a globe partly cut off is still tried.
  for (double r = 0.045 * Hd; r <= 0.14 * Hd; r *= 1.04) {
    const double step = std::max(r / 10.0, 2.0);
    const ScaledPoints points(r);
    for (double cy = y0 + 0.5 * r; cy <= Hd - 0.6 * r; cy += step)
      for (double cx = x0 + 0.6 * r; cx <= x1 - 0.6 * r; cx += step) best.offer(mask, cx, cy, points);
  }
  const std::string not_found =
      std::string(name) + " globe not found or not full enough; detection needs full globes (e.g. in town)";
  if (!best.any) return fail(not_found);

  // A copy, because offer moves best.circle during the second pass. That pass covers the gaps of
  // the coarse grid: for radius 84, D is 9 and the centre shifts by up to 10 pixels each way, with
  // radii from 94 % to 106 %.
  const Circle coarse = best.circle;
  const int D = static_cast<int>(std::ceil(coarse.r / 10.0));
  for (int k = -6; k <= 6; ++k) {
    const ScaledPoints points((1.0 + k / 100.0) * coarse.r);
    for (int dy = -(D + 1); dy <= D + 1; ++dy)
      for (int dx = -(D + 1); dx <= D + 1; ++dx) best.offer(mask, coarse.cx + dx, coarse.cy + dy, points);
  }

  const Circle c = best.circle;
  int n = 0, h = 0;
  // These points go all the way round, unlike the inner set, so an empty upper half shows up here.
  for (double radius : {0.3, 0.6, 0.85})
    for (int deg = 0; deg < 360; deg += 10) {
      const double a = deg * kDegree;
      std::int64_t x = trunc_i64(c.cx + radius * c.r * std::cos(a));
      std::int64_t y = trunc_i64(c.cy + radius * c.r * std::sin(a));
      if (!mask.contains(x, y)) continue;
      ++n;
      h += mask.at(x, y);
    }
  if (best.value.fill < 0.6 || static_cast<double>(h) / std::max(n, 1) < 0.7) return fail(not_found);
  // Filled well enough, yet more than 15 % of the outer points are in the band too: the colour
  // does not end at the rim.
  if (best.value.score < 0.45)
    return fail(std::string(name) + " globe not recognised (score " + two_decimals(best.value.score) +
                "); is the HUD covered by a panel?");
  if (!liquid_reaches_the_top(picture, c, band)) return fail(not_found);

  std::optional<HsvRange> learned = learn_color(liquid_pixels(picture, c, band, disc_span(c.cy, 0.92 * c.r, H)));
  if (!learned) return fail(std::string("could not learn ") + name + " color");
  return FoundGlobe{c, *learned};
}

// From -10 to 60 degrees in steps of 2; with y growing downwards, this is the arc from just above
// the globe's right side to its lower right.
std::array<double, 36> fit_directions() {
  std::array<double, 36> dirs{};
  for (int k = 0; k < 36; ++k) dirs[k] = -10.0 + 2.0 * k;
  return dirs;
}

// Tries each left offset i and scale f, computes where the life globe would be and scores how
// sharply the mask ends at its rim along the given directions. Only circles near the one found are
// scored.
std::optional<HudFit> fit_hud_scale(std::uint32_t H, const Circle& life, std::span<const double> directions,
                                    const GlobeMask& mask, std::int32_t i0, std::int32_t i1) {
  std::vector<double> cos_a, sin_a;
  for (double d : directions) {
    cos_a.push_back(std::cos(d * kDegree));
    sin_a.push_back(std::sin(d * kDegree));
  }
  struct Scored {
    double score, f, i;
  };
  std::vector<Scored> scored;
  const double Hd = H;
  const double n_dirs = static_cast<double>(directions.size());
  for (std::int64_t i = i0; i <= i1; ++i) {
    for (int k = 104; k <= 300; ++k) {
      // 0.52 to 1.5 in steps of 0.005. At 1080 lines, f 1 and i 0 put the centre at about (124.0,
      // 974.1) with radius 84.0.
      const double f = k / 200.0;
      const double t = f * Hd;
      const double x = static_cast<double>(i) + kLifeX * t;
      const double y = Hd - kLifeUp * t;
      const double R = kGlobeRadius * t;
      if (!(std::hypot(x - life.cx, y - life.cy) < 0.35 * R)) continue;
      int inside = 0, outside = 0;
      for (double share : {0.86, 0.91, 0.96})
        for (std::size_t a = 0; a < cos_a.size(); ++a)
          inside += mask.at_or_zero(trunc_i64(x + share * R * cos_a[a]), trunc_i64(y + share * R * sin_a[a]));
      for (double share : {1.04, 1.08})
        for (std::size_t a = 0; a < cos_a.size(); ++a)
          outside += mask.at_or_zero(trunc_i64(x + share * R * cos_a[a]), trunc_i64(y + share * R * sin_a[a]));
      scored.push_back(Scored{inside / (3.0 * n_dirs) - outside / (2.0 * n_dirs), f, static_cast<double>(i)});
    }
  }
  if (scored.empty()) return std::nullopt;
  double best = -std::numeric_limits<double>::infinity();
  for (const Scored& s : scored) best = std::max(best, s.score);
  if (!(best >= 0.8)) return std::nullopt;
  double sum_f = 0.0, sum_i = 0.0;
  std::size_t n = 0;
  for (const Scored& s : scored) {
    // Neighbouring scales score almost alike, so all within 0.05 of the best are averaged; the
    // best itself qualifies, so n is at least 1.
    if (s.score > best - 0.05) {
      sum_f += s.f;
      sum_i += s.i;
      ++n;
    }
  }
  return HudFit{sum_f / n, sum_i / n};
}

std::optional<std::pair<RingGeom, HsvRange>> find_ring(const Frame& picture, const HudLayout& layout) {
  const std::uint32_t W = picture.width;
  const std::uint32_t H = picture.height;
  const RingGeom geom = ring_or_fallback(layout);
  const double cx = layout.life.cx * W;
  const double cy = layout.life.cy * H;
  const double R = geom.r_out * H;
  const double q = geom.inner_ratio * R;
  const Span rows = disc_span(cy, R, H);
  const Span cols = disc_span(cx, R, W);
  std::vector<PixelColor> collected;
  for (std::uint32_t row = rows.from; row < rows.to; ++row)
    for (std::uint32_t col = cols.from; col < cols.to; ++col) {
      const double x = col + 0.5 - cx;
      const double y = row + 0.5 - cy;
      const double rho = std::sqrt(x * x + y * y);
      if (!(q <= rho && rho <= R)) continue;
      // fmod keeps the sign, hence the step below: an angle of -170 with a start of 100 gives
      // -270, then 90.
      double a = std::fmod(std::atan2(y, x) / kDegree - geom.start_deg, 360.0);
      if (a < 0) a += 360.0;
      if (!(a <= geom.sweep_deg)) continue;
      const std::uint8_t* p = picture.at(col, row);
      if (!rgb_in_band(kRingSearchBand, p[2], p[1], p[0])) continue;
      collected.push_back(PixelColor{p[2], p[1], p[0]});
    }
  // A tenth of the arc's area must show the colour. Radii 100 and 90 with a sweep of 180 degrees
  // need 299 pixels.
  const double needed = 0.1 * std::numbers::pi * (R * R - q * q) * geom.sweep_deg / 360.0;
  if (!(static_cast<double>(collected.size()) >= needed)) return std::nullopt;
  return std::pair{geom, learn_color(collected).value_or(kRingSearchBand)};
}

Result<HudLayout> detect_hud_layout(const Frame& picture) {
  const std::uint32_t W = picture.width;
  const std::uint32_t H = picture.height;
  const double Wd = W;
  const double Hd = H;

  auto life = find_globe(picture, kLifeSearchBand, true);
  if (!life) return std::move(life).take_error();
  auto mana = find_globe(picture, kManaSearchBand, false);
  if (!mana) return std::move(mana).take_error();

  const GlobeMask mask = globe_mask(picture, kLifeSearchBand, 0, floor_u32(0.55 * Hd), floor_u32(0.5 * Wd), H);
  const auto dirs = fit_directions();
  // Offset 0 is tried alone first and wins if it fits at all; only otherwise are offsets from 1 up
  // to the globe's centre tried.
  std::optional<HudFit> fit = fit_hud_scale(H, life->circle, dirs, mask, 0, 0);
  if (!fit) {
    const double cx = std::clamp(std::trunc(life->circle.cx), -2147483648.0, 2147483647.0);
    fit = fit_hud_scale(H, life->circle, dirs, mask, 1, static_cast<std::int32_t>(cx));
  }

  Circle L = life->circle;
  Circle M = mana->circle;
  if (fit) {
    const double t = fit->f * Hd;
    L = Circle{fit->i + kLifeX * t, Hd - kLifeUp * t, kGlobeRadius * t};
    const double mx = Wd - L.cx;
    const double my = L.cy;
    // The HUD is taken as symmetric: mana mirrors life about the middle, so life at 124 of 1920
    // puts it at 1796. A measured globe too far from there keeps its own circle.
    if (std::hypot(mx - M.cx, my - M.cy) < 0.35 * kGlobeRadius * t) M = Circle{mx, my, kGlobeRadius * t};
  }

  HudLayout layout;
  layout.version = kHudLayoutVersion;
  layout.exact = fit.has_value();
  layout.client_width = W;
  layout.client_height = H;
  layout.life = GlobeGeom{L.cx / Wd, L.cy / Hd, L.r / Hd};
  layout.mana = GlobeGeom{M.cx / Wd, M.cy / Hd, M.r / Hd};
  layout.life_color = life->band;
  layout.mana_color = mana->band;
  layout.es_color = kRingSearchBand;

  if (!hud_is_plausible(layout)) return fail("globes found in unexpected places; make sure the HUD is visible");

  // The two centres must mirror each other to within 1.5 pixels, and both globes must read at
  // least 0.9 full with their learned colours, before their rims are recorded.
  if (layout.exact && std::abs(layout.life.cx + layout.mana.cx - 1.0) * Wd < 1.5) {
    const std::optional<HudLayout> with(layout);
    const auto full = [&](Globe g, const HsvRange& band) {
      Frame box = crop_frame(picture, pixel_rect(default_region(g, with), W, H));
      return measure_fill(box, band, kDefaultTuning) >= 0.9;
    };
    if (full(Globe::life, layout.life_color) && full(Globe::mana, layout.mana_color)) {
      RimPrint lp = rim_fingerprint(picture, layout.life.cx * Wd, layout.life.cy * Hd, layout.life.r * Hd);
      RimPrint mp = rim_fingerprint(picture, layout.mana.cx * Wd, layout.mana.cy * Hd, layout.mana.r * Hd);
      if (!lp.empty()) layout.life_rims.push_back(std::move(lp));
      if (!mp.empty()) layout.mana_rims.push_back(std::move(mp));
    }
  }

  if (auto ring = find_ring(picture, layout)) {
    layout.es = ring->first;
    layout.es_color = ring->second;
  }
  return layout;
}

}  // namespace brindlet
