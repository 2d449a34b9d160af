// What the price check asks of the desktop shell's "price" window. Each call
// hands its work to the main thread and returns at once, so a caller may make
// it from any thread, though never while it holds a lock of Shared; a failed
// step is dropped there.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "game/window_record.h"

namespace brindlet {

// A rectangle of the price page: x, y, width, height in page pixels.
using PriceArea = std::array<double, 4>;

class PriceWindowShell {
 public:
  virtual ~PriceWindowShell() = default;

  // The window's native handle; 0 when it cannot be had.
  virtual WindowHandle price_window_handle() = 0;

  // Puts the window's top-left corner at (x, y) and sizes it to width by
  // height, all in physical pixels, its page at `scale` physical pixels per
  // page pixel on whatever monitor it stands; then shows it, without taking
  // the focus.
  virtual void place_price_window(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                  double scale) = 0;

  // The parts of the window that are drawn and take clicks: the page's
  // rectangles at `scale` physical pixels per page pixel. An empty list
  // leaves nothing drawn or clickable; every click goes to what lies below.
  virtual void set_price_region(double scale, const std::vector<PriceArea>& areas) = 0;

  // Lets the window take the keyboard focus, giving it the focus when it is
  // shown, or keeps it from doing so.
  virtual void set_price_focusable(bool focusable) = 0;

  // Keeps the window above every other.
  virtual void keep_price_on_top() = 0;

  // Lets other windows above it again and stacks it just above the game's
  // window, so that it stays with the game while the player is elsewhere.
  virtual void put_price_above_game(WindowHandle game) = 0;

  // Takes the window off the screen until the next placement.
  virtual void park_price_window() = 0;
};

}  // namespace brindlet
