// The three windows as the program builds them: label, page, title, sizes
// (logical pixels) and behaviour.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "shell/events.h"

namespace brindlet {

struct Rgba {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
};

struct WindowRecord {
  std::string_view label;
  std::string_view page;  // relative to the page origin
  std::string_view title;
  double width = 800;
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  bool centered = false;
  bool decorated = true;     // title bar and frame from the window manager
  bool transparent = false;  // see-through where the page paints nothing
  bool always_on_top = false;
  bool skip_taskbar = false;  // also kept out of the pager
  bool focusable = true;      // takes the keyboard focus when shown, and at all
  bool resizable = true;
  std::optional<Rgba> background;
  bool dark = false;
};

inline constexpr std::array<WindowRecord, 3> kWindowRecords{{
    {kMainWindow, "index.html", "Brindlet", 1120, 860, 900, 620, true, true, false, false, false, true, true,
     Rgba{7, 7, 7, 255}, true},
    {kPriceWindow, "price.html", "Brindlet price check", 647, 400, std::nullopt, std::nullopt, false, false, true, true,
     true, false, false, std::nullopt, false},
    {kOverlayWindow, "overlay.html", "Brindlet overlay", 400, 300, std::nullopt, std::nullopt, false, false, true, true,
     true, false, false, std::nullopt, false},
}};

}  // namespace brindlet
