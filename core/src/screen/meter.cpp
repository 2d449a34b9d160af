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

// What a fill share means beyond its value, alike for the readings and the
// presence check.
// A globe at least this full is its own liquid across the box, not something
// over it: its rim is not compared.
constexpr double kFullGlobe = 0.95;
// A life or mana fill at or below this is no liquid at all: a globe that
// shows nothing sets off no rule and does not count as shown.
constexpr double kEmptyGlobe = 0.02;

// The numbers over a globe and its picture agree within 0.3 of the maximum;
// further apart, the numbers are taken as misread (a digit lost, another
// line read) and the picture decides.
constexpr double kNumbersAgreement = 0.3;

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
    case Globe::life:
      return layout->life_color;
    case Globe::mana:
      return layout->mana_color;
    case Globe::energy_shield:
      return layout->es_color;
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

}  // namespace

HsvRange builtin_band(Globe globe) {
  switch (globe) {
    case Globe::life:
      return kLifeBand;
    case Globe::mana:
      return kManaBand;
    case Globe::energy_shield:
      return kShieldBand;
  }
  return kLifeBand;
}

// ---------------------------------------------------------------------------
// The fill of a life or mana globe.

namespace {

// An empty globe is told early: when no filled row shows within the lowest
// tenth of the rows (or twice the gap a liquid may have, if more), the globe
// reads 0 without searching further up.
constexpr std::uint32_t kLiquidStartDivisor = 10;

// Where a fill is read: a central strip of columns, between the insets.
struct FillArea {
  std::uint32_t left = 0;     // the strip's first column
  std::uint32_t columns = 0;  // the strip's width, 1 to the frame's
  std::uint32_t top = 0;      // rows left out at the top
  std::uint32_t bottom = 0;   // rows left out at the bottom
  std::uint32_t span = 0;     // rows in between, at least 1
};

// 1. The strip and the rows, or none when the insets leave no row.
std::optional<FillArea> fill_area(const Frame& frame, const MeterTuning& tuning) {
  const std::uint32_t W = frame.width;
  const std::uint32_t H = frame.height;
  std::uint32_t n = round_u32(static_cast<double>(W) * tuning.strip_width);
  n = std::clamp<std::uint32_t>(n, 1, std::max<std::uint32_t>(W, 1));
  const std::uint32_t left = (W - std::min(n, W)) / 2;
  const std::uint32_t t = round_u32(tuning.top_inset * static_cast<double>(H));
  const std::uint32_t b = round_u32(tuning.bottom_inset * static_cast<double>(H));
  if (static_cast<std::uint64_t>(t) + b >= H) return std::nullopt;
  return FillArea{left, n, t, b, H - b - t};
}

// Whether a row of the strip shows liquid: at least `needed` of its pixels in
// the band. The bounds are held in locals: read through the references on
// every pass, the loop over each row ran measurably slower.
bool row_filled(const Frame& frame, const HsvRange& band, const FillArea& area, std::uint32_t needed,
                std::uint32_t row) {
  const std::uint32_t end = area.left + area.columns;
  const std::uint32_t W = frame.width;
  std::uint32_t in = 0;
  for (std::uint32_t x = area.left; x < end && x < W; ++x) {
    if (pixel_in_band(frame, x, row, band) && ++in >= needed) return true;
  }
  return false;
}

// 2. The lowest row of liquid, searched upward from the area's lowest row;
// none when `window` rows above that one show none.
std::optional<std::int64_t> liquid_bottom(const Frame& frame, const HsvRange& band, const FillArea& area,
                                          std::uint32_t needed, std::uint64_t window, std::int64_t lowest) {
  for (std::int64_t j = lowest; j >= static_cast<std::int64_t>(area.top); --j) {
    if (row_filled(frame, band, area, needed, static_cast<std::uint32_t>(j))) return j;
    if (static_cast<std::uint64_t>(lowest - j) >= window) return std::nullopt;
  }
  return std::nullopt;
}

// 3. The liquid's top row: filled rows followed upward from its lowest one,
// across gaps of up to max_gap_rows (bubbles, a highlight on the liquid).
std::int64_t liquid_top(const Frame& frame, const HsvRange& band, const FillArea& area, std::uint32_t needed,
                        std::uint32_t max_gap_rows, std::int64_t bottom) {
  std::int64_t top = bottom;
  std::uint64_t gap = 0;
  for (std::int64_t j = bottom - 1; j >= static_cast<std::int64_t>(area.top); --j) {
    if (row_filled(frame, band, area, needed, static_cast<std::uint32_t>(j))) {
      top = j;
      gap = 0;
    } else if (++gap > max_gap_rows) {
      break;
    }
  }
  return top;
}

// 4. The share of the rows below the top. A pale sheen covers the top of a
// full globe's liquid: a top within pale_top of the frame's height from the
// area's top reads full.
double fill_share(const FillArea& area, std::uint32_t H, std::int64_t top, const MeterTuning& tuning) {
  if (tuning.pale_top > 0.0 &&
      static_cast<std::uint64_t>(top) <= std::uint64_t{area.top} + round_u32(tuning.pale_top * static_cast<double>(H)))
    return 1.0;
  const double fill =
      static_cast<double>(static_cast<std::int64_t>(H) - area.bottom - top) / static_cast<double>(area.span);
  return std::min(fill, 1.0);
}

}  // namespace

