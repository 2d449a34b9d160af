// The stand-in game, 800 x 600, brought to the front of the private X
// session, and what it reports of the clicks it gets.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "platform/linux/x11_platform.h"
#include "support/standin_game.h"
#include "support/web_test.h"

namespace brindlet::testing {

struct GameInFront {
  StandinGame game{StandinGame::Options{"PathOfExile.exe", {"--size", "800x600"}}};
  std::unique_ptr<X11Platform> platform = X11Platform::open();
  std::optional<ScreenPoint> origin;  // of its client area

  bool ready() {
    if (game.window() == 0 || !platform) return false;
    platform->bring_to_front(game.window());
    if (!pump_until([&] { return platform->foreground_window() == game.window(); }, 5000)) return false;
    origin = platform->client_origin(game.window());
    return origin.has_value();
  }

  // Whether the game reported a press of the left button after line `from`.
  bool saw_click(std::size_t from) const {
    auto lines = game.lines();
    for (std::size_t i = from; i < lines.size(); ++i) {
      if (lines[i].starts_with("button down 1")) return true;
    }
    return false;
  }
};

}  // namespace brindlet::testing
