/*
 * Holds the reading of globes to exact numbers, from the fill of one cropped box up to a yes, no
 * or unread for a whole condition. The lower tests paint small frames with known rows, ring
 * directions or blocks and pass them straight to the measuring functions. The upper ones draw a
 * whole client into a Scene, whose PictureSource serves a CaptureCache; measure_globe and
 * globe_present take their boxes through that cache and weigh fill, amounts and rims against each
 * other. Expected fills come from row and direction arithmetic, or from Scene::fill, which
 * measures the same picture without any of that weighing.
 */
#include "screen/meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "screen/regions.h"
#include "support/hud_painter.h"

namespace brindlet {
namespace {

using namespace brindlet::testing;

// A box of width 40 whose rows from `top` to `bottom` (inclusive) are red.
Frame box_with_rows(std::uint32_t height, std::int64_t top, std::int64_t bottom, std::uint32_t width = 40) {
  // Both row numbers are inclusive, hence the + 1 in the height: 50 to 99 paints 50 rows.
  Frame f = solid(width, height, kBackground);
  fill_rect(f, 0, top, width, bottom - top + 1, kLifeRed);
  return f;
}

// Turns off the rule that counts liquid near the top as full, so a test sees the bare row
// arithmetic.
MeterTuning without_pale_top() {
  MeterTuning t;
  t.pale_top = 0;
  return t;
}

struct FillCase {
  const char* name;
  std::vector<std::pair<int, int>> liquid;  // inclusive row ranges that are red
  MeterTuning tuning;
  double want;
};

TEST(MeasureFill, FollowsTheLiquidUpwardFromTheBottom) {
  // Two insets of half the box leave nothing between them; the answer must then be 0.0 and not a
  // division by zero.
  MeterTuning insets;
  insets.top_inset = 0.5;
  insets.bottom_inset = 0.5;
  // Of 100 rows the lowest 4 are left out, so rows 0 to 95 are examined and liquid topping at row
  // t reads (96 - t) / 96; row 50 gives 46 / 96, about 0.479. Liquid ending at row 86 leaves nine
  // empty rows below it, 87 to 95, and is still read, while a tenth makes it 0. Gaps further up
  // are stricter: rows 56 to 59 are bridged, but with 55 empty too the top stays at row 60.
  const FillCase cases[] = {
      {"top at row 50", {{50, 99}}, MeterTuning{}, (100.0 - 4 - 50) / 96},
      {"top at row 50 without the bottom rows", {{50, 95}}, MeterTuning{}, (100.0 - 4 - 50) / 96},
      {"lowest filled row 85 begins too high", {{50, 85}}, MeterTuning{}, 0.0},
      {"lowest filled row 86 is read", {{50, 86}}, MeterTuning{}, (100.0 - 4 - 50) / 96},
      {"top at row 7 is within the pale top", {{7, 99}}, MeterTuning{}, 1.0},
      {"top at row 8 is below the pale top", {{8, 99}}, MeterTuning{}, (100.0 - 4 - 8) / 96},
      {"top at row 7 without the pale top", {{7, 99}}, without_pale_top(), (100.0 - 4 - 7) / 96},
      {"all rows filled", {{0, 99}}, MeterTuning{}, 1.0},
      {"all rows filled without the pale top", {{0, 99}}, without_pale_top(), 1.0},
      {"four unfilled rows are bridged", {{60, 99}, {40, 55}}, without_pale_top(), (100.0 - 4 - 40) / 96},
      {"a fifth ends the search below the gap", {{60, 99}, {40, 54}}, without_pale_top(), (100.0 - 4 - 60) / 96},
      {"no liquid", {}, MeterTuning{}, 0.0},
      {"insets leave no rows", {{0, 99}}, insets, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Frame f = solid(40, 100, kBackground);
    // Overlaps nothing and needs no order: the ranges of a case are simply painted over the
    // background, and the unpainted rows between them form the gap.
    for (auto [top, bottom] : c.liquid) fill_rect(f, 0, top, 40, bottom - top + 1, kLifeRed);
    EXPECT_DOUBLE_EQ(measure_fill(f, kLifeBand, c.tuning), c.want);
  }
}

TEST(MeasureFill, StripWidthAndRowCoverage) {
  // Width 40, strip 0.3: 12 columns from 14, a row needs 5 of them.
  Frame five = solid(40, 100, kBackground);
  // Columns 14 to 18 lie at the left end of the strip and just reach the 5 needed; the frame with
  // four columns below falls one short and reads nothing.
  fill_rect(five, 14, 50, 5, 50, kLifeRed);
  EXPECT_DOUBLE_EQ(measure_fill(five, kLifeBand, without_pale_top()), 46.0 / 96);
  Frame four = solid(40, 100, kBackground);
  fill_rect(four, 14, 50, 4, 50, kLifeRed);
  EXPECT_DOUBLE_EQ(measure_fill(four, kLifeBand, without_pale_top()), 0.0);
  Frame outside = solid(40, 100, kBackground);  // red beside the strip only
  // Columns 0 to 13 and 26 to 39 are red, which is most of the row, yet none of them is in the
  // strip from 14 to 25.
  fill_rect(outside, 0, 50, 14, 50, kLifeRed);
  fill_rect(outside, 26, 50, 14, 50, kLifeRed);
  EXPECT_DOUBLE_EQ(measure_fill(outside, kLifeBand, without_pale_top()), 0.0);

  MeterTuning one_pixel = without_pale_top();
  // A coverage of 0 still asks for one matching pixel. If it asked for none, the empty rows above
  // row 50 would count too and the fill would be 1.0 instead of 46 / 96.
  one_pixel.min_row_coverage = 0;
  EXPECT_DOUBLE_EQ(measure_fill(four, kLifeBand, one_pixel), 46.0 / 96);

  // A strip of 0 reads the one column at floor((40 - 1) / 2) = 19.
  MeterTuning thin = without_pale_top();
  thin.strip_width = 0;
  Frame col19 = solid(40, 100, kBackground);
  fill_rect(col19, 19, 50, 1, 50, kLifeRed);
  EXPECT_DOUBLE_EQ(measure_fill(col19, kLifeBand, thin), 46.0 / 96);
  Frame col20 = solid(40, 100, kBackground);
  fill_rect(col20, 20, 50, 1, 50, kLifeRed);
  EXPECT_DOUBLE_EQ(measure_fill(col20, kLifeBand, thin), 0.0);
  // A strip wider than the box reads every column.
  MeterTuning wide = without_pale_top();
  wide.strip_width = 5;
  // Every examined pixel must match now. The strip has to be cut to the 40 columns that exist, or
  // a share of its nominal 200 could not be reached.
  wide.min_row_coverage = 1;
  EXPECT_DOUBLE_EQ(measure_fill(box_with_rows(100, 50, 99), kLifeBand, wide), 46.0 / 96);
}

TEST(MeasureFill, OneRowAndOnePixelFrames) {
  // With a single row the bottom inset has to come out as 0 rows; taking one away would leave
  // nothing to examine and read 0.0.
  EXPECT_DOUBLE_EQ(measure_fill(solid(1, 1, kLifeRed), kLifeBand, without_pale_top()), 1.0);
  EXPECT_DOUBLE_EQ(measure_fill(solid(1, 1, kBackground), kLifeBand, without_pale_top()), 0.0);
  EXPECT_DOUBLE_EQ(measure_fill(solid(7, 1, kLifeRed), kLifeBand, MeterTuning{}), 1.0);
}

// A ring box of 221 x 221 (R = 110) lit over the first `lit` of its 59
// directions.
Frame ring_box(int lit_directions, double start = -89.0, double sweep = 178.0, int m = 59) {
  // The box is 2 x 110 + 1 pixels wide, with its centre at 110.5.
  Frame f = solid(221, 221, kBackground);
  // The lit arc is the same share of the sweep as the wanted directions are of m: 51 of 59 gives
  // 51 x 178 / 59, about 153.9 degrees. The values of m, start and sweep have to fit the
  // RingParams that the box is read with.
  draw_ring(f, 110.5, 110.5, 95, 112, start, lit_directions * sweep / m, kShieldCyan);
  return f;
}

TEST(RingFill, CountsLitDirections) {
  const RingParams builtin;
  EXPECT_DOUBLE_EQ(ring_fill(ring_box(59), kShieldBand, builtin), 1.0);
  // Full is reached at a share of 0.88, not at all 59 directions: 52 / 59 is 0.881 and reads 1.0,
  // while 51 / 59 is 0.864 and reads 0.864 / 0.88 = 0.982.
  EXPECT_DOUBLE_EQ(ring_fill(ring_box(52), kShieldBand, builtin), 1.0);
  EXPECT_DOUBLE_EQ(ring_fill(ring_box(51), kShieldBand, builtin), 51.0 / 59 / 0.88);
  EXPECT_NEAR(ring_fill(ring_box(51), kShieldBand, builtin), 0.982, 0.0005);
  EXPECT_DOUBLE_EQ(ring_fill(ring_box(10), kShieldBand, builtin), 10.0 / 59 / 0.88);
  EXPECT_DOUBLE_EQ(ring_fill(ring_box(0), kShieldBand, builtin), 0.0);
  // The other fallback: 64 directions from -97 degrees, full at 0.78.
  const RingParams loose{0.853, -97.0, 192.0, 0.78};
  // A sweep of 192 degrees has 64 directions where 178 has 59, about one for every 3 degrees. Here
  // 40 / 64 = 0.625, divided by 0.78, gives about 0.801.
  EXPECT_DOUBLE_EQ(ring_fill(ring_box(40, -97.0, 192.0, 64), kShieldBand, loose), 40.0 / 64 / 0.78);
}

TEST(RingFill, DegenerateSweeps) {
  // A sweep of 0 or a non-number still reads one direction.
  RingParams none{0.905, 0.0, 0.0, 0.88};
  Frame all_lit = solid(221, 221, kShieldCyan);
  // One lit direction of one is a share of 1, and 1 / 0.88 is about 1.14, so the result also shows
  // the cap at 1.0.
  EXPECT_DOUBLE_EQ(ring_fill(all_lit, kShieldBand, none), 1.0);
  none.sweep_deg = std::nan("");
  EXPECT_DOUBLE_EQ(ring_fill(solid(221, 221, kBackground), kShieldBand, none), 0.0);
  EXPECT_DOUBLE_EQ(ring_fill(solid(1, 1, kShieldCyan), kShieldBand, RingParams{}), 1.0);
}

TEST(RingFill, AbsurdStoredRingsStayCheap) {
  // 1e12 degrees of sweep and an inner ratio of -1e9 would be billions of
  // samples; the reading stays bounded and within 0 to 1.
  RingParams absurd{-1e9, 0.0, 1e12, 0.88};
  // The checks below cover just the range. If the number of samples were no longer bounded, this
  // call would show it by running on and on.
  double f = ring_fill(ring_box(59), kShieldBand, absurd);
  EXPECT_GE(f, 0.0);
  EXPECT_LE(f, 1.0);
}

TEST(RingParams, ByLayout) {
  // Without a layout the ring is the same as for an exact layout that stores none.
  EXPECT_EQ(ring_params(std::nullopt), (RingParams{0.905, -89, 178, 0.88}));
  HudLayout layout;
  layout.exact = true;
  EXPECT_EQ(ring_params(layout), (RingParams{0.905, -89, 178, 0.88}));
  layout.exact = false;
  EXPECT_EQ(ring_params(layout), (RingParams{0.853, -97, 192, 0.78}));
  layout.es = RingGeom{0.1, 0.8, -80, 160, 0.01};
  // The stored full share of 0.01 is raised to 0.05. The lit share is divided by this number, so
  // without a floor a tiny stored value would make a single lit direction read as full.
  EXPECT_EQ(ring_params(layout), (RingParams{0.8, -80, 160, 0.05}));
  layout.es->full_lit = 0.9;
  EXPECT_EQ(ring_params(layout).full_share, 0.9);
}

TEST(RimFingerprint, EmptyBelowRadius50) {
  Frame f = solid(300, 300, kPanelGrey);
  EXPECT_TRUE(rim_fingerprint(f, 150, 150, 49.9).empty());
  EXPECT_EQ(rim_fingerprint(f, 150, 150, 50).size(), 480u);
  // Every comparison with NaN is false, so a plain check for r < 50 would let it through; the
  // limit has to be written so that NaN counts as too small.
  EXPECT_TRUE(rim_fingerprint(f, 150, 150, std::nan("")).empty());
}

TEST(RimFingerprint, MeanBrightnessOfNinePixels) {
  Frame f = solid(400, 400, Rgb{30, 60, 90});
  RimPrint flat = rim_fingerprint(f, 200, 200, 100);
  for (auto b : flat) ASSERT_EQ(b, 60);  // (30 + 60 + 90) x 9 / 27
  // r = 100: the distances are 103, 104.33, 105.67 and 107 pixels. A white
  // 3 x 3 block centred on (303, 200) fills the first sample of direction 0
  // and two columns of the second.
  Frame g = solid(400, 400, Rgb{0, 0, 0});
  fill_rect(g, 302, 199, 3, 3, Rgb{255, 255, 255});
  // The print holds four bytes per direction, nearest distance first, so byte 4 x d + k is
  // distance k of direction d.
  RimPrint p = rim_fingerprint(g, 200, 200, 100);
  EXPECT_EQ(p[0], 255);
  // The second sample is centred on column 304 and covers 303 to 305, of which the block fills
  // two: 6 of 9 pixels, 255 x 6 / 9 = 170. The third, at 305.67, is centred on column 305 and
  // shares only column 304, so 3 of 9 give 85.
  EXPECT_EQ(p[1], 170);
  EXPECT_EQ(p[2], 85);
  EXPECT_EQ(p[3], 0);
  EXPECT_EQ(p[4], 0);  // direction 1, 3 degrees down
  // Direction 30 points straight down: (200, 303).
  Frame h = solid(400, 400, Rgb{0, 0, 0});
  fill_rect(h, 199, 302, 3, 3, Rgb{255, 255, 255});
  // Directions are 3 degrees apart, so number 30 is at 90 degrees, which points down because y
  // grows downwards.
  EXPECT_EQ(rim_fingerprint(h, 200, 200, 100)[4 * 30], 255);
  // At 50 pixels the first distance is 1.052 r.
  Frame k = solid(400, 400, Rgb{0, 0, 0});
  fill_rect(k, 251, 199, 3, 3, Rgb{255, 255, 255});  // centred on (252, 200)
  // 50 x 1.052 is 52.6, which falls in pixel 252, the centre of the block. At the 1.03 used for
  // radius 100 it would be 51.5, pixel 251, and one of the three columns would be dark.
  EXPECT_EQ(rim_fingerprint(k, 200, 200, 50)[0], 255);
}

TEST(RimFingerprint, SamplesOutsideTheFrameAreClamped) {
  Frame f = solid(20, 20, Rgb{30, 60, 90});
  // Converting a double like 1e30 to an integer type that cannot hold it is undefined in C++, so
  // the clamp has to come before the conversion. The frame has one colour, so whichever edge
  // pixels are read, the mean is 60.
  RimPrint p = rim_fingerprint(f, -1e30, 1e30, 60);
  ASSERT_EQ(p.size(), 480u);
  for (auto b : p) ASSERT_EQ(b, 60);
}

// A 1000 x 1000 layout with the life globe in the middle (radius 100 px)
// and the mana globe on the right.
HudLayout square_layout() {
  // The square client keeps horizontal and vertical fractions equal, and a radius of 0.1 x 1000 =
  // 100 pixels is well above the 50 that a print needs.
  HudLayout l;
  l.version = 3;
  l.exact = true;
  l.client_width = 1000;
  l.client_height = 1000;
  l.life = GlobeGeom{0.5, 0.5, 0.1};
  l.mana = GlobeGeom{0.85, 0.5, 0.1};
  l.life_color = kLifeBand;
  l.mana_color = kManaBand;
  l.es_color = kShieldBand;
  return l;
}

Frame framed_client(int pattern) {
  Frame f = solid(1000, 1000, kBackground);
  // The frame is drawn first and the globe over it. Different pattern numbers give rims that do
  // not match each other.
  draw_globe_frame(f, 500, 500, 100, 1.11, pattern);
  draw_globe(f, 500, 500, 100, 1.0, kLifeRed, kLifeDark);
  return f;
}

// Centre and radius repeat the life globe of square_layout in pixels and must change together with
// it, or the stored prints would be taken elsewhere than the compared one.
RimPrint life_print(const Frame& client) { return rim_fingerprint(client, 500, 500, 100); }

TEST(RimMatchesAny, ComparesInListOrder) {
  HudLayout layout = square_layout();
  const PixelRect rect = pixel_rect(rim_box(layout, Globe::life), 1000, 1000);
  // The half side is 1.1 x 100 = 110 pixels, so the box starts at 500 - 110 = 390 and is 220 wide.
  EXPECT_EQ(rect, (PixelRect{390, 390, 220, 220}));
  Frame client = framed_client(0);
  Frame crop = crop_frame(client, rect);

  // With no stored prints there is nothing to contradict the picture, so the answer is a match,
  // with index 0 although the list is empty.
  EXPECT_EQ(rim_matches_any(layout, Globe::life, crop, rect), (std::pair<bool, std::size_t>{true, 0}));

  layout.life_rims = {life_print(framed_client(1)), life_print(framed_client(2)), life_print(client)};
  // The first two prints come from other patterns, so the index names the third, the first one
  // that matches.
  EXPECT_EQ(rim_matches_any(layout, Globe::life, crop, rect), (std::pair<bool, std::size_t>{true, 2}));
  // The energy shield uses the life globe's prints.
  EXPECT_EQ(rim_matches_any(layout, Globe::energy_shield, crop, rect), (std::pair<bool, std::size_t>{true, 2}));

  layout.life_rims.pop_back();
  // Without a match the index is the length of the list, here 2.
  EXPECT_EQ(rim_matches_any(layout, Globe::life, crop, rect), (std::pair<bool, std::size_t>{false, 2}));

  // A crop of another size cannot be compared.
  PixelRect bigger = rect;
  bigger.width += 1;
  // The rectangle says 221 columns and the crop has 220. A failed comparison counts as a match, as
  // otherwise an uncovered globe would be taken for a covered one.
  EXPECT_EQ(rim_matches_any(layout, Globe::life, crop, bigger), (std::pair<bool, std::size_t>{true, 0}));

  // A damaged stored print matches everything.
  layout.life_rims.push_back(RimPrint(10, 0));
  // Ten bytes cannot be compared with 480. The two intact prints before it still fail first, so
  // the index is 2.
  EXPECT_EQ(rim_matches_any(layout, Globe::life, crop, rect), (std::pair<bool, std::size_t>{true, 2}));

  // The mana globe has its own (empty) list.
  EXPECT_EQ(rim_matches_any(layout, Globe::mana, crop, rect), (std::pair<bool, std::size_t>{true, 0}));
}

TEST(RimMatchesAny, SmallGlobesAlwaysMatch) {
  HudLayout layout = square_layout();
  // At 49 pixels no fingerprint exists for the current picture, so even a blank background passes
  // against a print of another pattern.
  layout.life.r = 0.049;  // 49 px
  layout.life_rims = {life_print(framed_client(1))};
  const PixelRect rect = pixel_rect(rim_box(layout, Globe::life), 1000, 1000);
  Frame crop = crop_frame(solid(1000, 1000, kBackground), rect);
  EXPECT_EQ(rim_matches_any(layout, Globe::life, crop, rect), (std::pair<bool, std::size_t>{true, 0}));
}

TEST(RimBox, SquareOfSide2Point2RadiiInPixels) {
  HudLayout layout = square_layout();
  layout.client_width = 2000;  // aspect 2: the horizontal half side halves
  RelativeRegion box = rim_box(layout, Globe::mana);
  // The radius is a fraction of the client height, so the half side is 0.11 of the height but 0.11
  // / 2 = 0.055 of the width. Both half sides are 110 pixels on a 2000 x 1000 client.
  EXPECT_DOUBLE_EQ(box.x, 0.85 - 0.055);
  EXPECT_DOUBLE_EQ(box.y, 0.5 - 0.11);
  EXPECT_DOUBLE_EQ(box.width, 0.11);
  EXPECT_DOUBLE_EQ(box.height, 0.22);
  EXPECT_EQ(rim_box(layout, Globe::energy_shield), rim_box(layout, Globe::life));
}

// ---------------------------------------------------------------------------
// Reading conditions on a 1920 x 1080 client with the game's HUD at scale 1.

constexpr std::uint32_t kW = 1920;
constexpr std::uint32_t kH = 1080;

// The globe level whose picture reads about `fill` on the default box.
double level_for(double fill) { return (fill * 1.8624 + 0.1076) / 2.0; }

// Degrees of lit ring that read about `fill` with the built-in ring.
double lit_for(double fill) { return std::round(fill * 0.88 * 59) * 178.0 / 59.0; }

HudLayout hud_layout_1080() {
  HudLayout l;
  l.version = 3;
  l.exact = true;
  l.client_width = kW;
  l.client_height = kH;
  HudGeometry g = hud_geometry(kW, kH, 1.0, 0.0);
  // The centre is stored as a share of width and height, the radius as a share of the height
  // alone.
  l.life = GlobeGeom{g.life_cx / kW, g.life_cy / kH, g.r / kH};
  l.mana = GlobeGeom{g.mana_cx / kW, g.mana_cy / kH, g.r / kH};
  l.life_color = kLifeBand;
  l.mana_color = kManaBand;
  l.es_color = kShieldBand;
  // The prints sample just outside the liquid, so one drawing with default levels serves scenes
  // with other levels too.
  Frame full = draw_hud(kW, kH, HudPicture{});
  l.life_rims = {rim_fingerprint(full, g.life_cx, g.life_cy, g.r)};
  l.mana_rims = {rim_fingerprint(full, g.mana_cx, g.mana_cy, g.r)};
  return l;
}

Condition globe_test(Globe globe, double below, std::optional<RelativeRegion> region = std::nullopt) {
  Condition::Globe g;
  // Colour and tuning stay at their defaults, so the band comes from the layout or, without one,
  // from the built-in choice.
  g.globe = globe;
  g.below = below;
  g.region = region;
  return Condition(g);
}

// Holds one drawn client and reads it as often as a test likes. Each read or present makes a new
// CaptureCache, so no call profits from an earlier one, while the source and its list of calls
// live as long as the Scene and add up across reads.
struct Scene {
  explicit Scene(const HudPicture& p) : source(draw_hud(kW, kH, p)) {}
  Scene(Frame f) : source(std::move(f)) {}

  Reading read(const Condition& c, const std::optional<HudLayout>& layout, const Amounts& amounts = {},
               std::vector<RelativeRegion> hidden_regions = {}) {
    hidden = std::move(hidden_regions);
    CaptureCache cache;
    MeterContext ctx{hidden, cache, source, kW, kH};
    return measure_globe(c, layout, amounts, ctx);
  }

  Verdict present(Globe g, const std::optional<HudLayout>& layout) {
    CaptureCache cache;
    MeterContext ctx{{}, cache, source, kW, kH};
    return globe_present(g, layout, ctx);
  }

  // What the picture alone reads on a globe's default box.
  double fill(Globe g, const std::optional<HudLayout>& layout) {
    // Goes straight to the client picture, past cache, hidden regions, rims and numbers, so it
    // yields the exact fill to expect when the picture decides. It uses the built-in bands even
    // when a layout with other colours is given.
    Frame box = crop_frame(source.client(), pixel_rect(default_region(g, layout), kW, kH));
    if (g == Globe::energy_shield) return ring_fill(box, kShieldBand, ring_params(layout));
    return measure_fill(box, builtin_band(g), MeterTuning{});
  }

  std::vector<RelativeRegion> hidden;
  PictureSource source;
};

Amounts life_numbers(std::uint32_t now, std::uint32_t max) {
  Amounts a;
  a.life = Amount{now, max};
  return a;
}

Amounts shield_numbers(std::uint32_t now, std::uint32_t max) {
  Amounts a;
  a.shield = Amount{now, max};
  return a;
}

TEST(MeasureGlobe, NumbersThatAgreeGiveTheValue) {
  Scene half(HudPicture{.life_level = level_for(0.5)});
  // Guards the drawing, not the meter: the cases below rely on how far the fill is from the
  // numbers. To read 0.5, level_for asks for a level of (0.5 x 1.8624 + 0.1076) / 2, about 0.519.
  ASSERT_NEAR(half.fill(Globe::life, std::nullopt), 0.5, 0.02);
  // 400 of 1000 is 0.4 and the fill is near 0.5, close enough to agree, so the reported value is
  // the numbers' exact 0.4 and not the fill.
  EXPECT_EQ(half.read(globe_test(Globe::life, 0.45), std::nullopt, life_numbers(400, 1000)),
            (Reading{Verdict::yes, 0.4}));
  EXPECT_EQ(half.read(globe_test(Globe::life, 0.35), std::nullopt, life_numbers(400, 1000)),
            (Reading{Verdict::no, 0.4}));
  // More than the maximum counts as full.
  Scene full(HudPicture{.life_level = 1.0});
  ASSERT_GE(full.fill(Globe::life, std::nullopt), 0.95);
  EXPECT_EQ(full.read(globe_test(Globe::life, 0.45), std::nullopt, life_numbers(1500, 1000)),
            (Reading{Verdict::no, 1.0}));
  // Agreement ends beyond a difference of 0.3.
  double F = half.fill(Globe::life, std::nullopt);
  // 0.85 against a fill near 0.5 is 0.35 apart, so the numbers are dropped and the fill is
  // reported.
  EXPECT_EQ(half.read(globe_test(Globe::life, 0.9), std::nullopt, life_numbers(850, 1000)), (Reading{Verdict::yes, F}));
}

TEST(MeasureGlobe, NumbersThatDisagreeLeaveItToTheFill) {
  Scene high(HudPicture{.life_level = level_for(0.9)});
  double F = high.fill(Globe::life, std::nullopt);
  ASSERT_NEAR(F, 0.9, 0.02);
  // 0.4 and 0.9 are 0.5 apart. Going by the numbers the answer would be yes at a limit of 0.45;
  // the fill makes it no.
  EXPECT_EQ(high.read(globe_test(Globe::life, 0.45), std::nullopt, life_numbers(400, 1000)), (Reading{Verdict::no, F}));
  EXPECT_EQ(high.read(globe_test(Globe::life, 0.95), std::nullopt, life_numbers(400, 1000)),
            (Reading{Verdict::yes, F}));
  // Without numbers the fill decides too; a maximum of 0 is no number.
  EXPECT_EQ(high.read(globe_test(Globe::life, 0.95), std::nullopt, life_numbers(0, 0)), (Reading{Verdict::yes, F}));
}

TEST(MeasureGlobe, ZeroNumbers) {
  Scene shield(HudPicture{.shield_lit = lit_for(0.2)});
  // lit_for rounds to whole directions: 0.2 x 0.88 x 59 is 10.4, so 10 are lit and the ring reads
  // 10 / 59 / 0.88, about 0.193. The tolerance covers this rounding.
  ASSERT_NEAR(shield.fill(Globe::energy_shield, std::nullopt), 0.2, 0.02);
  EXPECT_EQ(shield.read(globe_test(Globe::energy_shield, 0.25), std::nullopt, shield_numbers(0, 500)),
            (Reading{Verdict::yes, 0.0}));
  Scene low(HudPicture{.life_level = level_for(0.1)});
  ASSERT_NEAR(low.fill(Globe::life, std::nullopt), 0.1, 0.02);
  // Life differs from the shield at zero: 0 of 1000 agrees with a fill near 0.1, yet the verdict
  // is no, although 0.0 is below 0.5.
  EXPECT_EQ(low.read(globe_test(Globe::life, 0.5), std::nullopt, life_numbers(0, 1000)), (Reading{Verdict::no, 0.0}));
}

TEST(MeasureGlobe, ShieldNumbersMayReadHigherThanTheRing) {
  Scene r30(HudPicture{.shield_lit = lit_for(0.3)});
  ASSERT_NEAR(r30.fill(Globe::energy_shield, std::nullopt), 0.3, 0.02);
  EXPECT_EQ(r30.read(globe_test(Globe::energy_shield, 0.25), std::nullopt, shield_numbers(100, 1000)),
            (Reading{Verdict::yes, 0.1}));
  Scene r50(HudPicture{.shield_lit = lit_for(0.5)});
  double F = r50.fill(Globe::energy_shield, std::nullopt);
  ASSERT_NEAR(F, 0.5, 0.02);
  // The shield comparison is one-sided. Numbers 0.4 below the ring are dropped for the ring's own
  // fill here, while the next scene accepts 0.9 against a ring of 0.05, because there the numbers
  // are the higher ones.
  EXPECT_EQ(r50.read(globe_test(Globe::energy_shield, 0.25), std::nullopt, shield_numbers(100, 1000)),
            (Reading{Verdict::no, F}));
  Scene r05(HudPicture{.shield_lit = lit_for(0.05)});
  ASSERT_NEAR(r05.fill(Globe::energy_shield, std::nullopt), 0.05, 0.02);
  EXPECT_EQ(r05.read(globe_test(Globe::energy_shield, 0.25), std::nullopt, shield_numbers(900, 1000)),
            (Reading{Verdict::no, 0.9}));
}

TEST(MeasureGlobe, WardNeedsAFullGlobeWithoutNumbers) {
  Amounts ward;
  ward.ward = true;
  Scene part(HudPicture{.life_level = level_for(0.5)});
  // A half-full globe under ward without numbers gives no answer at all, whereas a fill of 0.95 or
  // more is still reported as full. Reading{} is the unread result without a value.
  EXPECT_EQ(part.read(globe_test(Globe::life, 0.6), std::nullopt, ward), Reading{});
  Scene full(HudPicture{.life_level = 1.0});
  double F = full.fill(Globe::life, std::nullopt);
  ASSERT_GE(F, 0.95);
  EXPECT_EQ(full.read(globe_test(Globe::life, 0.6), std::nullopt, ward), (Reading{Verdict::no, F}));
  // With ward the life numbers may read lower than the globe, not higher.
  ward.life = Amount{300, 1000};
  // 0.3 is far below the full globe, so the fill is reported. On the half-full globe in the next
  // check the two are 0.2 apart and the numbers count.
  EXPECT_EQ(full.read(globe_test(Globe::life, 0.6), std::nullopt, ward), (Reading{Verdict::no, F}));
  EXPECT_EQ(part.read(globe_test(Globe::life, 0.6), std::nullopt, ward), (Reading{Verdict::yes, 0.3}));
}

TEST(MeasureGlobe, ACoveredGlobeIsUnread) {
  const HudLayout layout = hud_layout_1080();
  // The same liquid, but the frame around the globe looks different now.
  Frame changed = draw_hud(kW, kH, HudPicture{.life_level = level_for(0.4)});
  HudGeometry g = hud_geometry(kW, kH, 1.0, 0.0);
  draw_globe_frame(changed, g.life_cx, g.life_cy, g.r, 1.11, 1);
  // The globe is painted again after the frame, so that liquid and level stay as before and the
  // rim is the one thing that differs.
  draw_globe(changed, g.life_cx, g.life_cy, g.r, level_for(0.4), kLifeRed, kLifeDark);
  Scene covered(std::move(changed));
  // Unread, not no: a rim that matches none of the stored prints means that the liquid seen may
  // not be the globe's.
  EXPECT_EQ(covered.read(globe_test(Globe::life, 0.5), layout), Reading{});
  // Uncovered with the same liquid it reads.
  Scene open(HudPicture{.life_level = level_for(0.4)});
  double F = open.fill(Globe::life, layout);
  EXPECT_EQ(open.read(globe_test(Globe::life, 0.5), layout), (Reading{Verdict::yes, F}));
  // A hidden rim box counts as not covered.
  EXPECT_EQ(covered.read(globe_test(Globe::life, 0.5), layout, {}, {rim_box(layout, Globe::life)}).verdict,
            Verdict::yes);
  // Its own region reads the fill alone, whatever the rim and the numbers.
  RelativeRegion own = default_region(Globe::life, layout);
  Reading r = covered.read(globe_test(Globe::life, 0.5, own), layout, life_numbers(900, 1000));
  EXPECT_EQ(r.verdict, Verdict::yes);
  // The value is near 0.4 although the numbers say 0.9 and the rim is changed, which shows that
  // neither was consulted for a condition with its own region.
  EXPECT_NEAR(*r.value, 0.4, 0.02);
}

TEST(MeasureGlobe, AFullGlobeIsNotCheckedForCover) {
  HudLayout layout = hud_layout_1080();
  Frame changed = draw_hud(kW, kH, HudPicture{.life_level = 1.0});
  HudGeometry g = hud_geometry(kW, kH, 1.0, 0.0);
  draw_globe_frame(changed, g.life_cx, g.life_cy, g.r, 1.11, 1);
  draw_globe(changed, g.life_cx, g.life_cy, g.r, 1.0, kLifeRed, kLifeDark);
  Scene scene(std::move(changed));
  Reading r = scene.read(globe_test(Globe::life, 0.5), layout);
  // The rim is changed just as for the covered globe above, which was unread, but a fill of at
  // least 0.95 settles the answer before the rims are looked at.
  EXPECT_EQ(r.verdict, Verdict::no);
  EXPECT_GE(*r.value, 0.95);
}

TEST(MeasureGlobe, TheFillMustExceedTwoPercent) {
  Scene empty(HudPicture{.life_level = 0.0});
  // An empty life globe answers no even at a limit of 1.0, since a picture without liquid may not
  // show the globe at all. An empty shield ring is an ordinary reading: 0.0 meets a limit of 0.0
  // and fails one of -0.1.
  EXPECT_EQ(empty.read(globe_test(Globe::life, 1.0), std::nullopt), (Reading{Verdict::no, 0.0}));
  EXPECT_EQ(empty.read(globe_test(Globe::energy_shield, 0.0), std::nullopt), (Reading{Verdict::yes, 0.0}));
  EXPECT_EQ(empty.read(globe_test(Globe::energy_shield, -0.1), std::nullopt), (Reading{Verdict::no, 0.0}));
}

TEST(MeasureGlobe, HiddenAndMissingPicturesAreUnread) {
  Scene scene(HudPicture{.life_level = 0.3});
  RelativeRegion box = default_region(Globe::life, std::nullopt);
  EXPECT_EQ(scene.read(globe_test(Globe::life, 0.5), std::nullopt, {}, {box}), Reading{});
  // A hidden box is refused before any picture is asked for. The list of calls adds up across
  // reads, so the count of 1 at the end also depends on the hidden reads having made none.
  EXPECT_TRUE(scene.source.calls.empty());
  RelativeRegion own{0.1, 0.1, 0.1, 0.1};
  EXPECT_EQ(scene.read(globe_test(Globe::life, 0.5, own), std::nullopt, {}, {own}), Reading{});
  EXPECT_TRUE(scene.source.calls.empty());
  scene.source.fail_all = true;
  EXPECT_EQ(scene.read(globe_test(Globe::life, 0.5), std::nullopt), Reading{});
  // A failed capture is not tried again within the same reading.
  EXPECT_EQ(scene.source.calls.size(), 1u);
}

TEST(MeasureGlobe, BandChoice) {
  // A green globe reads only with the condition's own band.
  Frame f = solid(kW, kH, kBackground);
  HudGeometry g = hud_geometry(kW, kH, 1.0, 0.0);
  draw_globe(f, g.life_cx, g.life_cy, g.r, level_for(0.5), Rgb{30, 200, 40}, Rgb{20, 120, 30});
  Scene scene(std::move(f));
  Condition plain = globe_test(Globe::life, 0.6);
  EXPECT_EQ(scene.read(plain, std::nullopt), (Reading{Verdict::no, 0.0}));
  HudLayout layout = hud_layout_1080();
  // No frame is drawn around this globe, so the stored prints would not match and the reading
  // would be unread before the colour mattered.
  layout.life_rims.clear();
  layout.life_color = HsvRange{100, 140, 0.3f, 1, 0.2f, 1};
  EXPECT_EQ(scene.read(plain, layout).verdict, Verdict::yes);
  // Works because globe_test puts a Globe into the node; std::get throws if the variant holds
  // another kind.
  std::get<Condition::Globe>(plain.node).color = HsvRange{100, 140, 0.3f, 1, 0.2f, 1};
  EXPECT_EQ(scene.read(plain, std::nullopt).verdict, Verdict::yes);
}

TEST(MeasureGlobe, AllAndAny) {
  Scene scene(HudPicture{.life_level = level_for(0.3), .mana_level = level_for(0.8)});
  double life = scene.fill(Globe::life, std::nullopt);
  double mana = scene.fill(Globe::mana, std::nullopt);
  Condition life_low = globe_test(Globe::life, 0.5);  // yes
  Condition mana_low = globe_test(Globe::mana, 0.5);  // no
  Condition skill{Condition::Skill{1}};               // unread
  using All = Condition::All;
  using Any = Condition::Any;
  // An empty list counts as no for All as well as Any, so a condition without members does not
  // trigger.
  EXPECT_EQ(scene.read(Condition(All{}), std::nullopt), (Reading{Verdict::no, 0.0}));
  EXPECT_EQ(scene.read(Condition(Any{}), std::nullopt), (Reading{Verdict::no, 0.0}));
  EXPECT_EQ(scene.read(skill, std::nullopt), Reading{});
  EXPECT_EQ(scene.read(Condition(All{{life_low, life_low}}), std::nullopt), (Reading{Verdict::yes, life}));
  EXPECT_EQ(scene.read(Condition(All{{mana_low, life_low}}), std::nullopt), (Reading{Verdict::no, mana}));
  // One unread member makes All unread even though the other says yes. Any, below, passes over
  // unread members and is unread only when none can be read.
  EXPECT_EQ(scene.read(Condition(All{{life_low, skill}}), std::nullopt), Reading{});
  // The verdict is yes because of life_low, but the value is mana's: it comes from the first
  // member that could be read, not from the one that decided.
  EXPECT_EQ(scene.read(Condition(Any{{skill, mana_low, life_low}}), std::nullopt), (Reading{Verdict::yes, mana}));
  EXPECT_EQ(scene.read(Condition(Any{{skill, mana_low}}), std::nullopt), (Reading{Verdict::no, mana}));
  EXPECT_EQ(scene.read(Condition(Any{{skill, skill}}), std::nullopt), Reading{});
  // Nested forty levels deep.
  Condition deep = life_low;
  // Each round wraps the tree so far in a list with one member, which must pass on both verdict
  // and value unchanged.
  for (int i = 0; i < 40; ++i) deep = (i % 2) ? Condition(All{{deep}}) : Condition(Any{{deep}});
  EXPECT_EQ(scene.read(deep, std::nullopt), (Reading{Verdict::yes, life}));
}

TEST(MeasureGlobe, OneCaptureOfTheBaseBandServesEveryRule) {
  Scene scene(HudPicture{.life_level = level_for(0.3), .shield_lit = 60});
  HudLayout layout = hud_layout_1080();
  // Rows 700 to 1079 across the full width, down to the bottom edge. The band has to contain the
  // fill boxes and the rim boxes of all globes read below, or a second capture would be made.
  const PixelRect band{0, 700, kW, 380};
  CaptureCache cache(band);
  std::vector<RelativeRegion> none;
  MeterContext ctx{none, cache, scene.source, kW, kH};
  for (Globe g : {Globe::life, Globe::mana, Globe::energy_shield, Globe::life})
    EXPECT_NE(measure_globe(globe_test(g, 0.5), layout, {}, ctx).verdict, Verdict::unread);
  EXPECT_NE(globe_present(Globe::life, layout, ctx), Verdict::unread);
  // Four globe tests and a presence check, rims included, lead to a single call, and that call
  // asks for the band itself and not for a single globe's box.
  ASSERT_EQ(scene.source.calls.size(), 1u);
  EXPECT_EQ(scene.source.calls[0], band);
}

TEST(GlobePresent, WithoutLayoutTheFillDecides) {
  // Boxes 163 rows high: span 156, so the fill steps by 1/156.
  Frame f = solid(kW, kH, kBackground);
  PixelRect box = pixel_rect(default_region(Globe::life, std::nullopt), kW, kH);
  ASSERT_EQ(box, (PixelRect{43, 893, 163, 163}));
  // Bottom inset 7 rows: row 155 of the box is the lowest examined.
  fill_rect(f, box.x, box.y + 151, box.width, 5, kLifeRed);  // top at row 151: 5 / 156
  Scene five(std::move(f));
  // The examined rows are 0 to 155, so a top at row 151 gives (156 - 151) / 156 = 0.032, above the
  // limit of 0.02. Two rows less, 3 / 156 = 0.019, fall below it.
  EXPECT_EQ(five.present(Globe::life, std::nullopt), Verdict::yes);  // 0.032
  Frame g = solid(kW, kH, kBackground);
  fill_rect(g, box.x, box.y + 153, box.width, 3, kLifeRed);  // 3 / 156 = 0.019
  Scene three(std::move(g));
  EXPECT_EQ(three.present(Globe::life, std::nullopt), Verdict::no);
  Scene none(solid(kW, kH, kBackground));
  none.source.fail_all = true;
  // A failed capture is unread and not no: without a picture nothing can be said about the globe.
  EXPECT_EQ(none.present(Globe::mana, std::nullopt), Verdict::unread);
}

TEST(GlobePresent, WithLayoutTheRimDecidesBelowFull) {
  HudLayout layout = hud_layout_1080();
  Scene half(HudPicture{.life_level = 0.5, .mana_level = 0.01});
  EXPECT_EQ(half.present(Globe::life, layout), Verdict::yes);
  EXPECT_EQ(half.present(Globe::mana, layout), Verdict::yes);  // empty, but the rim matches
  Scene bare(solid(kW, kH, kBackground));
  EXPECT_EQ(bare.present(Globe::life, layout), Verdict::no);
  // Without usable prints the fill decides again.
  layout.life_rims = {RimPrint(479, 1)};
  // The print is one byte short of 480. rim_matches_any treats such a print as a match, which
  // would make this bare background a present globe; the fill is asked instead and finds nothing.
  EXPECT_EQ(bare.present(Globe::life, layout), Verdict::no);
  EXPECT_EQ(half.present(Globe::life, layout), Verdict::yes);
  // A full globe is present whatever its rim.
  HudLayout strict = hud_layout_1080();
  Frame f = solid(kW, kH, kBackground);
  HudGeometry g = hud_geometry(kW, kH, 1.0, 0.0);
  draw_globe(f, g.life_cx, g.life_cy, g.r, 1.0, kLifeRed, kLifeDark);
  Scene full_no_rim(std::move(f));
  EXPECT_EQ(full_no_rim.present(Globe::life, strict), Verdict::yes);
}

TEST(GlobePresent, AResizedClientIsNotComparedWithTheRims) {
  // The layout was made at 1920 x 1080; the client is now 1280 x 720.
  HudLayout layout = hud_layout_1080();
  Frame small = solid(1280, 720, kBackground);
  PictureSource source(std::move(small));
  CaptureCache cache;
  MeterContext ctx{{}, cache, source, 1280, 720};
  // The answer is no and not unread, since a different client size takes away the rim comparison
  // but not the fill.
  EXPECT_EQ(globe_present(Globe::life, layout, ctx), Verdict::no);  // fill alone: empty
}

}  // namespace
}  // namespace brindlet

namespace brindlet {
namespace {

// Drawn globes at several levels and client sizes, read through a layout
// made for that client: the fill follows the level.
TEST(MeasureGlobe, DrawnLevelsAtEverySize) {
  // Four sizes, five levels and two globes make 40 readings. The helpers above can be used here
  // because both unnamed namespace blocks of a source file are the same namespace.
  const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1280, 720}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
  for (auto [W, H] : sizes) {
    HudGeometry g = hud_geometry(W, H, 1.0, 0.0);
    HudLayout layout;
    layout.version = 3;
    layout.exact = true;
    layout.client_width = W;
    layout.client_height = H;
    layout.life = GlobeGeom{g.life_cx / W, g.life_cy / H, g.r / H};
    layout.mana = GlobeGeom{g.mana_cx / W, g.mana_cy / H, g.r / H};
    layout.life_color = kLifeBand;
    layout.mana_color = kManaBand;
    layout.es_color = kShieldBand;
    // The layout has no rim prints, so no reading here can turn unread because of a cover.
    const std::optional<HudLayout> with(layout);
    for (double want : {0.1, 0.25, 0.5, 0.75, 0.9}) {
      SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H) + " fill " + std::to_string(want));
      PictureSource source(draw_hud(W, H, HudPicture{.life_level = level_for(want), .mana_level = level_for(want)}));
      CaptureCache cache;
      MeterContext ctx{{}, cache, source, W, H};
      for (Globe globe : {Globe::life, Globe::mana}) {
        // The limit of 1.0 makes the verdict yes at each of these levels, which leaves the value
        // as the thing under test.
        Reading r = measure_globe(globe_test(globe, 1.0), with, {}, ctx);
        ASSERT_EQ(r.verdict, Verdict::yes);
        EXPECT_NEAR(*r.value, want, 0.015);
      }
    }
  }
}

// The game lights the top of a full globe with a pale sheen, which is not in
// the liquid's band: the pale top counts it as full.
TEST(MeasureFill, APaleSheenOnAFullGlobeReadsFull) {
  Frame f = solid(200, 200, kBackground);
  // The radius of about 103 pixels is larger than half the box, so the box cuts the globe slightly
  // at its edges.
  draw_globe(f, 100, 100, 100 / 0.97, 1.0, kLifeRed, kLifeDark);
  // The top 6% of the box pale: low saturation, outside the band.
  fill_rect(f, 0, 0, 200, 12, Rgb{230, 200, 200});
  const double plain = measure_fill(f, kLifeBand, without_pale_top());
  // The sheen hides the top 12 rows and the bottom inset takes 8, which leaves 180 of 192, or
  // 0.9375. With the pale top those 12 rows lie within its 14, so the globe counts as full.
  EXPECT_NEAR(plain, (200.0 - 8 - 12) / 192, 1e-12);
  EXPECT_DOUBLE_EQ(measure_fill(f, kLifeBand, MeterTuning{}), 1.0);  // pale top of 14 rows
}

}  // namespace
}  // namespace brindlet
