// Captured pictures of the game's client area: the frame record, pixel
// rectangles and the rounding that turns a relative region into one, the HSV
// colour test, and the per-tick capture cache through which every rectangle
// is captured at most once.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "rules/meter_settings.h"

namespace brindlet {

// A picture of a rectangle of the client area: 4 bytes per pixel (blue,
// green, red, unused), rows top to bottom. Pixel (x, y) starts at byte
// y * stride + 4x.
//
// A frame either holds its pixels, or is a view of pixels held elsewhere
// (`view` set, `pixels` empty): of a part of another frame, so that
// cutting a rectangle out of a capture copies nothing, or of memory a
// capture lent. A view is only read; `keep` keeps what it shows alive, or,
// when empty, whoever made the view does.
struct Frame {
  std::vector<std::uint8_t> pixels;
  std::size_t stride = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  const std::uint8_t* view = nullptr;  // a view's first pixel
  std::shared_ptr<const void> keep;

  // A frame of width x height with stride 4 x width, every byte 0.
  static Frame blank(std::uint32_t width, std::uint32_t height);

  const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const {
    return (view ? view : pixels.data()) + y * stride + 4u * x;
  }
  // Of a frame that holds its pixels.
  std::uint8_t* at(std::uint32_t x, std::uint32_t y) { return pixels.data() + y * stride + 4u * x; }
};

// A rectangle in pixels of the client area (or of a frame).
struct PixelRect {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  bool operator==(const PixelRect&) const = default;
  auto operator<=>(const PixelRect&) const = default;
};

// Nearest integer, halves away from zero.
inline double round_half_away(double x) { return std::round(x); }

namespace detail {
inline std::int64_t clamp_i64(double r) {
  if (std::isnan(r)) return 0;
  // 2^63 is the first double past the range.
  if (r >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  if (r < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}
}  // namespace detail

// round_half_away as an unsigned 32-bit count: clamped, a non-number gives 0.
inline std::uint32_t round_u32(double x) {
  double r = std::round(x);
  if (std::isnan(r) || r <= 0.0) return 0;
  if (r >= 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(r);
}
// round_half_away as a signed 64-bit integer: clamped, a non-number gives 0.
inline std::int64_t round_i64(double x) { return detail::clamp_i64(std::round(x)); }
// Cut toward zero to a signed 64-bit integer: clamped, a non-number gives 0.
inline std::int64_t trunc_i64(double x) { return detail::clamp_i64(std::trunc(x)); }
// Fraction dropped, clamped to 0 ... 4294967295, a non-number gives 0.
inline std::uint32_t floor_u32(double x) {
  if (std::isnan(x) || x <= 0.0) return 0;
  if (x >= 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(x);
}

// A new frame with the pixels of `rect`, which must lie inside `frame`;
// `room`, storage of an earlier frame, holds them when it is large enough.
Frame crop_frame(const Frame& frame, const PixelRect& rect, std::vector<std::uint8_t> room = {});
// A view of the pixels of `rect`, which must lie inside `frame`.
Frame frame_view(const Frame& frame, const PixelRect& rect);

// The pixel rectangle of a region on a W x H client. Always inside the
// client and at least one pixel: a region past an edge is cut there, one
// wholly past an edge shrinks to a one-pixel row or column at that edge.
PixelRect pixel_rect(const RelativeRegion& region, std::uint32_t W, std::uint32_t H);

// Hue in degrees [0, 360), saturation and value 0 to 1, all in 32-bit floats
// from the bytes divided by 255.
struct Hsv {
  float h = 0.0f;
  float s = 0.0f;
  float v = 0.0f;
};

inline Hsv rgb_to_hsv(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  const float r = static_cast<float>(red) / 255.0f;
  const float g = static_cast<float>(green) / 255.0f;
  const float b = static_cast<float>(blue) / 255.0f;
  const float v = std::max(r, std::max(g, b));
  const float d = v - std::min(r, std::min(g, b));
  Hsv out;
  out.v = v;
  if (d > 0.0f) {
    float h;
    if (v == r) {
      // The remainder of (g - b) / d by 6: the quotient lies within -1 to 1,
      // where the remainder is the quotient itself.
      h = 60.0f * ((g - b) / d);
    } else if (v == g) {
      h = 60.0f * ((b - r) / d + 2.0f);
    } else {
      h = 60.0f * ((r - g) / d + 4.0f);
    }
    if (h < 0.0f) h += 360.0f;
    out.h = h;
  }
  out.s = v > 0.0f ? d / v : 0.0f;
  return out;
}

// Whether the colour lies in the band (inclusive bounds; a band whose
// `hue_min` exceeds its `hue_max` wraps through 0 degrees).
inline bool rgb_in_band(const HsvRange& band, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  Hsv hsv = rgb_to_hsv(red, green, blue);
  return hsv_in_band(band, hsv.h, hsv.s, hsv.v);
}

// Whether the frame's pixel (x, y) lies in the band.
inline bool pixel_in_band(const Frame& frame, std::uint32_t x, std::uint32_t y, const HsvRange& band) {
  const std::uint8_t* p = frame.at(x, y);
  return rgb_in_band(band, p[2], p[1], p[0]);
}

// Captures a rectangle of the game window's client area, in client pixels.
// Nothing when the capture fails. `room` is the storage of an earlier
// capture, which the pixels take when it is large enough, instead of new
// memory.
class CaptureSource {
 public:
  virtual ~CaptureSource() = default;
  virtual std::optional<Frame> capture_area(const PixelRect& rect, std::vector<std::uint8_t> room = {}) = 0;
};

// Frames handed out by the cache; only read, alive while someone holds them.
using SharedFrame = std::shared_ptr<const Frame>;

// The captures of one engine tick. A rectangle is captured at most once per
// tick (a failure is remembered too). With a base band, every rectangle
// inside it is a view of one capture of the whole band, which each tick
// copies once into the room the tick before left (`room`, `release_room`).
class CaptureCache {
 public:
  CaptureCache() = default;
  explicit CaptureCache(std::optional<PixelRect> base_band, std::vector<std::uint8_t> room = {})
      : base_band_(base_band), room_(std::move(room)) {}

  const std::optional<PixelRect>& base_band() const { return base_band_; }

  // The picture of `rect`, or nothing when its capture failed.
  SharedFrame get(CaptureSource& source, const PixelRect& rect);

  // The band's storage, for the next tick's cache; empty while a picture
  // cut from it is still held.
  std::vector<std::uint8_t> release_room();

 private:
  enum class BaseState { pending, captured, failed };

  std::optional<PixelRect> base_band_;
  std::vector<std::uint8_t> room_;
  BaseState base_state_ = BaseState::pending;
  std::shared_ptr<Frame> base_frame_;
  std::map<PixelRect, SharedFrame> map_;
};

inline SharedFrame cached_capture(CaptureCache& cache, CaptureSource& source, const PixelRect& rect) {
  return cache.get(source, rect);
}

}  // namespace brindlet
