/*
 * Checks the path from a relative region to pixels: rounding it to a rectangle in the client,
 * cropping, converting colours to HSV, and sharing captures within one tick. The capture tests use
 * a picture source that records its calls, so they can tell a picture served from the cache from a
 * fresh capture. Each client pixel encodes its own coordinates, which shows whether the right area
 * came back.
 */
#include "screen/frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/hud_painter.h"

namespace brindlet {
namespace {

using testing::PictureSource;
using testing::put;
using testing::Rgb;

struct RectCase {
  const char* name;
  RelativeRegion region;
  std::uint32_t W, H;
  PixelRect want;
};

// Whatever the region, the result lies inside the client and is at least one pixel in each
// direction. A region from -192 to -96 pixels still gives column 0 with width 1, and one beginning
// at 150 in a client 100 wide gives column 99.
TEST(PixelRect, RoundsAndCutsToTheClient) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const RectCase cases[] = {
      {"empty region is one pixel", {0, 0, 0, 0}, 1920, 1080, {0, 0, 1, 1}},
      {"left of the client", {-0.1, 0.5, 0.05, 0.1}, 1920, 1080, {0, 540, 1, 108}},
      {"client of width 0 counts as 1", {0.5, 0.5, 0.5, 0.5}, 0, 100, {0, 50, 1, 50}},
      {"client of height 0 counts as 1", {0.25, 0.0, 0.5, 1.0}, 100, 0, {25, 0, 50, 1}},
      {"half rounds away from zero", {0.25, 0.25, 0.5, 0.5}, 2, 2, {1, 1, 1, 1}},
      {"negative half rounds away from zero", {-0.25, 0.0, 0.75, 1.0}, 2, 2, {0, 0, 1, 2}},
      {"cut at the right and bottom edges", {0.9, 0.95, 0.2, 0.2}, 100, 100, {90, 95, 10, 5}},
      {"wholly right of the client", {1.5, 0.0, 0.1, 0.1}, 100, 100, {99, 0, 1, 10}},
      {"wholly below the client", {0.0, 2.0, 0.1, 0.1}, 100, 100, {0, 99, 10, 1}},
      {"negative size", {0.5, 0.5, -0.2, -0.2}, 100, 100, {50, 50, 1, 1}},
      {"not a number", {nan, nan, nan, nan}, 100, 100, {0, 0, 1, 1}},
      {"huge", {-1e300, -1e300, 2e300, 2e300}, 100, 100, {0, 0, 100, 100}},
      {"whole client", {0, 0, 1, 1}, 2560, 1440, {0, 0, 2560, 1440}},
      {"built-in life box at 1080p", {0.022150375, 0.826434, 0.08489925, 0.150932}, 1920, 1080, {43, 893, 163, 163}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pixel_rect(c.region, c.W, c.H), c.want);
  }
}

// Converting a double that is out of range or not a number to an integer is undefined in C++, so
// these helpers must settle such values before the cast. Halves round away from zero, and
// floor_u32 turns -0.5 into 0 because the floor, -1, is clamped.
TEST(Rounding, ClampsAndSendsNonNumbersToZero) {
  EXPECT_EQ(round_u32(2.5), 3u);
  EXPECT_EQ(round_u32(2.4999), 2u);
  EXPECT_EQ(round_u32(-3.0), 0u);
  EXPECT_EQ(round_u32(1e12), 4294967295u);
  EXPECT_EQ(round_u32(std::nan("")), 0u);
  EXPECT_EQ(round_i64(-2.5), -3);
  EXPECT_EQ(round_i64(1e300), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(round_i64(-1e300), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(round_i64(std::nan("")), 0);
  EXPECT_EQ(trunc_i64(-2.7), -2);
  EXPECT_EQ(trunc_i64(2.7), 2);
  EXPECT_EQ(floor_u32(7.9), 7u);
  EXPECT_EQ(floor_u32(-0.5), 0u);
}

TEST(CropFrame, CopiesTheRectangleRowByRow) {
  Frame f = Frame::blank(5, 4);
  for (std::uint32_t y = 0; y < 4; ++y)
    for (std::uint32_t x = 0; x < 5; ++x)
      put(f, x, y, Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7});
  Frame c = crop_frame(f, PixelRect{1, 2, 3, 2});
  ASSERT_EQ(c.width, 3u);
  ASSERT_EQ(c.height, 2u);
  // The copy is packed: 3 pixels of 4 bytes make a stride of 12, and 2 rows make 24 bytes.
  EXPECT_EQ(c.stride, 12u);
  ASSERT_EQ(c.pixels.size(), 24u);
  for (std::uint32_t y = 0; y < 2; ++y)
    for (std::uint32_t x = 0; x < 3; ++x) {
      // Bytes lie in the order blue, green, red. The crop starts at (1, 2), so its first pixel
      // must carry red 1 and green 2.
      EXPECT_EQ(c.at(x, y)[2], x + 1);
      EXPECT_EQ(c.at(x, y)[1], y + 2);
      EXPECT_EQ(c.at(x, y)[0], 7);
    }
}

struct HsvCase {
  Rgb rgb;
  float h, s, v;
};

TEST(Hsv, ConvertsInSinglePrecision) {
  // Hue is in degrees, while saturation and value run from 0 to 1. For (200, 200, 100) the spread
  // is 100, so saturation is 100 / 200 = 0.5 and hue is 60 x (200 - 100) / 100 = 60.
  const HsvCase cases[] = {
      {{0, 0, 0}, 0, 0, 0},
      {{255, 255, 255}, 0, 0, 1},
      {{128, 128, 128}, 0, 0, 128.0f / 255.0f},
      {{255, 0, 0}, 0, 1, 1},
      {{255, 255, 0}, 60, 1, 1},
      {{0, 255, 0}, 120, 1, 1},
      {{0, 255, 255}, 180, 1, 1},
      {{0, 0, 255}, 240, 1, 1},
      {{255, 0, 255}, 300, 1, 1},
      // Red with a trace of blue: the negative remainder wraps to just under 360.
      {{255, 0, 1}, 360.0f + 60.0f * -(1.0f / 255.0f), 1, 1},
      // Red and green equal and largest: the red branch wins.
      {{200, 200, 100}, 60, 0.5f, 200.0f / 255.0f},
      // Green and blue equal and largest: the green branch wins.
      {{50, 100, 100}, 180, 0.5f, 100.0f / 255.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::vector<int>{c.rgb.r, c.rgb.g, c.rgb.b}));
    Hsv got = rgb_to_hsv(c.rgb.r, c.rgb.g, c.rgb.b);
    EXPECT_FLOAT_EQ(got.h, c.h);
    EXPECT_FLOAT_EQ(got.s, c.s);
    EXPECT_FLOAT_EQ(got.v, c.v);
    EXPECT_GE(got.h, 0.0f);
    // Hue is half open: a full turn must come out as 0, never as 360.
    EXPECT_LT(got.h, 360.0f);
  }
}

TEST(Hsv, BandTestIsInclusiveAndWraps) {
  // A hue_min above hue_max means the band runs through 0, here from 335 up to 360 and on to 20.
  // The colour (200, 30, 40) has hue 356.5 and falls in the upper part.
  HsvRange red{335, 20, 0.45f, 1, 0.22f, 1};
  EXPECT_TRUE(rgb_in_band(red, 255, 0, 0));    // hue 0
  EXPECT_TRUE(rgb_in_band(red, 255, 0, 1));    // hue just under 360
  EXPECT_TRUE(rgb_in_band(red, 200, 30, 40));  // the life colour of the tests
  EXPECT_FALSE(rgb_in_band(red, 0, 255, 0));   // hue 120
  EXPECT_FALSE(rgb_in_band(red, 40, 10, 10));  // too dark
  HsvRange exact{60, 60, 1, 1, 1, 1};
  EXPECT_TRUE(rgb_in_band(exact, 255, 255, 0));  // every bound met exactly
  EXPECT_TRUE(rgb_in_band(HsvRange{}, 12, 34, 56));
}

// A client picture whose every pixel tells where it came from.
Frame numbered_client(std::uint32_t w, std::uint32_t h) {
  // Coordinates are stored in single bytes, so neither side may exceed 256 or pixels would repeat.
  Frame f = Frame::blank(w, h);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      put(f, x, y, Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 1});
  return f;
}

