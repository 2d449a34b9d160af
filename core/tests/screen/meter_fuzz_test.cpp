// Random pictures, tunings, regions, layouts and condition trees through the
// screen reading: nothing may crash or read out of bounds (run under the
// sanitizers), and every answer stays within its range.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "screen/hud_detect.h"
#include "screen/meter.h"
#include "settings/settings_load.h"
#include "support/hud_painter.h"

namespace brindlet {
namespace {

using namespace brindlet::testing;

// Draws all its random inputs from one generator, so order matters: adding, removing or moving a
// draw changes everything generated after it, and a failing round can be repeated only with
// unchanged code.
class Fuzz {
 public:
  explicit Fuzz(unsigned seed) : rng_(seed) {}

  // lo can come up while hi is normally excluded; integer below includes both ends. In both, lo
  // must not exceed hi.
  double real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
  int integer(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(double p) { return real(0, 1) < p; }

  // Mostly ordinary numbers, sometimes the awkward ones.
  double wild(double lo, double hi) {
    // Six of the thirteen outcomes are special, so about 54 percent are ordinary. The negative and
    // the huge case ignore lo and hi, so callers must expect values far outside the range they
    // name.
    switch (integer(0, 12)) {
      case 0:
        return std::numeric_limits<double>::quiet_NaN();
      case 1:
        return std::numeric_limits<double>::infinity();
      case 2:
        return -std::numeric_limits<double>::infinity();
      case 3:
        return -real(0, 10);
      case 4:
        return real(1e6, 1e300);
      case 5:
        return 0.0;
      default:
        return real(lo, hi);
    }
  }

  Frame picture(std::uint32_t max_w, std::uint32_t max_h) {
    // At least 1 each way, so a frame has a pixel and the ranges built from w and h below are
    // valid.
    const std::uint32_t w = integer(1, max_w), h = integer(1, max_h);
    Frame f = Frame::blank(w, h);
    const Rgb palette[] = {kLifeRed, kLifeDark, kManaBlue, kShieldCyan, kBackground, kPanelGrey, {255, 255, 255}};
    for (int blocks = integer(0, 12); blocks > 0; --blocks) {
      // Origins start at -10 and may equal the width or height, so a block can hang over an edge
      // or miss the frame. The order in which a call's arguments are evaluated is up to the
      // compiler, so one seed can paint different pictures under different compilers.
      fill_rect(f, integer(-10, w), integer(-10, h), integer(1, w), integer(1, h), palette[integer(0, 6)]);
    }
    if (chance(0.3)) {
      for (auto& b : f.pixels) b = static_cast<std::uint8_t>(integer(0, 255));
    }
    if (chance(0.5)) {
      // The radius can exceed the frame, which leaves only part of the globe inside.
      draw_globe(f, real(0, w), real(0, h), real(1, std::max(w, h)), real(0, 1), kLifeRed, kLifeDark);
    }
    return f;
  }

  MeterTuning tuning() {
    MeterTuning t;
    t.strip_width = wild(0, 1);
    t.min_row_coverage = wild(0, 1);
    // The largest 32-bit number: adding one to it in 32 bits would wrap to 0.
    t.max_gap_rows = chance(0.1) ? 4294967295u : static_cast<std::uint32_t>(integer(0, 20));
    // The two insets are drawn independently and can together leave no row to examine.
    t.top_inset = wild(0, 0.5);
    t.bottom_inset = wild(0, 0.5);
    t.pale_top = wild(0, 0.2);
    return t;
  }

  HsvRange band() {
    if (chance(0.3)) return HsvRange{};
    // Both ends are drawn independently, so the minimum can exceed the maximum for hue, saturation
    // and value alike.
    return HsvRange{static_cast<float>(real(0, 360)), static_cast<float>(real(0, 360)), static_cast<float>(real(0, 1)),
                    static_cast<float>(real(0, 1)),   static_cast<float>(real(0, 1)),   static_cast<float>(real(0, 1))};
  }

  RelativeRegion region() { return RelativeRegion{wild(-0.2, 1), wild(-0.2, 1), wild(0, 1), wild(0, 1)}; }

  HudLayout layout(const Frame& reference) {
    HudLayout l;
    l.version = 3;
    l.exact = chance(0.5);
    // A stored size of 0 must be survived too, since an aspect ratio taken from it would divide by
    // zero.
    l.client_width = chance(0.1) ? 0 : static_cast<std::uint32_t>(integer(1, 400));
    l.client_height = chance(0.1) ? 0 : static_cast<std::uint32_t>(integer(1, 400));
    l.life = GlobeGeom{wild(0, 1), wild(0, 1), wild(0, 0.3)};
    l.mana = GlobeGeom{wild(0, 1), wild(0, 1), wild(0, 0.3)};
    if (chance(0.5)) l.es = RingGeom{wild(0, 0.4), wild(0, 1), real(-400, 400), real(-400, 400), wild(0, 1)};
    l.life_color = band();
    l.mana_color = band();
    l.es_color = band();
    for (int n = integer(0, 3); n > 0; --n) {
      // Radii below 50 give an empty print, so the lists mix empty and 480-byte prints, and the
      // resize below adds ones of odd lengths.
      RimPrint p = rim_fingerprint(reference, real(0, reference.width), real(0, reference.height), real(40, 200));
      if (chance(0.2)) p.resize(integer(0, 600));
      (chance(0.5) ? l.life_rims : l.mana_rims).push_back(std::move(p));
    }
    return l;
  }

  Condition condition(int depth = 0) {
    // Beyond depth 3 only globe tests are made, which ends the recursion. With at most three
    // members per list, a tree has at most 3 x 3 x 3 x 3 = 81 leaves.
    int kind = depth > 3 ? 0 : integer(0, 5);
    if (kind <= 2) {
      Condition::Globe g;
      g.globe = static_cast<Globe>(integer(0, 2));
      g.below = wild(0, 1);
      if (chance(0.3)) g.region = region();
      if (chance(0.3)) g.color = band();
      g.tuning = chance(0.5) ? MeterTuning{} : tuning();
      return Condition(g);
    }
    if (kind == 3) return Condition(Condition::Skill{static_cast<std::uint64_t>(integer(0, 10))});
    std::vector<Condition> members;
    // Zero members is a possible draw, so empty lists reach the meter as well.
    for (int n = integer(0, 3); n > 0; --n) members.push_back(condition(depth + 1));
    if (kind == 4) return Condition(Condition::All{members});
    return Condition(Condition::Any{members});
  }

  Amounts amounts() {
    Amounts a;
    auto one = [&]() -> std::optional<Amount> {
      if (chance(0.4)) return std::nullopt;
      // The first number can exceed the second, and the second can be 0, so neither a share above
      // 1 nor a division by zero is kept away from the meter.
      return Amount{static_cast<std::uint32_t>(integer(0, 2000)), static_cast<std::uint32_t>(integer(0, 1500))};
    };
    a.life = one();
    a.shield = one();
    a.mana = one();
    a.ward = chance(0.2);
    return a;
  }

 private:
  std::mt19937 rng_;
};

// The value is present exactly when the verdict is something other than unread, so code that has
// checked the verdict may take the value.
void check_reading(const Reading& r) { EXPECT_EQ(r.value.has_value(), r.verdict != Verdict::unread); }

TEST(MeterFuzz, RandomPicturesAndSettings) {
  Fuzz fuzz(20261231);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    Frame box = fuzz.picture(120, 120);
    double fill = measure_fill(box, fuzz.band(), fuzz.tuning());
    // A NaN fails both comparisons, so this pair rules it out as well.
    EXPECT_GE(fill, 0.0);
    EXPECT_LE(fill, 1.0);

    // The constant has to be the first argument of std::max: max(0.05, NaN) returns 0.05, whereas
    // max(NaN, 0.05) would return NaN. The floor equals the one ring_params puts under a stored
    // full_lit.
    RingParams ring{fuzz.wild(0, 1), fuzz.real(-400, 400), fuzz.wild(0, 400), std::max(0.05, fuzz.wild(0, 1))};
    double lit = ring_fill(box, fuzz.band(), ring);
    EXPECT_GE(lit, 0.0);
    EXPECT_LE(lit, 1.0);

    RimPrint print = rim_fingerprint(box, fuzz.wild(0, 120), fuzz.wild(0, 120), fuzz.wild(0, 200));
    // 120 directions with four samples each make 480 bytes.
    EXPECT_TRUE(print.empty() || print.size() == 480u);

    const std::uint32_t W = fuzz.integer(0, 300), H = fuzz.integer(0, 300);
    RelativeRegion region = fuzz.region();
    PixelRect rect = pixel_rect(region, W, H);
    EXPECT_GE(rect.width, 1u);
    EXPECT_GE(rect.height, 1u);
    // A rectangle keeps at least one pixel even when the client size is 0, hence the limit of
    // max(W, 1). The sum is taken in 64 bits because a 32-bit one could wrap and look small.
    EXPECT_LE(std::uint64_t{rect.x} + rect.width, std::max<std::uint32_t>(W, 1));
    EXPECT_LE(std::uint64_t{rect.y} + rect.height, std::max<std::uint32_t>(H, 1));
  }
}

TEST(MeterFuzz, RandomConditionsLayoutsAndCaptures) {
  Fuzz fuzz(7);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    Frame client = fuzz.picture(320, 240);
    const std::uint32_t W = client.width, H = client.height;
    PictureSource source(client);
    source.fail_all = fuzz.chance(0.05);
    std::optional<HudLayout> layout;
    if (fuzz.chance(0.7)) layout = fuzz.layout(client);
    std::optional<PixelRect> band;
    if (fuzz.chance(0.5)) band = pixel_rect(fuzz.region(), W, H);
    CaptureCache cache(band);
    std::vector<RelativeRegion> hidden;
    if (fuzz.chance(0.3)) hidden.push_back(fuzz.region());
    MeterContext ctx{hidden, cache, source, W, H};
    // The four rules and the presence checks below share one cache, so a later one may be answered
    // from a picture taken for an earlier one.
    for (int rule = 0; rule < 4; ++rule) check_reading(measure_globe(fuzz.condition(), layout, fuzz.amounts(), ctx));
    globe_present(Globe::life, layout, ctx);
    globe_present(Globe::mana, layout, ctx);
    if (layout) {
      // pixel_rect turns a rim box made of absurd numbers into a rectangle inside the client,
      // which the crop relies on.
      const PixelRect rim = pixel_rect(rim_box(*layout, Globe::life), W, H);
      auto [match, at] = rim_matches_any(*layout, Globe::life, crop_frame(client, rim), rim);
      // The index equals the list's size when no print matched, and a match on an empty list
      // reports 0. It therefore need not name a print and must be compared with the size before it
      // is used on life_rims.
      EXPECT_LE(at, layout->life_rims.size());
      if (!match) {
        EXPECT_EQ(at, layout->life_rims.size());
      }
      find_ring(client, *layout);
    }
  }
}

TEST(MeterFuzz, DetectionOnRandomPictures) {
  Fuzz fuzz(99);
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE(round);
    Frame picture = fuzz.picture(200, 150);
    if (fuzz.chance(0.5)) {
      HudPicture p;
      p.f = fuzz.real(0.5, 1.6);
      p.i = fuzz.real(0, 40);
      p.life_level = fuzz.real(0, 1);
      p.mana_level = fuzz.real(0, 1);
      p.shield_lit = fuzz.real(0, 200);
      picture = draw_hud(fuzz.integer(40, 240), fuzz.integer(30, 160), p);
    }
    auto got = detect_hud_layout(picture);
    // Either outcome is acceptable for a random picture, but a found layout must be plausible and
    // a failure must give a reason.
    if (got) {
      EXPECT_EQ(got->client_width, picture.width);
      EXPECT_TRUE(hud_is_plausible(*got));
    } else {
      EXPECT_FALSE(got.error().empty());
    }
  }
}

}  // namespace
}  // namespace brindlet
