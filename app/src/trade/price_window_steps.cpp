/*
 * Keeps the price window in step with the player by polling the keys and the foreground window
 * once a tick. The follow loop compares each tick with the last and folds, hides, lowers, parks or
 * places the window again. Folding and hiding change the shared record under its lock, then go
 * through one step that sends the view and hands the foreground back. Window calls come after the
 * lock is released, as the shell requires.
 */
#include "trade/price_window_steps.h"

#include <algorithm>
#include <optional>

#include "trade/trade_views.h"
#include "trade/trade_worker.h"

namespace brindlet {

namespace {

constexpr std::uint8_t kLeftButton = 1;
constexpr std::uint8_t kRightButton = 2;
constexpr std::uint8_t kEscape = 27;

// Removes the unpinned checks; answers whether any went.
bool drop_unpinned(PriceWindow& window) {
  const auto before = window.checks.size();
  std::erase_if(window.checks, [](const Check& c) { return !c.pinned; });
  return window.checks.size() != before;
}

bool active_pinned(const PriceWindow& window) {
  for (const auto& c : window.checks) {
    if (c.id == window.active) return c.pinned;
  }
  return false;
}

}  // namespace

void focus_game(const PriceWindowReach& reach) {
  show_price(trade_reach(reach.shared), reach.events);
  auto [hidden, game] = reach.shared.trade.price_window.with([](const PriceWindow& w) {
    return std::pair{w.shown == PriceShown::hidden, w.game_handle};
  });
  if (!hidden) return;
  const WindowHandle own = reach.window.price_window_handle();
  const WindowHandle front = reach.platform.foreground_window();
  // Another program the player has moved to keeps the foreground. With no handle to compare, only
  // an empty foreground (0) is taken as the price window's to give back.
  if ((own != 0 && front == own) || (own == 0 && front == 0)) reach.platform.bring_to_front(game);
  reach.window.set_price_focusable(false);
  reach.sleep(kHideFade);
  // A new check may have shown the window during the fade, so the state is read again before
  // parking.
  if (reach.shared.trade.price_window.with([](const PriceWindow& w) { return w.shown == PriceShown::hidden; })) {
    reach.window.park_price_window();
  }
}

void close_unpinned(const PriceWindowReach& reach, PriceShown shown) {
  reach.shared.trade.price_window.with([&](PriceWindow& w) {
    drop_unpinned(w);
    w.shown = w.checks.empty() ? PriceShown::hidden : shown;
  });
  focus_game(reach);
}

void follow_price_window(const PriceWindowReach& reach, std::uint64_t generation) {
  Platform& platform = reach.platform;
  const WindowHandle own = reach.window.price_window_handle();
  auto button_down = [&] { return platform.key_held(kLeftButton) || platform.key_held(kRightButton); };
  // Starting from the present state keeps a button already held from counting as a new click.
  bool was_down = button_down();
  bool was_escape = platform.key_held(kEscape);
  reach.window.keep_price_on_top();
  int away = 0;
  bool lowered = false;
  bool parked = false;
  for (;;) {
    reach.sleep(kFollowTick);
    struct Look {
      bool ended = false;
      bool pinned_card = false;
      PriceShown shown = PriceShown::hidden;
      WindowHandle game = 0;
      std::optional<WindowPlacement> placement;
    };
    Look look = reach.shared.trade.price_window.with([&](const PriceWindow& w) {
      Look l;
      l.ended = w.shown == PriceShown::hidden || w.shown_generation != generation;
      l.pinned_card = w.shown == PriceShown::card && active_pinned(w);
      l.shown = w.shown;
      l.game = w.game_handle;
      l.placement = w.placement;
      return l;
    });
    if (look.ended || reach.shared.quitting) return;
    const WindowHandle front = platform.foreground_window();
    const bool down = button_down();
    const bool escape = platform.key_held(kEscape);
    const bool pressed = down && !was_down;
    const bool escape_pressed = escape && !was_escape;
    was_down = down;
    was_escape = escape;

    if (own == 0 || front != own) {
      const bool game_in_front = front != 0 && front == look.game;
      away = game_in_front ? 0 : away + 1;
      if (escape_pressed && game_in_front) {
        close_unpinned(reach, PriceShown::hidden);
        away = 0;
        continue;
      }
      // At 25 ms a tick and a limit of 7, the eighth tick in a row acts, about 200 ms after the
      // switch; a shorter change of window is ignored.
      if (away > kAwayTicks) {
        if (look.pinned_card && platform.window_exists(look.game)) {
          // The two flags let lowering and parking happen once per absence instead of on every
          // tick.
          if (!lowered) {
            reach.window.put_price_above_game(look.game);
            lowered = true;
          }
          if (platform.window_minimised(look.game) && !parked) {
            reach.window.park_price_window();
            parked = true;
          }
        } else {
          close_unpinned(reach, PriceShown::hidden);
        }
        continue;
      }
      if (!game_in_front) continue;
    }

    // The price window or the game is in front.
    if (lowered) reach.window.keep_price_on_top();
    // Only a parked window needs placing again; one merely lowered still stands where it was.
    if (look.placement && parked) {
      const auto& p = *look.placement;
      reach.window.place_price_window(p.x, p.y, static_cast<std::int32_t>(p.width), static_cast<std::int32_t>(p.height),
                                      p.scale);
      parked = false;
    }
    lowered = false;
    away = 0;
    if (!pressed || look.shown != PriceShown::card) continue;
    // Without a cursor position or an own handle the press counts as outside.
    if (auto cursor = platform.cursor_position(); cursor && own != 0 && platform.window_at(*cursor) == own) continue;
    // A click outside the window: the unpinned checks go.
    bool refold = reach.shared.trade.price_window.with([](PriceWindow& w) {
      // A pinned active card stays open, and the view is sent only if a check went. Otherwise the
      // card folds: of three checks with one pinned and not active, two go and the rail shows the
      // last; with none pinned the window hides.
      if (w.shown == PriceShown::card && active_pinned(w)) return drop_unpinned(w);
      drop_unpinned(w);
      w.shown = w.checks.empty() ? PriceShown::hidden : PriceShown::rail;
      return true;
    });
    if (refold) focus_game(reach);
  }
}

}  // namespace brindlet
