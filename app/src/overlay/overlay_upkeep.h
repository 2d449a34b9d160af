// The overlay side of the engine's status pass: the run recap kept from the
// experience bar, its saves, the overlay window's frame over the game with
// its hide delay, and the view sent to the overlay page.
#pragma once

#include <array>
#include <chrono>
#include <optional>

#include "helper/status_pass.h"
#include "overlay/overlay_window.h"
#include "platform/gamepads.h"
#include "platform/platform.h"
#include "shell/events.h"
#include "shell/shared.h"

namespace brindlet {

inline constexpr std::chrono::milliseconds kOverlayHideDelay{220};
inline constexpr std::chrono::seconds kBarReadEvery{2};
inline constexpr std::chrono::seconds kPadPollEvery{5};
inline constexpr std::chrono::seconds kRunsSaveEvery{30};
inline constexpr std::uint64_t kRecapIdleSeconds = 30;

// The overlay's frame over a game client area of width x height whose
// origin lies at `origin` on the screen.
OverlayFrame overlay_frame_over(ScreenPoint origin, std::int32_t width, std::int32_t height);

// Builds the overlay page's view from the shared state.
OverlayView overlay_view_of(Shared& shared);

// Builds the view and, when it differs from the last one handed to the
// pages, stores it and sends it as "overlay" from the main thread (from the
// calling thread when `window` is null), setting whether the overlay lets
// clicks through. Any thread may call it, holding no lock of Shared.
void apply_overlay(Shared& shared, EventSender& events, OverlayWindowShell* window);

class OverlayRecapUpkeep final : public OverlayUpkeep {
 public:
  // `window` is null when there is no overlay window: the view is then sent
  // from the calling thread and nothing is placed.
  OverlayRecapUpkeep(Shared& shared, Platform& platform, EventSender& events, Gamepads& pads,
                     OverlayWindowShell* window);

  void status_pass(const StatusPassInput& input) override;
  void apply_overlay() override;
  bool at_rest() override;

  // The idle seconds of the latest status pass.
  std::uint64_t idle_seconds() const { return idle_seconds_; }

 private:
  struct PanelNeed {
    bool needed = false;  // a panel needs the overlay
    bool stash_open = false;
  };
  // Activity and idle time; true when the bar may be read in this pass.
  bool keep_activity(const StatusPassInput& input);
  bool pads_active(Instant now);
  void read_bar(const StatusPassInput& input);
  PanelNeed decide_recap(bool recap_on);
  void place_overlay(const StatusPassInput& input, bool shown, const PanelNeed& panels);

  Shared& shared_;
  Platform& platform_;
  EventSender& events_;
  Gamepads& pads_;
  OverlayWindowShell* window_;

  bool started_ = false;
  std::optional<Amount> previous_[3];
  Instant last_activity_{};
  Instant pad_deadline_{};
  struct PadSeen {
    bool connected = false;
    std::uint32_t packet = 0;
  };
  std::array<PadSeen, kGamepadSlots> pad_seen_{};
  Instant bar_due_{};
  Instant save_due_{};
  std::uint64_t idle_seconds_ = 0;
};

}  // namespace brindlet
