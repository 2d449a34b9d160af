// A scripted desktop and globe measurement for tick tests, and a small
// picture canvas to draw test pictures on.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "helper/numbers.h"
#include "screen/tick_inputs.h"

namespace brindlet::testing {

// A BGRA picture owned by the test.
struct Canvas {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bytes;

  // The vector starts zeroed and fill then sets alpha to 255, so a canvas given no colour is
  // opaque black.
  Canvas(std::uint32_t w, std::uint32_t h, std::uint8_t r = 0, std::uint8_t g = 0, std::uint8_t b = 0)
      : width(w), height(h), bytes(std::size_t(w) * h * 4) {
    fill(0, 0, w, h, r, g, b);
  }
  // Writes one pixel in B, G, R, alpha order without a bounds check, so x and y must lie inside
  // the canvas. With width 10, pixel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
  void set(std::uint32_t x, std::uint32_t y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::uint8_t* p = &bytes[(std::size_t(y) * width + x) * 4];
    p[0] = b;
    p[1] = g;
    p[2] = r;
    p[3] = 255;
  }
  // Paints a rectangle clipped at the right and bottom edges, so one that reaches past the canvas
  // writes just the part inside it.
  void fill(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g,
            std::uint8_t b) {
    for (std::uint32_t yy = y; yy < y + h && yy < height; ++yy)
      for (std::uint32_t xx = x; xx < x + w && xx < width; ++xx) set(xx, yy, r, g, b);
  }
  // The view points into `bytes`, so the canvas must outlive it.
  BgraView view() const { return BgraView{width, height, std::size_t(width) * 4, bytes.data()}; }
  // The rectangle as its own picture view (shares the bytes).
  BgraView view(const PixelArea& a) const {
    // The stride stays that of the whole canvas, so stepping one row skips the pixels outside the
    // rectangle. Bounds are not checked here; FakeMeter::capture checks them before it asks for
    // the view.
    return BgraView{a.width, a.height, std::size_t(width) * 4, bytes.data() + (std::size_t(a.y) * width + a.x) * 4};
  }
};

class FakePlatform : public TickPlatform {
 public:
  std::optional<GameWindow> window;
  // Client rectangles another window covers.
  std::vector<PixelArea> covered;
  std::vector<std::pair<std::int32_t, std::int32_t>> asked;
  std::vector<std::pair<std::uint64_t, std::uint16_t>> presses;

  std::optional<GameWindow> find_game_window() override { return window; }
  // Logs the point, then answers false inside a covered area. Right and bottom edges are
  // exclusive: an area at x 10 with width 5 covers 10 to 14. The 64-bit sums keep negative points
  // and large areas comparing correctly.
  bool shows_game(const GameWindow&, std::int32_t x, std::int32_t y) override {
    asked.emplace_back(x, y);
    for (const PixelArea& a : covered) {
      if (x >= std::int64_t(a.x) && y >= std::int64_t(a.y) && x < std::int64_t(a.x) + a.width &&
          y < std::int64_t(a.y) + a.height)
        return false;
    }
    return true;
  }
  void press_key_in_game(std::uint64_t handle, std::uint16_t key) override { presses.emplace_back(handle, key); }
};

class FakeMeter : public TickMeter {
 public:
  // What a globe condition reads, by globe; a rule's `below` may pick its own.
  std::map<Globe, Reading> readings;
  // Keyed by the exact `below` of a globe condition; measure_globe looks here before it tries
  // `readings`.
  std::map<double, Reading> by_level;
  std::map<Globe, Verdict> present{{Globe::life, Verdict::yes}, {Globe::mana, Verdict::yes}};
  // The client picture the captures are cut from; none: every capture fails.
  const Canvas* screen = nullptr;

  int ticks = 0;
  // Ticks begun and not yet ended; 0 after a run means the begin_tick and end_tick calls balance.
  int open = 0;
  std::vector<std::optional<PixelArea>> bands;
  std::vector<PixelArea> captures;
  // Grows together with steady_seen, one entry per measure_globe call, so the same index in both
  // belongs to the same call.
  std::vector<std::vector<RelativeRegion>> hidden_seen;
  std::vector<Amounts> steady_seen;
  int measured = 0;

  void begin_tick(const GameWindow&, std::optional<PixelArea> band) override {
    ++ticks;
    ++open;
    bands.push_back(band);
  }
  std::optional<BgraView> capture(const PixelArea& rect) override {
    captures.push_back(rect);
    // The request is logged above even when it fails here. A rectangle that ends exactly on the
    // canvas edge still succeeds.
    if (!screen || rect.x + rect.width > screen->width || rect.y + rect.height > screen->height) return std::nullopt;
    return screen->view(rect);
  }
  Verdict globe_present(Globe globe, const std::optional<HudLayout>&) override { return present[globe]; }
  Reading measure_globe(const Condition& condition, const std::optional<HudLayout>&, const Amounts& steady,
                        const std::vector<RelativeRegion>& hidden) override {
    ++measured;
    hidden_seen.push_back(hidden);
    steady_seen.push_back(steady);
    const auto* globe = std::get_if<Condition::Globe>(&condition.node);
    if (!globe) return {};
    if (auto it = by_level.find(globe->below); it != by_level.end()) return it->second;
    if (auto it = readings.find(globe->globe); it != readings.end()) return it->second;
    return {};
  }
  void end_tick() override { --open; }
};

}  // namespace brindlet::testing
