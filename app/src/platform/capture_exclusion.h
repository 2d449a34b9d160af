// Which of the program's windows are to be left out of screen captures.
//
// The flag is kept per window so that code which leaves a window out for a
// while can read the earlier state and put it back. Whether the flag also
// changes what a capture shows is the platform body's: a desktop may have
// no way to leave one window out, and the point tests count the overlay as
// part of the game because a capture can then hold it.
#pragma once

#include <optional>

#include "game/window_record.h"

namespace brindlet {

// Records the flag; false (nothing recorded) for the handle 0.
bool set_capture_excluded(WindowHandle window, bool excluded);
// The flag as last recorded (false when never set); nothing for the handle 0.
std::optional<bool> capture_excluded(WindowHandle window);

}  // namespace brindlet
