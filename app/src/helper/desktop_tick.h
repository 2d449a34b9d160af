// The engine tick's view of the desktop: the game window through the
// tracker, the point test, key presses and captures of the game's client
// area, all through the platform.
#pragma once

#include <atomic>
#include <optional>

#include "platform/game_window.h"
#include "platform/platform.h"
#include "screen/frame.h"
#include "screen/tick_inputs.h"

namespace brindlet {

class DesktopTick : public TickPlatform, public CaptureSource {
 public:
  // `overlay` is read at each point test: the overlay counts as the game.
  DesktopTick(Platform& platform, GameWindowTracker& tracker, const std::atomic<WindowHandle>& overlay)
      : platform_(platform), tracker_(tracker), overlay_(overlay) {}

  std::optional<GameWindow> find_game_window() override;
  bool shows_game(const GameWindow& window, std::int32_t x, std::int32_t y) override;
  void press_key_in_game(std::uint64_t handle, std::uint16_t key) override;
  // A rectangle of the window the latest lookup found.
  std::optional<Frame> capture_area(const PixelRect& rect, std::vector<std::uint8_t> room = {}) override;

 private:
  Platform& platform_;
  GameWindowTracker& tracker_;
  const std::atomic<WindowHandle>& overlay_;
  WindowHandle window_ = 0;
  std::optional<ClientCover> cover_;  // what lay over the game at this tick's lookup
};

// A captured picture as a frame.
Frame frame_of(CapturedFrame captured);

}  // namespace brindlet
