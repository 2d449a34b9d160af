// How long a test waits for what comes within moments on an idle machine.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace brindlet::testing {

// The bound on a wait for a window manager's or a page's answer, a frame,
// a program's start or its window: long enough for a machine busy with
// many other tests under the sanitizers, so that only a broken run reaches
// it. Nothing is asserted about how long the wait took.
inline constexpr int kLongWait = 60000;

// Looks at `done` every 20 ms until it holds, for at most kLongWait;
// answers `done()` at the end. For tests without a main loop to run.
inline bool eventually(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLongWait);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace brindlet::testing
