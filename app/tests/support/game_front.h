// The stand-in game in front, alone or before a test's program, and the
// player's hand on the program's pages: what the desktop tests that press
// the program's keys over the game and click its windows share.
#pragma once

#include <X11/X.h>
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/linux/x11_platform.h"
#include "shell/shared.h"
#include "support/standin_game.h"
#include "support/web_test.h"
#include "support/x_observer.h"

namespace brindlet::testing {

// The stand-in game, 800 x 600, brought to the front of the private X
// session without a program, and what it reports of the clicks it gets.
struct GameInFront {
  StandinGame game{StandinGame::Options{"PathOfExile.exe", {"--size", "800x600"}}};
  std::unique_ptr<X11Platform> platform = X11Platform::open();
  std::optional<ScreenPoint> origin;  // of its client area

  bool ready() {
    if (game.window() == 0 || !platform) return false;
    platform->bring_to_front(game.window());
    if (!pump_until([&] { return platform->foreground_window() == game.window(); }, kLongWait)) return false;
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

// Brings `game` to the front and waits until the X server has it there,
// the program sees it focused and has taken `key` with `modifiers`. The
// top left corner of the game's client area then; none when any of that
// did not happen within about `ms`.
std::optional<ScreenPoint> game_in_front(X11Platform& platform, Shared& state, const XObserver& x, Window game,
                                         KeySym key, unsigned modifiers, int ms);

// The first line starting with `prefix` that the stand-in reported after
// its first `from` lines (as StandinGame::wait_for), waited for while this
// process's main loop runs: a program in this process carries a click on
// its page to the game only through that loop. None after `ms`.
std::optional<std::string> game_said(StandinGame& game, const std::string& prefix, std::size_t from,
                                     int ms = kLongWait);
// The stash box's text (as StandinGame::wait_for_stash_text), waited for
// the same way.
std::optional<std::string> game_stash_text(StandinGame& game, std::size_t from, int ms = kLongWait);

// A press of the first button at (left, top) that stays down until `seen`
// holds or `ms` pass: the program looks at the buttons now and then, and a
// press and release between two looks would pass it by on a busy machine.
// Answers `seen()` at the release.
bool click_until(const XObserver& x, int left, int top, const std::function<bool()>& seen, int ms);

// Runs a script in a page and answers what it returned, parsed.
using PageScript = std::function<nlohmann::json(const std::string& body)>;

// The centre on the screen of the page element `node` (a script
// expression) of `window`, once it stands still in view: scrolled into
// view, and two looks in a row alike. Page pixels are `scale` screen
// pixels. None when the page has no such element (or, with `shown_only`,
// shows none) within `ms`; `run` must know `shown` for `shown_only`.
std::optional<std::pair<int, int>> element_centre(const PageScript& run, const std::string& node, bool shown_only,
                                                  const XObserver& x, Window window, double scale, int ms);

// Waits until the main page is ready, opens the tab of `name` and waits
// until it shows.
bool open_main_tab(const PageScript& run, const std::string& name, int ms);

}  // namespace brindlet::testing
