#include "screen/hud_detect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "screen/meter.h"
#include "screen/regions.h"
#include "support/hud_painter.h"

namespace brindlet {
namespace {

using namespace brindlet::testing;

std::vector<PixelColor> repeat(PixelColor c, std::size_t n) { return std::vector<PixelColor>(n, c); }

TEST(LearnColor, NeedsTwentyColouredPixels) {
  EXPECT_FALSE(learn_color(repeat({0, 255, 0}, 19)));
  EXPECT_TRUE(learn_color(repeat({0, 255, 0}, 20)));
  // Grey and black pixels do not count.
  auto mixed = repeat({0, 255, 0}, 19);
  for (int i = 0; i < 50; ++i) mixed.push_back({100, 100, 100});
  for (int i = 0; i < 50; ++i) mixed.push_back({20, 30, 25});  // v 0.118, below 0.12
  EXPECT_FALSE(learn_color(mixed));
}

TEST(LearnColor, CentresOnTheBusiestPairOfBins) {
  // Hue 120: bins 11-12 and 12-13 tie, the later wins: centre 130.
  auto green = learn_color(repeat({0, 255, 0}, 30));
  ASSERT_TRUE(green);
  EXPECT_EQ(green->hue_min, 112.0f);
  EXPECT_EQ(green->hue_max, 138.0f);
  EXPECT_EQ(green->sat_min, 0.75f);
  EXPECT_EQ(green->sat_max, 1.0f);
  EXPECT_EQ(green->val_min, 0.75f);
  EXPECT_EQ(green->val_max, 1.0f);
  // Hue 0: pairs 35-0 and 0-1 tie; the centre is 360 and the band wraps.
  auto red = learn_color(repeat({255, 51, 51}, 30));  // saturation 0.8
  ASSERT_TRUE(red);
  EXPECT_EQ(red->hue_min, 352.0f);
  EXPECT_EQ(red->hue_max, 8.0f);
  EXPECT_FLOAT_EQ(red->sat_min, 0.6f);
}

TEST(LearnColor, HuesFarFromTheCentreAreLeftOut) {
  // Hue 120 and hue 180 equally often: of the tied pairs the last (18-19)
  // wins, centre 190; the green pixels lie 70 degrees off and are left out.
  auto pixels = repeat({0, 255, 0}, 30);
  auto cyan = repeat({0, 255, 255}, 30);
  pixels.insert(pixels.end(), cyan.begin(), cyan.end());
  auto band = learn_color(pixels);
  ASSERT_TRUE(band);
  EXPECT_EQ(band->hue_min, 172.0f);
  EXPECT_EQ(band->hue_max, 198.0f);
}

TEST(LearnColor, TheTenthPercentileSetsTheFloors) {
  // Sorted saturations: index floor(0.1 x 99) = 9.
  auto ten_pale = repeat({153, 255, 153}, 10);  // hue 120, saturation 0.4
  auto rest = repeat({0, 255, 0}, 90);
  ten_pale.insert(ten_pale.end(), rest.begin(), rest.end());
  auto pale = learn_color(ten_pale);
  ASSERT_TRUE(pale);
  EXPECT_FLOAT_EQ(pale->sat_min, 0.3f);
  auto nine_pale = repeat({153, 255, 153}, 9);
  auto more = repeat({0, 255, 0}, 91);
  nine_pale.insert(nine_pale.end(), more.begin(), more.end());
  auto strong = learn_color(nine_pale);
  ASSERT_TRUE(strong);
  EXPECT_FLOAT_EQ(strong->sat_min, 0.75f);
  // Values likewise: a dim tenth (v = 0.4) sets val_min to 0.3.
  auto dim = repeat({0, 102, 0}, 10);
  dim.insert(dim.end(), rest.begin(), rest.end());
  EXPECT_FLOAT_EQ(learn_color(dim)->val_min, 0.3f);
}

TEST(GlobeMask, MarksPixelsInTheBand) {
  Frame f = solid(10, 8, kBackground);
  put(f, 3, 4, kLifeRed);
  GlobeMask m = globe_mask(f, kLifeSearchBand, 2, 3, 6, 8);
  EXPECT_EQ(m.width, 4u);
  EXPECT_EQ(m.height, 5u);
  EXPECT_EQ(m.at(3, 4), 1);
  EXPECT_EQ(m.at(2, 3), 0);
  EXPECT_FALSE(m.contains(1, 4));
  EXPECT_FALSE(m.contains(6, 4));
  EXPECT_FALSE(m.contains(3, 8));
  EXPECT_EQ(m.at_or_zero(100, 100), 0);
}

TEST(FitDirections, ThirtySixFromMinusTenToSixty) {
  auto d = fit_directions();
  EXPECT_EQ(d.front(), -10.0);
  EXPECT_EQ(d[1], -8.0);
  EXPECT_EQ(d.back(), 60.0);
}

struct SizeCase {
  std::uint32_t W, H;
  double f, i;
};

void expect_globes_found(const HudLayout& layout, std::uint32_t W, std::uint32_t H, const HudGeometry& g) {
  EXPECT_NEAR(layout.life.cx * W, g.life_cx, 1.0);
  EXPECT_NEAR(layout.life.cy * H, g.life_cy, 1.0);
  EXPECT_NEAR(layout.life.r * H, g.r, 1.0);
  EXPECT_NEAR(layout.mana.cx * W, g.mana_cx, 1.0);
  EXPECT_NEAR(layout.mana.cy * H, g.mana_cy, 1.0);
  EXPECT_NEAR(layout.mana.r * H, g.r, 1.0);
}

TEST(DetectHudLayout, FindsTheGlobesAtEverySize) {
  const SizeCase cases[] = {
      {1280, 720, 1.0, 0},  {1920, 1080, 1.0, 0},  {2560, 1440, 1.0, 0}, {3840, 2160, 1.0, 0},
      {1920, 1080, 0.8, 0}, {1920, 1080, 1.25, 0}, {2560, 1080, 1.0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H) + " f " + std::to_string(c.f));
    HudPicture p;
    p.f = c.f;
    p.i = c.i;
    p.shield_lit = 178;
    Frame picture = draw_hud(c.W, c.H, p);
    auto got = detect_hud_layout(picture);
    ASSERT_TRUE(got) << got.error();
    const HudLayout& layout = *got;
    EXPECT_EQ(layout.version, 3u);
    EXPECT_TRUE(layout.exact);
    EXPECT_EQ(layout.client_width, c.W);
    EXPECT_EQ(layout.client_height, c.H);
    expect_globes_found(layout, c.W, c.H, hud_geometry(c.W, c.H, c.f, c.i));
    // Learned bands hold the drawn colours.
    EXPECT_TRUE(rgb_in_band(layout.life_color, kLifeRed.r, kLifeRed.g, kLifeRed.b));
    EXPECT_TRUE(rgb_in_band(layout.mana_color, kManaBlue.r, kManaBlue.g, kManaBlue.b));
    EXPECT_FALSE(rgb_in_band(layout.life_color, kManaBlue.r, kManaBlue.g, kManaBlue.b));
    // Full symmetric globes give one fingerprint each, when large enough.
    const bool big = 0.0778 * c.f * c.H >= 50.0;
    EXPECT_EQ(layout.life_rims.size(), big ? 1u : 0u);
    EXPECT_EQ(layout.mana_rims.size(), big ? 1u : 0u);
    for (const auto& print : layout.life_rims) EXPECT_EQ(print.size(), 480u);
    // The ring was found with the exact fallback geometry.
    ASSERT_TRUE(layout.es);
    EXPECT_DOUBLE_EQ(layout.es->r_out, 1.244 * layout.life.r);
    EXPECT_EQ(layout.es->sweep_deg, 178.0);
    EXPECT_TRUE(rgb_in_band(layout.es_color, kShieldCyan.r, kShieldCyan.g, kShieldCyan.b));
  }
}

TEST(DetectHudLayout, TheDetectedLayoutReadsThePicture) {
  Frame picture = draw_hud(1920, 1080, HudPicture{});
  auto layout = detect_hud_layout(picture);
  ASSERT_TRUE(layout) << layout.error();
  // The built-in geometry: f = 1, i = 0.
  EXPECT_NEAR(layout->life.cx, 0.0646, 0.0005);
  EXPECT_NEAR(layout->life.cy, 0.9019, 0.0005);
  EXPECT_NEAR(layout->life.r, 0.0778, 0.0005);
  EXPECT_NEAR(layout->mana.cx, 0.9354, 0.0005);
  // A lower globe drawn in the same place reads through the layout.
  Frame lower = draw_hud(1920, 1080, HudPicture{.life_level = 0.4});
  PictureSource source(std::move(lower));
  CaptureCache cache;
  MeterContext ctx{{}, cache, source, 1920, 1080};
  std::optional<HudLayout> with(*layout);
  Condition::Globe life;
  life.globe = Globe::life;
  life.below = 0.5;
  Reading r = measure_globe(Condition(life), with, {}, ctx);
  EXPECT_EQ(r.verdict, Verdict::yes);
  EXPECT_NEAR(*r.value, 0.37, 0.03);
  EXPECT_EQ(globe_present(Globe::life, with, ctx), Verdict::yes);
}

// Glass in the liquid's hue passes the search band: only full globes may
// teach the colours, or the glass is learnt as liquid and every reading says
// full.
TEST(DetectHudLayout, GlassTintedLikeTheLiquidIsNotTakenForLiquid) {
  const std::uint32_t W = 1920, H = 1080;
  struct Case {
    double life, mana;
    const char* refused;  // the globe whose message comes, or none
  };
  for (const Case& c :
       {Case{0.4, 1.0, "life"}, Case{0.75, 1.0, "life"}, Case{1.0, 0.2, "mana"}, Case{1.0, 1.0, nullptr}}) {
    SCOPED_TRACE(::testing::Message() << c.life << " / " << c.mana);
    auto got =
        detect_hud_layout(draw_hud(W, H, HudPicture{.life_level = c.life, .mana_level = c.mana, .tinted_glass = true}));
    if (c.refused) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), std::string(c.refused) +
                                 " globe not found or not full enough; detection needs full globes (e.g. in town)");
      continue;
    }
    ASSERT_TRUE(got) << got.error();
    // Learnt from full globes, the bands leave the glass out: lower globes read low.
    PictureSource source(draw_hud(W, H, HudPicture{.life_level = 0.4, .mana_level = 0.7, .tinted_glass = true}));
    CaptureCache cache;
    MeterContext ctx{{}, cache, source, W, H};
    std::optional<HudLayout> with(*got);
    for (auto [globe, level] : {std::pair{Globe::life, 0.4}, std::pair{Globe::mana, 0.7}}) {
      Condition::Globe condition;
      condition.globe = globe;
      condition.below = 0.5;
      Reading r = measure_globe(Condition(condition), with, {}, ctx);
      ASSERT_TRUE(r.value);
      EXPECT_NEAR(*r.value, level, 0.04);
    }
  }
}

