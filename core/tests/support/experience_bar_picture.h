// Synthetic pictures of the game's experience bar for tests.
#pragma once

#include <cmath>
#include <cstdint>

#include "screen/frame.h"

namespace brindlet::testing {

struct BarPicture {
  double fill = 0.0;         // share of the width lit on the fill row
  bool separators = true;    // dark columns at every segment boundary
  std::uint8_t frame = 110;  // grey of the upper frame line
  std::uint8_t under = 70;   // grey of the line below it
  double gap_at = -1.0;      // a share of the width left dark inside the fill (none below 0)
};

inline void paint(Frame& f, std::uint32_t x, std::uint32_t y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::uint8_t* p = f.at(x, y);
  p[0] = b;
  p[1] = g;
  p[2] = r;
  p[3] = 255;
}

// A captured bar box of width x height from a client `client_height` high:
// a dark box with the grey frame lines and the lit fill where the reader
// looks (rows h - 16.5k, h - 13.5k and h - 9.5k).
inline Frame bar_box_picture(std::uint32_t width, std::uint32_t height, std::uint32_t client_height,
                             const BarPicture& bar) {
  Frame f = Frame::blank(width, height);
  double k = client_height / 1080.0;
  auto row = [&](double up) { return static_cast<std::uint32_t>(std::floor(height - up * k)); };
  double step = width / 20.0;
  std::uint32_t lit_end = static_cast<std::uint32_t>(std::lround(bar.fill * width));
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) paint(f, x, y, 20, 20, 24);
  }
  for (std::uint32_t x = 0; x < width; ++x) {
    paint(f, x, row(16.5), bar.frame, bar.frame, bar.frame);
    paint(f, x, row(13.5), bar.under, bar.under, bar.under);
    double along = std::fmod(x + 0.5, step);
    bool separator = bar.separators && (along < 2.0 || along > step - 2.0);
    bool gap = bar.gap_at >= 0 && std::abs(x - bar.gap_at * width) < width / 30.0;
    if (x < lit_end && !separator && !gap) {
      for (double up : {8.5, 9.5, 10.5}) paint(f, x, row(up), 210, 170, 60);
    }
  }
  return f;
}

}  // namespace brindlet::testing
