// Where the price window stands: beside the game's side panel on the
// cursor's half of the client area, from 82/1080 to 1022/1080 of its height.
#pragma once

#include <cstdint>
#include <optional>

namespace brindlet {

// The window's place in physical pixels, with the page zoom it was made for.
struct WindowPlacement {
  double scale = 1;  // window pixels per page pixel
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool from_left = false;  // beside the game's left side panel

  bool operator==(const WindowPlacement&) const = default;
};

// The game's client area on the screen, physical pixels.
struct ClientArea {
  double x = 0;  // screen position of its top-left corner
  double y = 0;
  double width = 0;
  double height = 0;
};

// The price window's page: a card and the rail of tiles, in page pixels.
inline constexpr double kPriceCardWidth = 474;
inline constexpr double kPriceRailWidth = 173;

// The window's place for the client area and the cursor's x on the screen
// (none when the cursor cannot be read). The scale is the client height
// over 1080, kept within 0.6..4 (a height that is not a number gives 0.6);
// every pixel value is cut towards zero and saturates at its type's bounds,
// a value that is not a number giving 0; the height is at least 1.
WindowPlacement price_window_placement(const ClientArea& client, std::optional<double> cursor_x);

}  // namespace brindlet