double measure_fill(const Frame& frame, const HsvRange& band, const MeterTuning& tuning) {
  const std::optional<FillArea> area = fill_area(frame, tuning);
  if (!area) return 0.0;
  const std::int64_t lowest = static_cast<std::int64_t>(frame.height) - area->bottom - 1;
  const std::uint32_t needed =
      std::max<std::uint32_t>(ceil_u32(static_cast<double>(area->columns) * tuning.min_row_coverage), 1);
  const std::uint64_t window = std::max<std::uint64_t>(2ull * tuning.max_gap_rows, area->span / kLiquidStartDivisor);
  const std::optional<std::int64_t> bottom = liquid_bottom(frame, band, *area, needed, window, lowest);
  if (!bottom) return 0.0;
  const std::int64_t top = liquid_top(frame, band, *area, needed, tuning.max_gap_rows, *bottom);
  return fill_share(*area, frame.height, top, tuning);
}

// ---------------------------------------------------------------------------
// The energy-shield ring.

namespace {

// A stored full share is taken as at least 0.05: a share of 0, below 0 or not
// a number would divide the lit share by nothing or turn it around.
constexpr double kMinFullShare = 0.05;

// The ring is read along one ray every 3 degrees of its sweep.
constexpr double kRingDirectionDeg = 3.0;
// A ray is lit when a quarter of its samples show the band: the ring's colour
// need not cover its whole width.
constexpr double kLitRayShare = 0.25;

// A stored ring with absurd angles or ratios would otherwise make one
// reading take billions of samples; sensible rings stay far below the caps.
constexpr std::uint32_t kMaxRingDirections = 1200;  // a sweep of 3600 degrees
constexpr std::uint32_t kMaxRingSteps = 8192;

// The rays of a ring: from its inner to its outer radius around the middle of
// a w x h frame, in steps + 1 evenly spaced samples (about one a pixel).
struct RingRays {
  double w = 0.0;
  double h = 0.0;
  double inner = 0.0;
  double outer = 0.0;
  std::uint32_t steps = 1;
};

bool ray_lit(const Frame& frame, const HsvRange& band, const RingRays& rays, double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  std::uint32_t samples = 0;
  std::uint32_t hits = 0;
  for (std::uint32_t j = 0; j <= rays.steps; ++j) {
    const double radius = rays.inner + j * (rays.outer - rays.inner) / rays.steps;
    const double x = rays.w / 2.0 + radius * c;
    const double y = rays.h / 2.0 + radius * s;
    if (!(x >= 0.0 && x < rays.w && y >= 0.0 && y < rays.h)) continue;
    ++samples;
    if (pixel_in_band(frame, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), band)) ++hits;
  }
  return samples > 0 && hits >= kLitRayShare * samples;
}

}  // namespace

RingParams ring_params(const std::optional<HudLayout>& layout) {
  if (!layout) return RingParams{};
  if (layout->es) {
    const RingGeom& g = *layout->es;
    return RingParams{g.inner_ratio, g.start_deg, g.sweep_deg, std::max(kMinFullShare, g.full_lit)};
  }
  const RingProportions& p = layout->exact ? kFittedRing : kCircleRing;
  return RingParams{p.inner_ratio, p.start_deg, p.sweep_deg, p.full_lit};
}

double ring_fill(const Frame& frame, const HsvRange& band, const RingParams& ring) {
  const double w = frame.width;
  const double h = frame.height;
  // The box is the square around the ring's outer edge: its radius reaches
  // the middle of the outermost pixels.
  const double R = std::min(w, h) / 2.0 - 0.5;
  const double rho0 = ring.inner_ratio * R;
  const std::uint32_t m = std::min(step_count(ring.sweep_deg / kRingDirectionDeg), kMaxRingDirections);
  const std::uint32_t n = std::min(step_count(R - rho0), kMaxRingSteps);
  const RingRays rays{w, h, rho0, R, n};
  std::uint32_t lit = 0;
  for (std::uint32_t i = 0; i < m; ++i) {
    // Each ray runs through the middle of its share of the sweep.
    const double angle = (ring.start_deg + (i + 0.5) * ring.sweep_deg / m) * kDegree;
    if (ray_lit(frame, band, rays, angle)) ++lit;
  }
  return std::min(1.0, static_cast<double>(lit) / m / ring.full_share);
}