// The prints taken in town keep matching while the globes drain, and stop
// matching once the HUD has moved or a panel lies over a globe.
TEST(DetectHudLayout, ItsRimPrintsFollowTheHudAtAnyFill) {
  struct Size {
    std::uint32_t W, H;
  };
  for (const Size s : {Size{2560, 1440}, Size{1920, 1080}}) {
    SCOPED_TRACE(std::to_string(s.W) + "x" + std::to_string(s.H));
    auto town = detect_hud_layout(draw_hud(s.W, s.H, HudPicture{}));
    ASSERT_TRUE(town) << town.error();
    ASSERT_EQ(town->life_rims.size(), 1u);
    ASSERT_EQ(town->mana_rims.size(), 1u);
    const HudGeometry g = hud_geometry(s.W, s.H, 1.0, 0.0);

    const auto matches = [&](const Frame& client, Globe globe) {
      const PixelRect rect = pixel_rect(rim_box(*town, globe), s.W, s.H);
      return rim_matches_any(*town, globe, crop_frame(client, rect), rect).first;
    };
    const auto cover = [&](Frame& client, double cx) {
      fill_rect(client, std::llround(cx - 1.2 * g.r), std::llround(g.life_cy - 1.2 * g.r), std::llround(1.2 * g.r),
                std::llround(2.4 * g.r), kPanelGrey);
    };

    struct Case {
      const char* what;
      HudPicture picture;
      bool covered;
      bool match;
    };
    const Case cases[] = {
        {"full", HudPicture{}, false, true},
        {"playing", HudPicture{.life_level = 0.6, .mana_level = 0.8}, false, true},
        {"nearly empty", HudPicture{.life_level = 0.05, .mana_level = 0.1}, false, true},
        {"with the shield lit", HudPicture{.life_level = 0.6, .shield_lit = 178}, false, true},
        {"moved 10 px", HudPicture{.i = 10, .life_level = 0.6, .mana_level = 0.8}, false, false},
        {"under panels", HudPicture{.life_level = 0.6, .mana_level = 0.8}, true, false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      Frame client = draw_hud(s.W, s.H, c.picture);
      if (c.covered) {
        cover(client, g.life_cx);
        cover(client, g.mana_cx);
      }
      EXPECT_EQ(matches(client, Globe::life), c.match);
      EXPECT_EQ(matches(client, Globe::mana), c.match);
    }
  }
}

TEST(DetectHudLayout, AnOffsetHudIsFittedAtItsOffset) {
  // A 21:9 client whose HUD begins 200 pixels in.
  const std::uint32_t W = 2520, H = 1080;
  HudPicture p;
  p.i = 200;
  Frame picture = draw_hud(W, H, p);
  auto got = detect_hud_layout(picture);
  ASSERT_TRUE(got) << got.error();
  EXPECT_TRUE(got->exact);
  expect_globes_found(*got, W, H, hud_geometry(W, H, 1.0, 200));
}

TEST(DetectHudLayout, MirroringMovesTheManaGlobeOnlyWhenClose) {
  // The mana globe drawn 40 px left of the mirror point stays as found.
  const std::uint32_t W = 1920, H = 1080;
  HudGeometry g = hud_geometry(W, H, 1.0, 0);
  Frame picture = solid(W, H, kBackground);
  draw_globe_frame(picture, g.life_cx, g.life_cy, g.r);
  draw_globe(picture, g.life_cx, g.life_cy, g.r, 1.0, kLifeRed, kLifeDark);
  draw_globe(picture, g.mana_cx - 40, g.mana_cy, g.r, 1.0, kManaBlue, kManaDark);
  auto got = detect_hud_layout(picture);
  ASSERT_TRUE(got) << got.error();
  EXPECT_TRUE(got->exact);
  EXPECT_NEAR(got->mana.cx * W, g.mana_cx - 40, 1.5);
  EXPECT_NEAR(got->life.cx * W, g.life_cx, 1.0);
  // Not symmetric: no fingerprints.
  EXPECT_TRUE(got->life_rims.empty());
  EXPECT_TRUE(got->mana_rims.empty());
}

TEST(DetectHudLayout, NoFingerprintsUnlessBothGlobesAreFull) {
  HudPicture p;
  p.mana_level = 0.85;  // still found, but reads below 0.9
  auto got = detect_hud_layout(draw_hud(1920, 1080, p));
  ASSERT_TRUE(got) << got.error();
  EXPECT_TRUE(got->exact);
  EXPECT_TRUE(got->life_rims.empty());
  EXPECT_TRUE(got->mana_rims.empty());
}

TEST(DetectHudLayout, WithoutAFitTheGlobesStayAsFound) {
  // Globes with no frame, where the life globe's edge does not sit where a
  // HUD of any scale would put it (too high for its size).
  const std::uint32_t W = 1920, H = 1080;
  Frame picture = solid(W, H, kBackground);
  draw_globe(picture, 150, 800, 90, 1.0, kLifeRed, kLifeDark);
  draw_globe(picture, W - 150, 800, 90, 1.0, kManaBlue, kManaDark);
  auto got = detect_hud_layout(picture);
  ASSERT_TRUE(got) << got.error();
  EXPECT_FALSE(got->exact);
  // The colour search keeps the first circle of the best score, the
  // smallest whose outer points clear the globe: inside it, r / 1.12 or more.
  EXPECT_NEAR(got->life.cx * W, 150, 9.0);
  EXPECT_NEAR(got->life.cy * H, 800, 9.0);
  EXPECT_GE(got->life.r * H, 90 / 1.12 - 1);
  EXPECT_LE(got->life.r * H, 90 + 1);
  EXPECT_TRUE(got->life_rims.empty());
  EXPECT_FALSE(got->es);
  EXPECT_EQ(got->es_color, kRingSearchBand);
}

TEST(DetectHudLayout, Messages) {
  const std::uint32_t W = 1920, H = 1080;
  HudGeometry g = hud_geometry(W, H, 1.0, 0);
  // No life colour at all: the life message, mana never looked for.
  EXPECT_EQ(detect_hud_layout(solid(W, H, kBackground)).error(),
            "life globe not found or not full enough; detection needs full globes (e.g. in town)");
  // A life globe but no mana globe.
  Frame life_only = solid(W, H, kBackground);
  draw_globe(life_only, g.life_cx, g.life_cy, g.r, 1.0, kLifeRed, kLifeDark);
  EXPECT_EQ(detect_hud_layout(life_only).error(),
            "mana globe not found or not full enough; detection needs full globes (e.g. in town)");
  // A half-empty life globe is not full enough.
  EXPECT_EQ(detect_hud_layout(draw_hud(W, H, HudPicture{.life_level = 0.3})).error(),
            "life globe not found or not full enough; detection needs full globes (e.g. in town)");
  // A life globe inside a red panel: full inside, red outside too.
  Frame panel = draw_hud(W, H, HudPicture{});
  fill_rect(panel, 0, 600, 480, 480, Rgb{150, 40, 40});
  draw_globe(panel, g.life_cx, g.life_cy, g.r, 1.0, kLifeRed, kLifeDark);
  auto covered = detect_hud_layout(panel);
  ASSERT_FALSE(covered);
  std::smatch m;
  const std::string text = covered.error();
  ASSERT_TRUE(std::regex_match(
      text, m, std::regex(R"(life globe not recognised \(score (-?\d\.\d\d)\); is the HUD covered by a panel\?)")))
      << text;
  EXPECT_LT(std::stod(m[1].str()), 0.45);
  // A red panel behind the mana globe gives the mana message.
  Frame mana_panel = draw_hud(W, H, HudPicture{});
  fill_rect(mana_panel, W - 480, 600, 480, 480, Rgb{30, 60, 150});
  draw_globe(mana_panel, g.mana_cx, g.mana_cy, g.r, 1.0, kManaBlue, kManaDark);
  auto mana_covered = detect_hud_layout(mana_panel);
  ASSERT_FALSE(mana_covered);
  EXPECT_TRUE(mana_covered.error().starts_with("mana globe not recognised (score ")) << mana_covered.error();
}

TEST(FindGlobe, ATinyGlobeHasTooFewPixelsToLearnFrom) {
  // A 60 x 30 picture: radii from 1.35 pixels; a disc of radius 2 holds
  // fewer than 20 pixels.
  Frame picture = solid(60, 30, kBackground);
  paint_disc(picture, 7, 25, 2,
             [](double, double, std::int64_t, std::int64_t) { return std::optional<Rgb>(kLifeRed); });
  auto found = find_globe(picture, kLifeSearchBand, true);
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error(), "could not learn life color");
  EXPECT_EQ(detect_hud_layout(picture).error(), "could not learn life color");
}

