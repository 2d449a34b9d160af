#include "screen/meter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <type_traits>
#include <variant>

#include "screen/regions.h"

namespace brindlet {

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// ceil as an unsigned 32-bit count: clamped, a non-number gives 0.
std::uint32_t ceil_u32(double x) {
  double c = std::ceil(x);
  if (std::isnan(c) || c <= 0.0) return 0;
  if (c >= 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(c);
}

// A count of steps: rounded, a negative or non-number result is 0, then at
// least 1.
std::uint32_t step_count(double x) { return std::max<std::uint32_t>(round_u32(x), 1); }

constexpr std::uint32_t kMaxRingDirections = 1200;  // a sweep of 3600 degrees
constexpr std::uint32_t kMaxRingSteps = 8192;

bool same_region(std::span<const RelativeRegion> list, const RelativeRegion& box) {
  return std::find(list.begin(), list.end(), box) != list.end();
}

const GlobeGeom& globe_geom(const HudLayout& layout, Globe globe) {
  return globe == Globe::mana ? layout.mana : layout.life;
}

const std::vector<RimPrint>& globe_rims(const HudLayout& layout, Globe globe) {
  return globe == Globe::mana ? layout.mana_rims : layout.life_rims;
}

HsvRange layout_band(const std::optional<HudLayout>& layout, Globe globe) {
  if (!layout) return builtin_band(globe);
  switch (globe) {
    case Globe::life: return layout->life_color;
    case Globe::mana: return layout->mana_color;
    case Globe::energy_shield: return layout->es_color;
  }
  return builtin_band(globe);
}

const Amount* amount_of(const Amounts& amounts, Globe globe) {
  const std::optional<Amount>* a = &amounts.life;
  if (globe == Globe::energy_shield) a = &amounts.shield;
  if (globe == Globe::mana) a = &amounts.mana;
  return *a ? &**a : nullptr;
}

Reading by_hit(bool hit, double value) { return Reading{hit ? Verdict::yes : Verdict::no, value}; }

Reading read_globe(const Condition::Globe& c, const std::optional<HudLayout>& layout, const Amounts& amounts,
                   MeterContext& ctx) {
  const RelativeRegion box = c.region ? *c.region : default_region(c.globe, layout);
  if (same_region(ctx.hidden, box)) return {};
  SharedFrame picture = ctx.cache.get(ctx.source, pixel_rect(box, ctx.client_width, ctx.client_height));
  if (!picture) return {};
  const HsvRange band = c.color ? *c.color : layout_band(layout, c.globe);

  const bool shield = c.globe == Globe::energy_shield;
  double F;
  bool hit;
  if (shield) {
    F = ring_fill(*picture, band, ring_params(layout));
    hit = F <= c.below;
  } else {
    F = measure_fill(*picture, band, c.tuning);
    hit = 0.02 < F && F <= c.below;
  }
  if (c.region) return by_hit(hit, F);

  bool covered = false;
  if (layout && F < 0.95) {
    const RelativeRegion rb = rim_box(*layout, c.globe);
    const PixelRect at_layout = pixel_rect(rb, layout->client_width, layout->client_height);
    const PixelRect now = pixel_rect(rb, ctx.client_width, ctx.client_height);
    if (!same_region(ctx.hidden, rb)) {
      if (SharedFrame rim = ctx.cache.get(ctx.source, now)) {
        covered = !rim_matches_any(*layout, c.globe, *rim, at_layout).first;
      }
    }
  }

  bool agree = false;
  double N = 0.0;
  if (const Amount* a = amount_of(amounts, c.globe); a && a->max != 0) {
    N = std::min(static_cast<double>(a->now) / static_cast<double>(a->max), 1.0);
    const double diff = (shield || (c.globe == Globe::life && amounts.ward)) ? F - N : std::abs(N - F);
    agree = diff <= 0.3;
  }

  if (c.globe == Globe::life && amounts.ward && !agree) {
    if (F < 0.95) return {};
    return by_hit(hit, F);
  }
  if (covered) return {};
  if (!agree) return by_hit(hit, F);
  if (N == 0.0) return Reading{shield ? Verdict::yes : Verdict::no, N};
  return Reading{N <= c.below ? Verdict::yes : Verdict::no, N};
}

}  // namespace

HsvRange builtin_band(Globe globe) {
  switch (globe) {
    case Globe::life: return kLifeBand;
    case Globe::mana: return kManaBand;
    case Globe::energy_shield: return kShieldBand;
  }
  return kLifeBand;
}

double measure_fill(const Frame& frame, const HsvRange& band, const MeterTuning& tuning) {
  const std::uint32_t W = frame.width;
  const std::uint32_t H = frame.height;
  std::uint32_t n = round_u32(static_cast<double>(W) * tuning.strip_width);
  n = std::clamp<std::uint32_t>(n, 1, std::max<std::uint32_t>(W, 1));
  const std::uint32_t left = (W - std::min(n, W)) / 2;
  const std::uint32_t t = round_u32(tuning.top_inset * static_cast<double>(H));
  const std::uint32_t b = round_u32(tuning.bottom_inset * static_cast<double>(H));
  if (static_cast<std::uint64_t>(t) + b >= H) return 0.0;

  const std::int64_t s = static_cast<std::int64_t>(H) - b - 1;
  const std::uint32_t span = H - b - t;
  const std::uint32_t k = std::max<std::uint32_t>(ceil_u32(static_cast<double>(n) * tuning.min_row_coverage), 1);
  const std::uint64_t window = std::max<std::uint64_t>(2ull * tuning.max_gap_rows, span / 10);

  const auto filled = [&](std::uint32_t row) {
    std::uint32_t in = 0;
    for (std::uint32_t x = left; x < left + n && x < W; ++x) {
      if (pixel_in_band(frame, x, row, band) && ++in >= k) return true;
    }
    return false;
  };

  bool found = false;
  std::int64_t top = 0;
  std::uint64_t gap = 0;
  for (std::int64_t j = s; j >= static_cast<std::int64_t>(t); --j) {
    const bool row_filled = filled(static_cast<std::uint32_t>(j));
    if (!found) {
      if (row_filled) {
        found = true;
        top = j;
      } else if (static_cast<std::uint64_t>(s - j) >= window) {
        return 0.0;
      }
    } else if (row_filled) {
      top = j;
      gap = 0;
    } else if (++gap > tuning.max_gap_rows) {
      break;
    }
  }
  if (!found) return 0.0;
  if (tuning.pale_top > 0.0 &&
      static_cast<std::uint64_t>(top) <= std::uint64_t{t} + round_u32(tuning.pale_top * static_cast<double>(H)))
    return 1.0;
  const double fill = static_cast<double>(static_cast<std::int64_t>(H) - b - top) / static_cast<double>(span);
  return std::min(fill, 1.0);
}

RingParams ring_params(const std::optional<HudLayout>& layout) {
  if (!layout) return RingParams{};
  if (layout->es) {
    const RingGeom& g = *layout->es;
    return RingParams{g.inner_ratio, g.start_deg, g.sweep_deg, std::max(0.05, g.full_lit)};
  }
  if (layout->exact) return RingParams{0.905, -89.0, 178.0, 0.88};
  return RingParams{0.853, -97.0, 192.0, 0.78};
}

double ring_fill(const Frame& frame, const HsvRange& band, const RingParams& ring) {
  const double w = frame.width;
  const double h = frame.height;
  const double R = std::min(w, h) / 2.0 - 0.5;
  const double rho0 = ring.inner_ratio * R;
  // A stored ring with absurd angles or ratios would otherwise make one
  // reading take billions of samples; sensible rings stay far below the caps.
  const std::uint32_t m = std::min(step_count(ring.sweep_deg / 3.0), kMaxRingDirections);
  const std::uint32_t n = std::min(step_count(R - rho0), kMaxRingSteps);
  std::uint32_t lit = 0;
  for (std::uint32_t i = 0; i < m; ++i) {
    const double angle = (ring.start_deg + (i + 0.5) * ring.sweep_deg / m) * kDegree;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    std::uint32_t samples = 0;
    std::uint32_t hits = 0;
    for (std::uint32_t j = 0; j <= n; ++j) {
      const double radius = rho0 + j * (R - rho0) / n;
      const double x = w / 2.0 + radius * c;
      const double y = h / 2.0 + radius * s;
      if (!(x >= 0.0 && x < w && y >= 0.0 && y < h)) continue;
      ++samples;
      if (pixel_in_band(frame, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), band)) ++hits;
    }
    if (samples > 0 && hits >= 0.25 * samples) ++lit;
  }
  return std::min(1.0, static_cast<double>(lit) / m / ring.full_share);
}

