// The overlay window as the backend sees it, recording what it is asked:
// its placement and clicks (the shell's side) and its keyboard focus.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "helper/overlay_focus.h"
#include "overlay/overlay_window.h"

namespace brindlet::testing {

// Runs the main-thread work at once, on the calling thread.
class RecordingOverlayShell : public OverlayWindowShell {
 public:
  std::mutex lock;  // held while recording: the calls may come from any thread
  std::vector<OverlayFrame> placed;
  std::vector<std::vector<PixelEdges>> regions;
  int hidden = 0;
  std::vector<bool> passes;

  void place_overlay(const OverlayFrame& frame) override {
    std::lock_guard guard(lock);
    placed.push_back(frame);
  }
  void hide_overlay() override {
    std::lock_guard guard(lock);
    ++hidden;
  }
  void set_overlay_region(const std::vector<PixelEdges>& region) override {
    std::lock_guard guard(lock);
    regions.push_back(region);
  }
  void set_overlay_passes_clicks(bool p) override {
    std::lock_guard guard(lock);
    passes.push_back(p);
  }
  void on_main_thread(std::function<void()> work) override { work(); }
};

class RecordingOverlayFocus : public OverlayWindowControl {
 public:
  explicit RecordingOverlayFocus(std::optional<WindowHandle> handle) : handle(handle) {}

  std::mutex lock;  // held while recording
  std::optional<WindowHandle> handle;
  std::vector<bool> focusable;

  std::optional<WindowHandle> native_handle() override { return handle; }
  void set_focusable(bool on) override {
    std::lock_guard guard(lock);
    focusable.push_back(on);
  }
};

}  // namespace brindlet::testing
