// What the engine's status pass hands the run recap and the overlay: the
// engine owns the loop, the overlay side owns what happens over the game.
#pragma once

#include <chrono>
#include <optional>

#include "game/window_record.h"

namespace brindlet {

struct StatusPassInput {
  std::chrono::steady_clock::time_point now;
  std::optional<GameWindow> game;  // the tracker's current game window
  bool game_in_front = false;      // it was the foreground window in this tick
};

class OverlayUpkeep {
 public:
  virtual ~OverlayUpkeep() = default;
  // The recap upkeep, the save of the runs, the overlay placement and the
  // overlay view, in that order. Runs on the engine thread with no lock held.
  virtual void status_pass(const StatusPassInput& input) = 0;
  // Tells the overlay page its view; sends "overlay" only when it changed.
  // Any thread, no lock held.
  virtual void apply_overlay() = 0;
  // Nothing of its own falls due while no game window is followed: no
  // overlay stands or waits to hide, and no run waits to be saved. The
  // engine then waits for news instead of running its passes. Engine thread,
  // no lock held.
  virtual bool at_rest() { return true; }
};

}  // namespace brindlet
