#include "helper/desktop_tick.h"

#include "platform/game_input.h"

namespace brindlet {

Frame frame_of(CapturedFrame captured) {
  Frame frame;
  frame.pixels = std::move(captured.pixels);
  if (captured.lent) {
    frame.view = captured.lent.get();
    frame.keep = std::move(captured.lent);
  }
  frame.stride = static_cast<std::size_t>(captured.stride);
  frame.width = captured.width;
  frame.height = captured.height;
  return frame;
}

std::optional<GameWindow> DesktopTick::find_game_window() {
  std::optional<GameWindow> found = tracker_.find_game_window();
  window_ = found ? found->window : 0;
  // Once per tick: a point that no other window lies over needs no asking.
  cover_ = found ? platform_.client_cover(found->window, overlay_.load()) : std::nullopt;
  return found;
}

bool DesktopTick::shows_game(const GameWindow& window, std::int32_t x, std::int32_t y) {
  if (cover_ && window.window == window_) {
    if (std::optional<bool> shown = cover_->shows(x, y)) return *shown;
  }
  return client_point_shows_game(platform_, window, x, y, overlay_.load());
}

void DesktopTick::press_key_in_game(std::uint64_t handle, std::uint16_t key) {
  brindlet::press_key_in_game(platform_, handle, key);
}

std::optional<Frame> DesktopTick::capture_area(const PixelRect& rect, std::vector<std::uint8_t> room) {
  if (window_ == 0 || rect.width == 0 || rect.height == 0) return std::nullopt;
  const CaptureRect area{static_cast<std::int32_t>(rect.x), static_cast<std::int32_t>(rect.y), rect.width, rect.height};
  // The tick only reads its pictures, and lets them go when it ends: the
  // pixels may stay where the window system wrote them.
  std::optional<CapturedFrame> captured =
      platform_.capture_client_area(window_, area, CaptureStorage{std::move(room), true});
  if (!captured) return std::nullopt;
  return frame_of(std::move(*captured));
}

}  // namespace brindlet