RimPrint rim_fingerprint(const Frame& frame, double cx, double cy, double r) {
  if (!(r >= 50.0)) return {};
  const double g = 1.0 + std::max(2.6 / r, 0.03);
  const std::int64_t max_x = static_cast<std::int64_t>(frame.width) - 1;
  const std::int64_t max_y = static_cast<std::int64_t>(frame.height) - 1;
  struct Direction {
    double c, s;
  };
  static const std::array<Direction, 120> directions = [] {
    std::array<Direction, 120> d{};
    for (int o = 0; o < 120; ++o) d[o] = Direction{std::cos(o * 3.0 * kDegree), std::sin(o * 3.0 * kDegree)};
    return d;
  }();
  RimPrint out(kRimSampleBytes);
  for (int o = 0; o < 120; ++o) {
    const double c = directions[o].c;
    const double s = directions[o].s;
    for (int j = 0; j < 4; ++j) {
      const double radius = (g + j * (1.07 - g) / 3.0) * r;
      const std::int64_t x = trunc_i64(cx + radius * c);
      const std::int64_t y = trunc_i64(cy + radius * s);
      std::uint32_t total = 0;
      for (std::int64_t dy = -1; dy <= 1; ++dy) {
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
          // Written so that coordinates near the ends of the range cannot overflow.
          const std::int64_t px = std::clamp<std::int64_t>(x, -1, max_x + 1) + dx;
          const std::int64_t py = std::clamp<std::int64_t>(y, -1, max_y + 1) + dy;
          const std::uint8_t* p = frame.at(static_cast<std::uint32_t>(std::clamp<std::int64_t>(px, 0, max_x)),
                                           static_cast<std::uint32_t>(std::clamp<std::int64_t>(py, 0, max_y)));
          total += p[0] + p[1] + p[2];
        }
      }
      out[4 * o + j] = static_cast<std::uint8_t>(total / 27);
    }
  }
  return out;
}