// The rows of a frame, owned or a view, as one run of bytes.
std::vector<std::uint8_t> rows_of(const Frame& frame) {
  std::vector<std::uint8_t> out;
  // Rows are reached through at() because a view has an empty pixels vector and its rows need not
  // be adjacent in memory. The end of a row is the address one pixel past its last.
  for (std::uint32_t y = 0; y < frame.height; ++y) out.insert(out.end(), frame.at(0, y), frame.at(frame.width, y));
  return out;
}

// The function returns void because ASSERT_TRUE needs that. A failed assertion leaves only this
// helper, and the calling test goes on.
void expect_shows(const SharedFrame& got, const Frame& client, const PixelRect& rect) {
  ASSERT_TRUE(got);
  Frame want = crop_frame(client, rect);
  EXPECT_EQ(got->width, want.width);
  EXPECT_EQ(got->height, want.height);
  // A view steps through memory by the band's rows, so its stride may be larger than its own width
  // needs.
  EXPECT_GE(got->stride, 4u * want.width);
  EXPECT_EQ(rows_of(*got), want.pixels);
}

TEST(CaptureCache, BoxesInsideTheBaseBandCostOneCapture) {
  PictureSource source(numbered_client(200, 100));
  const PixelRect band{0, 60, 200, 40};
  CaptureCache cache(band);
  // The boxes include the whole band, one that touches its right and bottom edges, and its very
  // last pixel, so the containment test must accept shared edges.
  const PixelRect boxes[] = {{0, 60, 10, 10}, {5, 70, 30, 30}, {150, 61, 50, 39}, {0, 60, 200, 40}, {199, 99, 1, 1}};
  for (const auto& box : boxes) expect_shows(cached_capture(cache, source, box), source.client(), box);
  ASSERT_EQ(source.calls.size(), 1u);
  EXPECT_EQ(source.calls[0], band);
}

