// The price window while it is shown: the follow thread that watches the
// player (a click in the game, Escape, another program in front, the game
// minimised) and the two steps that fold or hide the window.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/platform.h"
#include "shell/events.h"
#include "shell/shared.h"
#include "trade/price_window.h"

namespace brindlet {

// The follow thread's tick, the ticks away before it acts, and the fade a
// hidden window gets before it leaves the screen.
inline constexpr std::chrono::milliseconds kFollowTick{25};
inline constexpr int kAwayTicks = 7;
inline constexpr std::chrono::milliseconds kHideFade{200};

// What the window steps reach.
struct PriceWindowReach {
  Shared& shared;
  EventSender& events;
  Platform& platform;
  PriceWindowShell& window;
  // The waits of the follow thread and of the fade; a test's own clock.
  std::function<void(std::chrono::milliseconds)> sleep;
};

// Sends the view; when the window is now hidden, gives the game the
// foreground back (when the window held it), makes the window unfocusable
// and, after the fade, parks it while it stays hidden.
void focus_game(const PriceWindowReach& reach);

// Drops every check that is not pinned and shows `shown` (hidden when no
// check is left), then `focus_game`.
void close_unpinned(const PriceWindowReach& reach, PriceShown shown);

// The follow thread's body for the window shown at `generation`: ticks
// until the window is hidden or a newer price check took over.
void follow_price_window(const PriceWindowReach& reach, std::uint64_t generation);

}  // namespace brindlet