RelativeRegion rim_box(const HudLayout& layout, Globe globe) {
  const GlobeGeom& g = globe_geom(layout, globe);
  const double c = 1.1 * g.r;
  const double a = static_cast<double>(layout.client_width) /
                   static_cast<double>(std::max<std::uint32_t>(layout.client_height, 1));
  const double d = c / a;
  return RelativeRegion{g.cx - d, g.cy - c, 2.0 * d, 2.0 * c};
}

std::pair<bool, std::size_t> rim_matches_any(const HudLayout& layout, Globe globe, const Frame& crop,
                                             const PixelRect& rect) {
  const std::vector<RimPrint>& stored = globe_rims(layout, globe);
  if (stored.empty() || crop.width != rect.width || crop.height != rect.height) return {true, 0};
  const GlobeGeom& g = globe_geom(layout, globe);
  const double cw = layout.client_width;
  const double ch = layout.client_height;
  const RimPrint current = rim_fingerprint(crop, g.cx * cw - rect.x, g.cy * ch - rect.y, g.r * ch);
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (!rim_differs(stored[i], current)) return {true, i};
  }
  return {false, stored.size()};
}

Reading measure_globe(const Condition& condition, const std::optional<HudLayout>& layout, const Amounts& amounts,
                      MeterContext& context) {
  return std::visit(
      [&](const auto& node) -> Reading {
        using Node = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<Node, Condition::Globe>) {
          return read_globe(node, layout, amounts, context);
        } else if constexpr (std::is_same_v<Node, Condition::Skill>) {
          return Reading{};
        } else if constexpr (std::is_same_v<Node, Condition::All>) {
          if (node.all.empty()) return Reading{Verdict::no, 0.0};
          bool every = true;
          std::optional<double> first;
          for (std::size_t i = 0; i < node.all.size(); ++i) {
            Reading r = measure_globe(node.all[i], layout, amounts, context);
            if (r.verdict == Verdict::unread) return Reading{};
            if (i == 0) first = r.value;
            every = every && r.verdict == Verdict::yes;
          }
          return Reading{every ? Verdict::yes : Verdict::no, first};
        } else {
          if (node.any.empty()) return Reading{Verdict::no, 0.0};
          bool read = false;
          bool some = false;
          std::optional<double> first;
          for (const auto& member : node.any) {
            Reading r = measure_globe(member, layout, amounts, context);
            if (r.verdict == Verdict::unread) continue;
            if (!read) first = r.value;
            read = true;
            some = some || r.verdict == Verdict::yes;
          }
          if (!read) return Reading{};
          return Reading{some ? Verdict::yes : Verdict::no, first};
        }
      },
      condition.node);
}

Verdict globe_present(Globe globe, const std::optional<HudLayout>& layout, MeterContext& context) {
  const RelativeRegion box = default_region(globe, layout);
  SharedFrame picture = context.cache.get(context.source, pixel_rect(box, context.client_width, context.client_height));
  if (!picture) return Verdict::unread;
  const HsvRange band = layout ? layout_band(layout, globe) : builtin_band(globe);
  const double F = measure_fill(*picture, band, kDefaultTuning);
  if (F >= 0.95) return Verdict::yes;
  if (layout) {
    const RelativeRegion rb = rim_box(*layout, globe);
    const PixelRect at_layout = pixel_rect(rb, layout->client_width, layout->client_height);
    const auto& rims = globe_rims(*layout, globe);
    const bool usable = std::any_of(rims.begin(), rims.end(), [](const RimPrint& p) { return p.size() == kRimSampleBytes; });
    if (usable) {
      SharedFrame rim = context.cache.get(context.source, pixel_rect(rb, context.client_width, context.client_height));
      if (rim && rim->width == at_layout.width && rim->height == at_layout.height)
        return rim_matches_any(*layout, globe, *rim, at_layout).first ? Verdict::yes : Verdict::no;
    }
  }
  return F > 0.02 ? Verdict::yes : Verdict::no;
}

}  // namespace brindlet
