/*
 * Bundles openers for the X11 platform and PulseAudio output with ready-made evdev gamepads;
 * without a display only the platform opener stays empty.
 */
#include "platform/linux/desktop_parts.h"

#include "platform/linux/evdev_gamepads.h"
#include "platform/linux/pulse_output.h"
#include "platform/linux/x11_platform.h"

namespace brindlet {

DesktopParts linux_desktop_parts(bool with_display) {
  PlatformOpener open_platform;
  if (with_display) open_platform = []() -> std::unique_ptr<Platform> { return X11Platform::open(); };
  return DesktopParts(
      std::move(open_platform), [] { return std::make_unique<PulseOutput>(); }, std::make_unique<EvdevGamepads>());
}

}  // namespace brindlet
