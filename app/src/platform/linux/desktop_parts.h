// The parts of a Linux desktop session: X11 connections, PulseAudio output
// and the evdev gamepads of /dev/input.
#pragma once

#include "platform/desktop.h"

namespace brindlet {

// Without a display there is no window system to connect to: the parts then
// give no platform, and the program runs without a game to watch.
DesktopParts linux_desktop_parts(bool with_display);

}  // namespace brindlet