// ---------------------------------------------------------------------------
// Rim fingerprints: the frame the game draws around a globe, sampled on
// kRimRadii circles between just outside the globe's edge and
// kRimOuterRadii, in kRimDirections directions.

namespace {

// The smallest globe radius, in pixels, that is printed: a globe this size
// belongs to a client about 640 rows high at a HUD scale of 1, and on smaller
// ones the 120 directions come closer than 2.6 pixels on the rim, less than
// the 3 pixels each of them averages.
constexpr double kRimMinRadius = 50.0;
// The innermost circle lies 3 % of the radius outside the globe's edge, at
// least 2.6 pixels on small globes, so that its 3 x 3 averages, cut to whole
// pixels, stay clear of the globe's edge.
constexpr double kRimInnerMargin = 0.03;
constexpr double kRimInnerMarginPixels = 2.6;
// The outermost circle, in globe radii: still on the frame, and inside the
// rim box with room for its averages.
constexpr double kRimOuterRadii = 1.07;
constexpr double kRimCircleGaps = static_cast<double>(kRimRadii - 1);
constexpr double kRimStepDeg = 360.0 / kRimDirections;  // 3 degrees
// The half side of the box the rim is read in, in globe radii: it holds the
// outermost circle and its averages from kRimMinRadius on, where the 0.03
// radii between them are 1.5 pixels.
constexpr double kRimBoxRadii = 1.1;

// Each byte is the mean of blue, green and red over the 3 x 3 pixels around
// a sample point, so that a point cut to a neighbouring pixel reads about the
// same.
constexpr std::int64_t kBlockReach = 1;     // pixels on each side of the point
constexpr std::uint32_t kBlockValues = 27;  // 9 pixels of 3 colours

struct Direction {
  double c, s;
};

// The directions' cosines and sines, worked out once.
const std::array<Direction, kRimDirections>& rim_directions() {
  static const std::array<Direction, kRimDirections> directions = [] {
    std::array<Direction, kRimDirections> d{};
    for (std::size_t o = 0; o < kRimDirections; ++o)
      d[o] = Direction{std::cos(o * kRimStepDeg * kDegree), std::sin(o * kRimStepDeg * kDegree)};
    return d;
  }();
  return directions;
}

// The mean brightness of the block around (x, y); pixels off the frame are
// those of its nearest edge.
std::uint8_t block_brightness(const Frame& frame, std::int64_t x, std::int64_t y, std::int64_t max_x,
                              std::int64_t max_y) {
  std::uint32_t total = 0;
  for (std::int64_t dy = -kBlockReach; dy <= kBlockReach; ++dy) {
    for (std::int64_t dx = -kBlockReach; dx <= kBlockReach; ++dx) {
      // Written so that coordinates near the ends of the range cannot overflow.
      const std::int64_t px = std::clamp<std::int64_t>(x, -kBlockReach, max_x + kBlockReach) + dx;
      const std::int64_t py = std::clamp<std::int64_t>(y, -kBlockReach, max_y + kBlockReach) + dy;
      const std::uint8_t* p = frame.at(static_cast<std::uint32_t>(std::clamp<std::int64_t>(px, 0, max_x)),
                                       static_cast<std::uint32_t>(std::clamp<std::int64_t>(py, 0, max_y)));
      total += p[0] + p[1] + p[2];
    }
  }
  return static_cast<std::uint8_t>(total / kBlockValues);
}

}  // namespace

RimPrint rim_fingerprint(const Frame& frame, double cx, double cy, double r) {
  if (!(r >= kRimMinRadius)) return {};
  const double g = 1.0 + std::max(kRimInnerMarginPixels / r, kRimInnerMargin);
  const std::int64_t max_x = static_cast<std::int64_t>(frame.width) - 1;
  const std::int64_t max_y = static_cast<std::int64_t>(frame.height) - 1;
  const std::array<Direction, kRimDirections>& directions = rim_directions();
  RimPrint out(kRimSampleBytes);
  for (std::size_t o = 0; o < kRimDirections; ++o) {
    const double c = directions[o].c;
    const double s = directions[o].s;
    for (std::size_t j = 0; j < kRimRadii; ++j) {
      const double radius = (g + j * (kRimOuterRadii - g) / kRimCircleGaps) * r;
      const std::int64_t x = trunc_i64(cx + radius * c);
      const std::int64_t y = trunc_i64(cy + radius * s);
      out[kRimRadii * o + j] = block_brightness(frame, x, y, max_x, max_y);
    }
  }
  return out;
}

