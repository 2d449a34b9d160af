// What one engine tick reads the game through: the game window, a picture of
// a rectangle of its client area, the answer of a reading, and the two
// services a tick calls out to (the desktop and the globe measurement).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/window_record.h"
#include "rules/meter_settings.h"
#include "rules/rules.h"
#include "screen/frame.h"
#include "screen/hud_layout.h"
#include "screen/readings.h"

namespace brindlet {

using Instant = std::chrono::steady_clock::time_point;

// A read-only picture: 4 bytes per pixel (blue, green, red, unused), rows top
// to bottom. The pixel (x, y) starts at byte y * stride + 4 * x.
struct BgraView {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t stride = 0;
  const std::uint8_t* pixels = nullptr;

  const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const { return pixels + y * stride + 4u * x; }
  // The columns x0 .. x0 + w - 1, all rows; the caller keeps them inside.
  BgraView columns(std::uint32_t x0, std::uint32_t w) const { return {w, height, stride, pixels + 4u * x0}; }
};

// A rectangle in pixels of the client area.
using PixelArea = PixelRect;

// The desktop as a tick sees it.
class TickPlatform {
 public:
  virtual ~TickPlatform() = default;
  // The game window, or none (a minimised game gives none).
  virtual std::optional<GameWindow> find_game_window() = 0;
  // Whether the client point (x, y) in pixels shows the game: the top-level
  // window under it is the game window or the program's overlay. False when
  // the client origin cannot be had.
  virtual bool shows_game(const GameWindow& window, std::int32_t x, std::int32_t y) = 0;
  // Sends the key code (modifier bits over an 8-bit code) once to the window.
  virtual void press_key_in_game(std::uint64_t handle, std::uint16_t key) = 0;
};

// The visibility test: whether the client point (x, y), in pixels, shows the
// game; each coordinate is truncated to a 32-bit integer, a non-number
// giving 0.
bool point_shows_game(TickPlatform& platform, const GameWindow& window, double x, double y);

// Whether a region (client shares) is fully visible: its centre and the four
// points 5 % in from its corners show the game, tested in that order.
bool fully_visible(TickPlatform& platform, const GameWindow& window, const RelativeRegion& region);

// The steady amounts handed to the globe readings; see numbers.h.

// The globe measurement of one tick, over the tick's capture cache: every
// rectangle is captured at most once, those inside the base band are cut from
// one capture of the band. Pictures stay valid until `end_tick`.
class TickMeter {
 public:
  virtual ~TickMeter() = default;
  virtual void begin_tick(const GameWindow& window, std::optional<PixelArea> base_band) = 0;
  virtual std::optional<BgraView> capture(const PixelArea& rect) = 0;
  // Whether the globe shows where the layout (or the built-in box) puts it.
  virtual Verdict globe_present(Globe globe, const std::optional<HudLayout>& layout) = 0;
  // The reading of a globe, all or any condition; `hidden` lists the rule's
  // regions that other windows cover.
  virtual Reading measure_globe(const Condition& condition, const std::optional<HudLayout>& layout,
                                const Amounts& steady, const std::vector<RelativeRegion>& hidden) = 0;
  virtual void end_tick() = 0;
};

}  // namespace brindlet