// Boxes inside the band show the band's own pixels, copying none; the band's
// storage goes to the next tick once nothing cut from it is held.
TEST(CaptureCache, BoxesAreViewsOfTheBandWhoseStorageTheNextTickReuses) {
  PictureSource source(numbered_client(200, 100));
  const PixelRect band{0, 60, 200, 40};
  std::vector<std::uint8_t> room;
  const std::uint8_t* storage = nullptr;
  for (int tick = 0; tick < 3; ++tick) {
    SCOPED_TRACE(tick);
    // Each pass stands for one tick with a cache of its own; only the storage in room moves from
    // one to the next, and it is empty on the first pass.
    CaptureCache cache(band, std::move(room));
    SharedFrame whole = cached_capture(cache, source, band);
    SharedFrame box = cached_capture(cache, source, {150, 61, 50, 39});
    ASSERT_TRUE(whole && box);
    EXPECT_TRUE(box->pixels.empty()) << "a view, not a copy";
    // This compares addresses, not colours. Client pixel (150, 61) is band pixel (150, 1) because
    // the band starts at row 60.
    EXPECT_EQ(box->at(0, 0), whole->at(150, 1));
    expect_shows(box, source.client(), {150, 61, 50, 39});
    if (tick > 0) {
      EXPECT_EQ(whole->at(0, 0), storage) << "the band went into the storage of the tick before";
    }
    storage = whole->at(0, 0);
    {
      // A second cache is asked for its storage while kept still shows part of it. Handing that
      // storage on would let a later capture overwrite a picture in use.
      CaptureCache held(band);
      SharedFrame kept = cached_capture(held, source, {0, 60, 10, 10});
      EXPECT_TRUE(held.release_room().empty()) << "storage a held picture shows is not handed on";
      expect_shows(kept, source.client(), {0, 60, 10, 10});
    }
    // Both pictures share the band's storage, so both must be let go before release_room can give
    // it up.
    whole.reset();
    box.reset();
    room = cache.release_room();
    EXPECT_EQ(room.data(), storage);
  }
}

