// Captured pictures of the game's client area: the frame record, pixel
// rectangles and the rounding that turns a relative region into one, the HSV
// colour test, and the per-tick capture cache through which every rectangle
// is captured at most once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "meter_settings.h"

namespace brindlet {

// A picture of a rectangle of the client area: 4 bytes per pixel (blue,
// green, red, unused), rows top to bottom. Pixel (x, y) starts at byte
// y * stride + 4x.
struct Frame {
  std::vector<std::uint8_t> pixels;
  std::size_t stride = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  // A frame of width x height with stride 4 x width, every byte 0.
  static Frame blank(std::uint32_t width, std::uint32_t height);

  const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const { return pixels.data() + y * stride + 4u * x; }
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
double round_half_away(double x);
// round_half_away as an unsigned 32-bit count: clamped, a non-number gives 0.
std::uint32_t round_u32(double x);
// round_half_away as a signed 64-bit integer: clamped, a non-number gives 0.
std::int64_t round_i64(double x);
// Cut toward zero to a signed 64-bit integer: clamped, a non-number gives 0.
std::int64_t trunc_i64(double x);
// Fraction dropped, clamped to 0 ... 4294967295, a non-number gives 0.
std::uint32_t floor_u32(double x);

// A new frame with the pixels of `rect`, which must lie inside `frame`.
Frame crop_frame(const Frame& frame, const PixelRect& rect);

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

Hsv rgb_to_hsv(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// Whether the colour lies in the band (inclusive bounds; a band whose
// `hue_min` exceeds its `hue_max` wraps through 0 degrees).
bool rgb_in_band(const HsvRange& band, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// Whether the frame's pixel (x, y) lies in the band.
inline bool pixel_in_band(const Frame& frame, std::uint32_t x, std::uint32_t y, const HsvRange& band) {
  const std::uint8_t* p = frame.at(x, y);
  return rgb_in_band(band, p[2], p[1], p[0]);
}

// Captures a rectangle of the game window's client area, in client pixels.
// Nothing when the capture fails.
class CaptureSource {
 public:
  virtual ~CaptureSource() = default;
  virtual std::optional<Frame> capture_area(const PixelRect& rect) = 0;
};

// Frames handed out by the cache; only read, alive while someone holds them.
using SharedFrame = std::shared_ptr<const Frame>;

// The captures of one engine tick. A rectangle is captured at most once per
// tick (a failure is remembered too). With a base band, every rectangle
// inside it is cut from one capture of the whole band.
class CaptureCache {
 public:
  CaptureCache() = default;
  explicit CaptureCache(std::optional<PixelRect> base_band) : base_band_(base_band) {}

  const std::optional<PixelRect>& base_band() const { return base_band_; }

  // The picture of `rect`, or nothing when its capture failed.
  SharedFrame get(CaptureSource& source, const PixelRect& rect);

 private:
  enum class BaseState { pending, captured, failed };

  std::optional<PixelRect> base_band_;
  BaseState base_state_ = BaseState::pending;
  Frame base_frame_;
  std::map<PixelRect, SharedFrame> map_;
};

inline SharedFrame cached_capture(CaptureCache& cache, CaptureSource& source, const PixelRect& rect) {
  return cache.get(source, rect);
}

}  // namespace brindlet
