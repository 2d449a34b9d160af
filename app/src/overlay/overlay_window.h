// What the overlay upkeep asks of the desktop shell's "overlay" window. Each
// call hands its work to the main thread and returns at once; a missing
// window or a failed step is dropped there.
#pragma once

#include <functional>
#include <vector>

#include "recap/overlay_view.h"
#include "shell/shared.h"

namespace brindlet {

class OverlayWindowShell {
 public:
  virtual ~OverlayWindowShell() = default;
  // Puts the window at the physical position and size, its page at `zoom`
  // physical pixels per page pixel on any monitor.
  virtual void place_overlay(const OverlayFrame& frame) = 0;
  // Moves the window off screen.
  virtual void hide_overlay() = 0;
  // The parts of the window that are drawn and take clicks, in physical
  // pixels of the window; an empty list leaves nothing.
  virtual void set_overlay_region(const std::vector<PixelEdges>& region) = 0;
  // Lets every click through to the game, or lets the region take them.
  virtual void set_overlay_passes_clicks(bool passes) = 0;
  // Runs `work` on the main thread.
  virtual void on_main_thread(std::function<void()> work) = 0;
};

}  // namespace brindlet