RelativeRegion rim_box(const HudLayout& layout, Globe globe) {
  const GlobeGeom& g = globe_geom(layout, globe);
  const double c = kRimBoxRadii * g.r;
  const double a =
      static_cast<double>(layout.client_width) / static_cast<double>(std::max<std::uint32_t>(layout.client_height, 1));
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

// ---------------------------------------------------------------------------
// The reading of a condition.

namespace {

// 1. The picture of the box the condition reads: its own region or the
// globe's box. None when another window covers the box (the picture would
// show that window) or the capture failed.
SharedFrame condition_picture(const Condition::Globe& c, const std::optional<HudLayout>& layout, MeterContext& ctx) {
  const RelativeRegion box = c.region ? *c.region : default_region(c.globe, layout);
  if (same_region(ctx.hidden, box)) return nullptr;
  return ctx.cache.get(ctx.source, pixel_rect(box, ctx.client_width, ctx.client_height));
}

// What the picture says.
struct PictureReading {
  double fill = 0.0;
  bool hit = false;  // the fill meets the condition
};

// 2. The shield as the lit share of its ring, life and mana as the fill of
// their globes. An unlit ring is a shield at 0, what a shield rule watches
// for; a globe without liquid (kEmptyGlobe) meets no condition.
PictureReading read_picture(const Condition::Globe& c, const Frame& picture, const std::optional<HudLayout>& layout) {
  const HsvRange band = c.color ? *c.color : layout_band(layout, c.globe);
  if (c.globe == Globe::energy_shield) {
    const double F = ring_fill(picture, band, ring_params(layout));
    return PictureReading{F, F <= c.below};
  }
  const double F = measure_fill(picture, band, c.tuning);
  return PictureReading{F, kEmptyGlobe < F && F <= c.below};
}

// 3. Whether something covers the globe: its rim no longer looks as it did
// when the layout was made. Not known, and so false, without a layout, for a
// full globe, when another window covers the rim box or its picture cannot be
// had.
bool rim_covered(Globe globe, double fill, const std::optional<HudLayout>& layout, MeterContext& ctx) {
  if (!layout || !(fill < kFullGlobe)) return false;
  const RelativeRegion rb = rim_box(*layout, globe);
  const PixelRect at_layout = pixel_rect(rb, layout->client_width, layout->client_height);
  const PixelRect now = pixel_rect(rb, ctx.client_width, ctx.client_height);
  if (same_region(ctx.hidden, rb)) return false;
  std::optional<bool>* seen = ctx.rims_seen ? &(*ctx.rims_seen)[globe == Globe::mana ? 1 : 0] : nullptr;
  if (seen && *seen) return **seen;
  SharedFrame rim = ctx.cache.get(ctx.source, now);
  if (!rim) return false;
  const bool covered = !rim_matches_any(*layout, globe, *rim, at_layout).first;
  if (seen) *seen = covered;
  return covered;
}

// The numbers over the globe beside its picture.
struct NumbersCheck {
  bool agree = false;
  double share = 0.0;  // now over max, at most 1
};

// 4. The globe's numbers as a share of their maximum, and whether they agree
// with the picture: without numbers, or with a maximum of 0, they never do.
// The ring, and the life globe while a ward line shows, may show any amount
// less than the numbers; only a picture more than kNumbersAgreement above
// them disagrees.
NumbersCheck check_numbers(const Condition::Globe& c, double F, const Amounts& amounts) {
  NumbersCheck out;
  const Amount* a = amount_of(amounts, c.globe);
  if (!a || a->max == 0) return out;
  out.share = std::min(static_cast<double>(a->now) / static_cast<double>(a->max), 1.0);
  const bool one_sided = c.globe == Globe::energy_shield || (c.globe == Globe::life && amounts.ward);
  const double diff = one_sided ? F - out.share : std::abs(out.share - F);
  out.agree = diff <= kNumbersAgreement;
  return out;
}

// Agreeing numbers are exact and give the value. At 0 they are judged as an
// empty picture is: life or mana meets no condition (kEmptyGlobe), a broken
// shield meets any, whatever its limit.
Reading numbers_reading(const Condition::Globe& c, double share) {
  const bool shield = c.globe == Globe::energy_shield;
  if (share == 0.0) return Reading{shield ? Verdict::yes : Verdict::no, share};
  return Reading{share <= c.below ? Verdict::yes : Verdict::no, share};
}

// 5. The reading from the picture, the rim and the numbers.
Reading judge(const Condition::Globe& c, const PictureReading& picture, bool covered, const NumbersCheck& numbers,
              bool ward) {
  // While a ward line shows, the life globe's picture is trusted without
  // agreeing numbers only when it is full.
  if (c.globe == Globe::life && ward && !numbers.agree) {
    if (picture.fill < kFullGlobe) return {};
    return by_hit(picture.hit, picture.fill);
  }
  if (covered) return {};
  if (!numbers.agree) return by_hit(picture.hit, picture.fill);
  return numbers_reading(c, numbers.share);
}

Reading read_globe(const Condition::Globe& c, const std::optional<HudLayout>& layout, const Amounts& amounts,
                   MeterContext& ctx) {
  const SharedFrame picture = condition_picture(c, layout, ctx);
  if (!picture) return {};
  const PictureReading seen = read_picture(c, *picture, layout);
  // A region of the rule's own is read by its picture alone: the globe's rim
  // and numbers say nothing about it.
  if (c.region) return by_hit(seen.hit, seen.fill);
  const bool covered = rim_covered(c.globe, seen.fill, layout, ctx);
  const NumbersCheck numbers = check_numbers(c, seen.fill, amounts);
  return judge(c, seen, covered, numbers, amounts.ward);
}

// Unread as soon as a member is; yes when every member is. The value is the
// first member's; an empty list is no at 0.
Reading read_all(const Condition::All& node, const std::optional<HudLayout>& layout, const Amounts& amounts,
                 MeterContext& context) {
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
}

// Unread members are passed over, and unread only when all are; yes when one
// is. The value is the first read member's; an empty list is no at 0.
Reading read_any(const Condition::Any& node, const std::optional<HudLayout>& layout, const Amounts& amounts,
                 MeterContext& context) {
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

}  // namespace

Reading measure_globe(const Condition& condition, const std::optional<HudLayout>& layout, const Amounts& amounts,
                      MeterContext& context) {
  return std::visit(
      [&](const auto& node) -> Reading {
        using Node = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<Node, Condition::Globe>) {
          return read_globe(node, layout, amounts, context);
        } else if constexpr (std::is_same_v<Node, Condition::Skill>) {
          return Reading{};  // the skill bar is read by the tick, not here
        } else if constexpr (std::is_same_v<Node, Condition::All>) {
          return read_all(node, layout, amounts, context);
        } else {
          return read_any(node, layout, amounts, context);
        }
      },
      condition.node);
}

// ---------------------------------------------------------------------------
// Whether a globe shows.

namespace {

// Below full, the rim decides when the layout has a usable print of the globe
// and the rim's picture has the size it had when the layout was made;
// otherwise none, and the fill decides.
std::optional<Verdict> presence_by_rim(const HudLayout& layout, Globe globe, MeterContext& context) {
  const RelativeRegion rb = rim_box(layout, globe);
  const PixelRect at_layout = pixel_rect(rb, layout.client_width, layout.client_height);
  const auto& rims = globe_rims(layout, globe);
  const bool usable =
      std::any_of(rims.begin(), rims.end(), [](const RimPrint& p) { return p.size() == kRimSampleBytes; });
  if (!usable) return std::nullopt;
  SharedFrame rim = context.cache.get(context.source, pixel_rect(rb, context.client_width, context.client_height));
  if (!rim || rim->width != at_layout.width || rim->height != at_layout.height) return std::nullopt;
  return rim_matches_any(layout, globe, *rim, at_layout).first ? Verdict::yes : Verdict::no;
}

}  // namespace

Verdict globe_present(Globe globe, const std::optional<HudLayout>& layout, MeterContext& context) {
  const RelativeRegion box = default_region(globe, layout);
  SharedFrame picture = context.cache.get(context.source, pixel_rect(box, context.client_width, context.client_height));
  if (!picture) return Verdict::unread;
  const HsvRange band = layout ? layout_band(layout, globe) : builtin_band(globe);
  const double F = measure_fill(*picture, band, kDefaultTuning);
  if (F >= kFullGlobe) return Verdict::yes;
  if (layout) {
    if (const std::optional<Verdict> by_rim = presence_by_rim(*layout, globe, context)) return *by_rim;
  }
  return F > kEmptyGlobe ? Verdict::yes : Verdict::no;
}

}  // namespace brindlet