TEST(CaptureCache, TheSameRectangleIsHandedOutAgain) {
  PictureSource source(numbered_client(200, 100));
  CaptureCache cache;
  SharedFrame a = cached_capture(cache, source, {10, 10, 20, 20});
  SharedFrame b = cached_capture(cache, source, {10, 10, 20, 20});
  // One more row makes it a different rectangle, so it costs a second capture.
  SharedFrame c = cached_capture(cache, source, {10, 10, 20, 21});
  EXPECT_EQ(a.get(), b.get());
  EXPECT_NE(a.get(), c.get());
  EXPECT_EQ(source.calls.size(), 2u);
}

TEST(CaptureCache, BoxesOutsideTheBandAreCapturedByThemselves) {
  PictureSource source(numbered_client(200, 100));
  CaptureCache cache(PixelRect{0, 60, 200, 40});
  // Rows 50 to 69 overlap the band only in part. The box is captured directly, the band is not
  // captured for it, and the repeated request is answered from the cache.
  const PixelRect across{0, 50, 20, 20};  // begins above the band
  expect_shows(cached_capture(cache, source, across), source.client(), across);
  expect_shows(cached_capture(cache, source, across), source.client(), across);
  ASSERT_EQ(source.calls.size(), 1u);
  EXPECT_EQ(source.calls[0], across);
}

TEST(CaptureCache, AFailedBandIsNotTriedAgainInTheTick) {
  PictureSource source(numbered_client(200, 100));
  const PixelRect band{0, 60, 200, 40};
  source.failing.insert(band);
  CaptureCache cache(band);
  EXPECT_FALSE(cached_capture(cache, source, {0, 60, 10, 10}));
  EXPECT_FALSE(cached_capture(cache, source, {20, 70, 10, 10}));
  EXPECT_FALSE(cached_capture(cache, source, {0, 60, 10, 10}));
  // Three requests, two of them for different boxes, cost only the one failed attempt at the band.
  EXPECT_EQ(source.calls.size(), 1u);
  // Outside the band the capture still goes ahead.
  expect_shows(cached_capture(cache, source, {0, 0, 10, 10}), source.client(), {0, 0, 10, 10});
  EXPECT_EQ(source.calls.size(), 2u);
}

TEST(CaptureCache, AFailedRectangleIsRememberedAsNothing) {
  PictureSource source(numbered_client(200, 100));
  source.fail_all = true;
  CaptureCache cache;
  EXPECT_FALSE(cached_capture(cache, source, {1, 2, 3, 4}));
  source.fail_all = false;
  // The source could deliver by now, but the cache keeps the failure for its whole life; trying
  // again takes a new cache.
  EXPECT_FALSE(cached_capture(cache, source, {1, 2, 3, 4}));
  EXPECT_EQ(source.calls.size(), 1u);
}

TEST(CaptureCache, AFrameOutlivesItsCache) {
  PictureSource source(numbered_client(50, 50));
  SharedFrame kept;
  {
    CaptureCache cache(PixelRect{0, 0, 50, 50});
    // The picture is a view into the band, so it must share ownership of the band's pixels to stay
    // readable after the cache is destroyed.
    kept = cached_capture(cache, source, {5, 5, 5, 5});
  }
  expect_shows(kept, source.client(), {5, 5, 5, 5});
}

}  // namespace
}  // namespace brindlet
