// Handing the keyboard between the overlay and the game while the player
// types into the overlay's stash search panel.
#pragma once

#include <functional>
#include <optional>

#include "platform/platform.h"
#include "shell/shared.h"

namespace brindlet {

// What the hand-over needs of the window shell's "overlay" window.
class OverlayWindowControl {
 public:
  virtual ~OverlayWindowControl() = default;
  // The window's native handle; nullopt when it cannot be had.
  virtual std::optional<WindowHandle> native_handle() = 0;
  // Lets the window take the keyboard focus, or keeps it from doing so.
  // Failures are dropped.
  virtual void set_focusable(bool focusable) = 0;
};

// With `on`: when the stash panel is open, makes the overlay focusable and
// brings it to the front. Without: waits (up to 1 s) until Esc and Enter are
// released, then, unless a later call came meanwhile, gives the foreground
// back to the game when the overlay holds it and makes the overlay
// unfocusable. `overlay` is null when there is no overlay window (nothing
// happens). Never called on the engine thread: the off call blocks.
void set_overlay_typing(Platform& platform, OverlayWindowControl* overlay, Shared& shared, bool on);

// Thread bodies of the engine's Esc handling and of the stash shortcut.
// `apply_overlay` brings the overlay window in line with overlay_state.
void close_stash_panel(Platform& platform, OverlayWindowControl* overlay, Shared& shared,
                       const std::function<void()>& apply_overlay);
void toggle_stash_panel(Platform& platform, OverlayWindowControl* overlay, Shared& shared,
                        const std::function<void()>& apply_overlay);

}  // namespace brindlet
