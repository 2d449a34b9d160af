// Where one of the program's windows stands among the desktop's windows.
#pragma once

#include "game/window_record.h"

namespace brindlet {

// Asks the window manager to stack `window` directly above `sibling`, as a
// pager would, which window managers obey. The window must be shown and out
// of the band of windows kept above all others, or it stays where it is.
// Nothing happens when either handle is 0. Called on the desktop shell's
// main thread, after that thread's own requests about the window, which go
// first.
void stack_just_above(WindowHandle window, WindowHandle sibling);

}  // namespace brindlet
