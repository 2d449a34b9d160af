// Capture costs on a 3840x2160 screen: the three globe rectangles of a
// 2560x1440 game window, and one whole frame, through MIT-SHM and through
// XGetImage.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include "platform/linux/x11_platform.h"
#include "support/standin_game.h"
#include "support/x_session.h"

#include <cstdio>
#include <memory>

namespace {

using brindlet::CaptureRect;
using brindlet::X11Platform;

struct Setup {
  std::unique_ptr<X11Platform> platform;
  std::unique_ptr<brindlet::testing::StandinGame> game;
  // The root window belongs to the X server, so this id stays good after the connection that read
  // it is closed.
  brindlet::WindowHandle root = 0;
};

// The static local runs its initialiser once, in the first benchmark to call this, so all the
// benchmarks share one session, one platform and one game. The session has to start first: the
// platform, the game and XOpenDisplay all need a display to connect to.
Setup& setup() {
  static Setup s = [] {
    Setup made;
    brindlet::testing::XSession::start({3840, 2160, true});
    made.platform = X11Platform::open();
    made.game = std::make_unique<brindlet::testing::StandinGame>(
        brindlet::testing::StandinGame::Options{"PathOfExile_x64.exe", {"--size", "2560x1440", "--hud", "0.6", "0.4"}});
    Display* d = XOpenDisplay(nullptr);
    made.root = DefaultRootWindow(d);
    XCloseDisplay(d);
    if (made.game->window() == 0) std::fprintf(stderr, "the stand-in game did not start\n");
    return made;
  }();
  return s;
}

// Life, mana and the energy-shield ring of a 2560x1440 client area.
constexpr CaptureRect kGlobes[] = {{-25, 1040, 380, 380}, {2205, 1040, 380, 380}, {-30, 1010, 380, 380}};

void globe_rects(benchmark::State& state, X11Platform::CaptureMethod method) {
  Setup& s = setup();
  // The platform is shared and keeps the method last set, so each benchmark sets its own before
  // the timed loop.
  s.platform->set_capture_method(method);
  for (auto _ : state) {
    // The rectangles overhang the client area on both sides: two start left of it, and the second
    // ends at 2205 + 380 = 2585, 25 pixels past its width of 2560.
    for (const CaptureRect& r : kGlobes) {
      auto frame = s.platform->capture_client_area(s.game->window(), r);
      if (!frame) state.SkipWithError("capture failed");
      benchmark::DoNotOptimize(frame);
    }
  }
  // The reported time is for all three rectangles together, while the item rate counts single
  // captures.
  state.SetItemsProcessed(state.iterations() * 3);
}

void full_frame(benchmark::State& state, X11Platform::CaptureMethod method) {
  Setup& s = setup();
  s.platform->set_capture_method(method);
  for (auto _ : state) {
    auto frame = s.platform->capture_client_area(s.root, {0, 0, 3840, 2160});
    if (!frame) state.SkipWithError("capture failed");
    benchmark::DoNotOptimize(frame);
  }
  // One frame is 33,177,600 bytes at four bytes a pixel. The 64-bit iteration count comes first,
  // so the product is worked out in 64 bits; in 32 signed bits it would overflow from the 65th
  // frame.
  state.SetBytesProcessed(state.iterations() * 3840 * 2160 * 4);
}

BENCHMARK_CAPTURE(globe_rects, xshm, X11Platform::CaptureMethod::shared_memory)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(globe_rects, xgetimage, X11Platform::CaptureMethod::get_image)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(full_frame, xshm, X11Platform::CaptureMethod::shared_memory)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(full_frame, xgetimage, X11Platform::CaptureMethod::get_image)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
