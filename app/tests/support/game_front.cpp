#include "support/game_front.h"

#include <X11/extensions/XTest.h>

#include <cmath>

#include "support/web_test.h"

namespace brindlet::testing {

// Each wait gets the whole of `ms`, so the stages together can take about three times that.
std::optional<ScreenPoint> game_in_front(X11Platform& platform, Shared& state, const XObserver& x, Window game,
                                         KeySym key, unsigned modifiers, int ms) {
  if (game == 0) return std::nullopt;
  platform.bring_to_front(game);
  if (!pump_until([&] { return platform.foreground_window() == game; }, ms)) return std::nullopt;
  const std::optional<ScreenPoint> origin = platform.client_origin(game);
  if (!origin) return std::nullopt;
  if (!pump_until(
          [&] {
            auto seen = state.helper.game_window.copy();
            return seen && seen->window == game && seen->focused;
          },
          ms)) {
    return std::nullopt;
  }
  // The program grabs its keys before it tells that it sees the game in
  // front; a look only now and then all the same, since each look is a grab
  // of the key for a moment.
  for (int tries = 0; tries < ms / 100; ++tries) {
    // With `ms` at 1000 there are ten looks; below 100 there are none, and the answer is empty.
    if (x.key_grabbed(key, modifiers)) return origin;
    pump_for(100);
  }
  return std::nullopt;
}

std::optional<std::string> game_said(StandinGame& game, const std::string& prefix, std::size_t from, int ms) {
  std::optional<std::string> line;
  // The zero wait leaves the waiting to pump_until; blocking in the game's own wait would stop the
  // loop that the line depends on.
  pump_until([&] { return (line = game.wait_for(prefix, from, std::chrono::milliseconds(0))).has_value(); }, ms);
  return line;
}

std::optional<std::string> game_stash_text(StandinGame& game, std::size_t from, int ms) {
  std::optional<std::string> text;
  pump_until([&] { return (text = game.wait_for_stash_text(from, std::chrono::milliseconds(0))).has_value(); }, ms);
  return text;
}

bool click_until(const XObserver& x, int left, int top, const std::function<bool()>& seen, int ms) {
  x.move_pointer(left, top);
  XTestFakeButtonEvent(x.display(), 1, True, CurrentTime);
  // Sends the press out of Xlib's buffer and waits until the server has handled it, before the
  // pumping starts.
  XSync(x.display(), False);
  const bool done = pump_until(seen, ms);
  // Reached after a timeout as well, so the button is not left down for the next step.
  XTestFakeButtonEvent(x.display(), 1, False, CurrentTime);
  XSync(x.display(), False);
  return done;
}

std::optional<std::pair<int, int>> element_centre(const PageScript& run, const std::string& node, bool shown_only,
                                                  const XObserver& x, Window window, double scale, int ms) {
  const std::string script = "const node = " + node + ";\n" +
                             (shown_only ? "if (!node || !shown(node)) return null;" : "if (!node) return null;") +
                             R"js(
      node.scrollIntoView({ block: 'nearest' });
      const r = node.getBoundingClientRect();
      return [r.left + r.width / 2, r.top + r.height / 2];
    )js";
  nlohmann::json last;
  std::optional<std::pair<int, int>> at;
  pump_until(
      [&] {
        nlohmann::json now = run(script);
        // A missing node gives null, and two nulls are equal, so only an array may count as
        // standing still.
        if (now.is_array() && now == last) {
          auto [left, top] = x.origin(window);
          // With the window at (100, 50), a scale of 1.5 and a page centre of (20, 10), the point
          // is (130, 65).
          at = {left + static_cast<int>(std::lround(now[0].get<double>() * scale)),
                top + static_cast<int>(std::lround(now[1].get<double>() * scale))};
          return true;
        }
        last = now;
        pump_for(100);
        return false;
      },
      ms);
  return at;
}

bool open_main_tab(const PageScript& run, const std::string& name, int ms) {
  auto holds = [&](const std::string& body) { return pump_until([&] { return run(body) == true; }, ms); };
  if (!holds("return document.body.classList.contains('ready') && App.cfg !== null;")) return false;
  run("document.getElementById('tab-" + name + "').click(); return true;");
  return holds("return App.view === '" + name + "' && !document.getElementById('" + name + "').hidden;");
}

}  // namespace brindlet::testing
