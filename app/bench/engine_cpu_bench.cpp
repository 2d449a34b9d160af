// The engine thread's processor use: the real loop at 30 checks a second
// against the stand-in game at 2560x1440 on a 3840x2160 screen, and with no
// game running, with the HUD layout found in town. Each run lasts
// BRINDLET_ENGINE_SECONDS seconds (default 2); the counter cpu_share is the
// process's processor time per wall second (1.0 is one core), ticks_per_second
// the ticks the loop ran on the real clock. Without a game the run is
// measured once the searches of the first seconds are over, from the
// engine's first wait without end: its cost at rest.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

#include "helper/engine.h"
#include "platform/linux/process_scanner.h"
#include "platform/linux/x11_platform.h"
#include "screen/hud_detect.h"
#include "support/fake_shell.h"
#include "support/hud_painter.h"
#include "support/standin_game.h"
#include "support/temp_folder.h"
#include "support/x_session.h"

namespace {

using namespace brindlet;

double process_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

constexpr testing::HudPicture kPlaying{.life_level = 0.6, .mana_level = 0.8};

// A painted HUD at 2560x1440 as a PPM file for the stand-in game.
std::string hud_picture(const std::filesystem::path& folder) {
  Frame frame = testing::draw_hud(2560, 1440, kPlaying);
  const std::filesystem::path path = folder / "hud.ppm";
  std::ofstream out(path, std::ios::binary);
  out << "P6\n2560 1440\n255\n";
  for (std::uint32_t y = 0; y < frame.height; ++y)
    for (std::uint32_t x = 0; x < frame.width; ++x) {
      const std::uint8_t* p = frame.at(x, y);
      out.put(static_cast<char>(p[2])).put(static_cast<char>(p[1])).put(static_cast<char>(p[0]));
    }
  return path.string();
}

// The real clock, counting the ticks (each ends in a sleep while a game is
// followed) and telling when the engine first waits without end.
struct CountingClock : EngineClock {
  std::atomic<int> ticks{0};
  std::atomic<bool> at_rest{false};
  void sleep_for(std::chrono::nanoseconds span) override {
    ++ticks;
    EngineClock::sleep_for(span);
  }
  bool wait_for_news(Platform& platform, std::optional<Instant> deadline) override {
    if (!deadline) at_rest = true;
    return EngineClock::wait_for_news(platform, deadline);
  }
};

double run_seconds() {
  const char* text = std::getenv("BRINDLET_ENGINE_SECONDS");
  const double seconds = text ? std::atof(text) : 2.0;
  return seconds > 0 ? seconds : 2.0;
}

void engine_cpu(benchmark::State& state, bool with_game) {
  testing::XSession::start({3840, 2160, true});
  std::unique_ptr<X11Platform> platform = X11Platform::open();
  if (!platform) {
    state.SkipWithError("no display");
    return;
  }
  testing::TempFolder pictures;
  std::unique_ptr<testing::StandinGame> game;
  if (with_game) {
    game = std::make_unique<testing::StandinGame>(testing::StandinGame::Options{
        "PathOfExile_x64.exe", {"--size", "2560x1440", "--picture", hud_picture(pictures.path())}});
    platform->bring_to_front(game->window());
  }
  const auto span = std::chrono::duration<double>(run_seconds());
  // The processes of the machine known from earlier passes, as once the
  // program has run for a while.
  for (std::uint64_t i = 0; i < ProcessScanner::kYoungScans; ++i) (void)platform->list_processes();
  // The layout as found in town (full globes), rim prints included: the
  // routine check then only crops the two globes.
  auto town = detect_hud_layout(testing::draw_hud(2560, 1440, testing::HudPicture{}));
  if (!town) {
    state.SkipWithError(town.error().c_str());
    return;
  }
  for (auto _ : state) {
    testing::TempFolder folder;
    AppConfig config = default_config();
    config.captures_per_second = 30;
    config.hud = *town;
    EngineStatus engine;
    apply_config(engine, config);
    engine.armed = true;
    auto shared = std::make_shared<Shared>(folder.path() / "config.json", config, engine);
    FakeShell shell;
    RecordingEventSender events;
    CountingClock clock;
    double cpu_before = process_cpu_seconds();
    auto wall_before = std::chrono::steady_clock::now();
    std::thread loop([&] {
      engine_loop(EngineDeps{shared, events, shell, *platform, nullptr, nullptr, nullptr, &clock});
    });
    if (!with_game) {
      const auto limit = wall_before + std::chrono::seconds(10);
      while (!clock.at_rest.load() && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      cpu_before = process_cpu_seconds();
      wall_before = std::chrono::steady_clock::now();
    }
    const int ticks_before = clock.ticks.load();
    std::this_thread::sleep_for(span);
    const int ticks = clock.ticks.load() - ticks_before;
    shared->quitting = true;
    loop.join();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
    state.counters["cpu_share"] = (process_cpu_seconds() - cpu_before) / wall;
    state.counters["ticks_per_second"] = ticks / span.count();
    state.counters["game_found"] = shared->helper.game_found.load() ? 1 : 0;
    state.counters["hud_found"] = shared->helper.engine_status.copy().hud ? 1 : 0;
  }
}

BENCHMARK_CAPTURE(engine_cpu, game_2560x1440, true)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(engine_cpu, no_game, false)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
