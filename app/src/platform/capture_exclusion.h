// Which of the program's windows are to be left out of screen captures.
//
// X11 has no per-window display affinity, so nothing here changes what a
// capture shows; the flag is kept per window so that code which leaves a
// window out for a while can read the earlier state and put it back. What
// the captures do instead: under a compositing manager the game's capture
// reads the game's own picture, so no other window, this program's
// included, is ever in it; without one the screen is read as shown and the
// windows over the game are in the picture, which is why the point tests
// count the overlay as part of the game.
#pragma once

#include <optional>

#include "game/window_record.h"

namespace brindlet {

// Records the flag; false (nothing recorded) for the handle 0.
bool set_capture_excluded(WindowHandle window, bool excluded);
// The flag as last recorded (false when never set); nothing for the handle 0.
std::optional<bool> capture_excluded(WindowHandle window);

}  // namespace brindlet
