#include "helper/overlay_focus.h"

#include <chrono>
#include <cstdint>
#include <thread>

namespace brindlet {

using namespace std::chrono_literals;

void set_overlay_typing(Platform& platform, OverlayWindowControl* overlay, Shared& shared, bool on) {
  if (overlay == nullptr) return;
  WindowHandle handle = overlay->native_handle().value_or(0);
  // Plain variables, not a structured binding: a lambda below uses the
  // generation, and Debian's clang 14 cannot capture a binding.
  std::uint64_t generation = 0;
  bool stash_open = false;
  shared.overlay.overlay_state.with([&](OverlayState& state) {
    generation = ++state.typing_generation;
    stash_open = state.stash_open;
  });
  if (on) {
    if (!stash_open) return;  // the raised generation still cancels a pending hand-back
    overlay->set_focusable(true);
    platform.bring_to_front(handle);
    return;
  }

  auto deadline = std::chrono::steady_clock::now() + 1s;
  while (platform.key_held(27) || platform.key_held(13)) {
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(10ms);
  }
  bool overtaken = shared.overlay.overlay_state.with(
      [&](const OverlayState& state) { return state.typing_generation != generation; });
  if (overtaken) return;
  if (handle != 0 && platform.foreground_window() == handle) {
    // Copy the handle and let go of the lock before calling the window system.
    std::optional<GameWindow> game = shared.helper.game_window.copy();
    if (game) platform.bring_to_front(game->window);
  }
  overlay->set_focusable(false);
}

void close_stash_panel(Platform& platform, OverlayWindowControl* overlay, Shared& shared,
                       const std::function<void()>& apply_overlay) {
  shared.overlay.overlay_state.with([](OverlayState& state) { state.stash_open = false; });
  set_overlay_typing(platform, overlay, shared, false);
  if (apply_overlay) apply_overlay();
}

void toggle_stash_panel(Platform& platform, OverlayWindowControl* overlay, Shared& shared,
                        const std::function<void()>& apply_overlay) {
  bool was = shared.overlay.overlay_state.with([](OverlayState& state) {
    bool before = state.stash_open;
    state.stash_open = !before;
    return before;
  });
  if (was) set_overlay_typing(platform, overlay, shared, false);
  if (apply_overlay) apply_overlay();
}

}  // namespace brindlet
