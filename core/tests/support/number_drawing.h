// Draws the pool numbers as the digit templates describe them: each template
// cell as a checkerboard whose mean level is the cell's value.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>

#include "helper/numbers.h"
#include "support/tick_fakes.h"

namespace brindlet::testing {

// Level (0 to 100) of the lit and unlit squares of a cell of value v.
inline double lit_level(double v) { return v < 17 ? 0 : v < 33.4 ? 66.7 : v < 50 ? 2 * v : 100; }
inline double unlit_level(double v) { return v < 50 ? 0 : 2 * v - 100; }

// Draws the glyph of a template with its left edge at x on the line [top,
// top + h); answers its width.
inline std::uint32_t draw_glyph(Canvas& c, const DigitTemplate& t, std::uint32_t x, std::uint32_t top,
                                std::uint32_t h) {
  const auto w = static_cast<std::uint32_t>(std::lround(t.values[36] * h / 300.0));
  for (std::uint32_t py = top; py < top + h; ++py) {
    for (std::uint32_t px = x; px < x + w; ++px) {
      const auto col = std::min<std::uint32_t>(3, std::uint32_t((px - x + 0.5) * 4.0 / w));
      const auto row = std::min<std::uint32_t>(8, std::uint32_t((py - top + 0.5) * 9.0 / h));
      const double v = t.values[row * 4 + col];
      const double level = (px + py) % 2 == 0 ? lit_level(v) : unlit_level(v);
      if (level <= 0) continue;
      const auto b = static_cast<std::uint8_t>(std::min(255L, std::lround(90 + 1.2 * level)));
      c.set(px, py, b, b, b);
    }
  }
  return w;
}

inline const DigitTemplate& template_of(char digit) {
  for (const auto& t : digit_templates) {
    if (t.digit == digit - '0') return t;
  }
  return digit_templates[0];
}

inline std::uint32_t glyph_width(char digit, std::uint32_t h) {
  return static_cast<std::uint32_t>(std::lround(template_of(digit).values[36] * h / 300.0));
}

// Draws "now/max" with the slash's left edge at slash_x; answers the left
// edge of the leftmost digit.
inline std::uint32_t draw_fraction(Canvas& c, const std::string& now, const std::string& max, std::uint32_t slash_x,
                                   std::uint32_t top, std::uint32_t h) {
  const std::uint32_t gap = std::max<std::uint32_t>(1, h * 15 / 100);
  const std::uint32_t slash_w = std::max<std::uint32_t>(1, h / 5);
  c.fill(slash_x, top, slash_w, h, 255, 255, 255);
  std::uint32_t x = slash_x + slash_w + gap;
  for (char d : max) x += draw_glyph(c, template_of(d), x, top, h) + gap;
  std::uint32_t right = slash_x - gap;
  for (auto it = now.rbegin(); it != now.rend(); ++it) {
    const std::uint32_t w = glyph_width(*it, h);
    draw_glyph(c, template_of(*it), right - w, top, h);
    right -= w + gap;
  }
  return right + gap;
}

// A word left of the numbers: `width` columns ending half a line height
// before `left`, in the lower 70 % of the line, not bright enough to be a
// blob; `notch` columns from its middle reach up into the upper band.
inline void draw_word(Canvas& c, std::uint32_t left, std::uint32_t top, std::uint32_t h, std::uint32_t width,
                      std::uint32_t notch = 0) {
  const std::uint32_t end = left - h / 2;
  const std::uint32_t first = end - width;
  const std::uint32_t low = top + h * 3 / 10;
  c.fill(first, low, width, top + h - low, 150, 150, 150);
  if (notch) c.fill(first + width / 2, top, notch, low - top, 150, 150, 150);
}

}  // namespace brindlet::testing