TEST(FindGlobe, LearnsTheGlobeColour) {
  const std::uint32_t W = 1920, H = 1080;
  HudGeometry g = hud_geometry(W, H, 1.0, 0);
  auto found = find_globe(draw_hud(W, H, HudPicture{}), kManaSearchBand, false);
  ASSERT_TRUE(found) << found.error();
  EXPECT_NEAR(found->circle.cx, g.mana_cx, g.r / 10);
  EXPECT_NEAR(found->circle.cy, g.mana_cy, g.r / 10);
  EXPECT_GE(found->circle.r, g.r / 1.12 - 1);
  EXPECT_LE(found->circle.r, g.r + 1);
  EXPECT_TRUE(rgb_in_band(found->band, kManaBlue.r, kManaBlue.g, kManaBlue.b));
  EXPECT_FALSE(rgb_in_band(found->band, kLifeRed.r, kLifeRed.g, kLifeRed.b));
}

TEST(FitHudScale, FitsAtOffsetZeroFirst) {
  const std::uint32_t W = 1920, H = 1080;
  Frame picture = draw_hud(W, H, HudPicture{});
  GlobeMask mask = globe_mask(picture, kLifeSearchBand, 0, 594, 960, H);
  HudGeometry g = hud_geometry(W, H, 1.0, 0);
  auto dirs = fit_directions();
  auto fit = fit_hud_scale(H, Circle{g.life_cx + 3, g.life_cy - 2, g.r}, dirs, mask, 0, 0);
  ASSERT_TRUE(fit);
  EXPECT_NEAR(fit->f, 1.0, 0.006);
  EXPECT_EQ(fit->i, 0.0);
  // A found circle far from every candidate centre: no fit.
  EXPECT_FALSE(fit_hud_scale(H, Circle{600, 700, 80}, dirs, mask, 0, 0));
  // An empty mask matches nothing.
  GlobeMask empty = globe_mask(solid(W, H, kBackground), kLifeSearchBand, 0, 594, 960, H);
  EXPECT_FALSE(fit_hud_scale(H, Circle{g.life_cx, g.life_cy, g.r}, dirs, empty, 0, 0));
  // An empty range of offsets gives nothing.
  EXPECT_FALSE(fit_hud_scale(H, Circle{g.life_cx, g.life_cy, g.r}, dirs, mask, 1, 0));
}

TEST(FindRing, NeedsATenthOfItsSector) {
  const std::uint32_t W = 1920, H = 1080;
  HudLayout layout;
  layout.exact = true;
  layout.client_width = W;
  layout.client_height = H;
  HudGeometry g = hud_geometry(W, H, 1.0, 0);
  layout.life = GlobeGeom{g.life_cx / W, g.life_cy / H, g.r / H};
  EXPECT_FALSE(find_ring(draw_hud(W, H, HudPicture{.shield_lit = 12}), layout));
  auto ring = find_ring(draw_hud(W, H, HudPicture{.shield_lit = 30}), layout);
  ASSERT_TRUE(ring);
  EXPECT_EQ(ring->first, (RingGeom{1.244 * layout.life.r, 0.905, -89, 178, 0.88}));
  EXPECT_TRUE(rgb_in_band(ring->second, kShieldCyan.r, kShieldCyan.g, kShieldCyan.b));
  // The layout's own ring is used unchanged.
  layout.es = RingGeom{1.244 * layout.life.r, 0.905, 0, 90, 0.7};
  auto own = find_ring(draw_hud(W, H, HudPicture{.shield_lit = 178}), layout);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->first, *layout.es);
}

}  // namespace
}  // namespace brindlet
