// Per tick at 2560 x 1440: reading the numbers strip (both sides) and the
// eight skill-bar slots from pictures already captured.
#include <benchmark/benchmark.h>

#include "helper/engine_status.h"
#include "helper/numbers.h"
#include "screen/skills.h"
#include "support/number_drawing.h"
#include "support/tick_fakes.h"

namespace brindlet {
namespace {

using testing::Canvas;

// Draws one fixed game picture and times the two readers that run over it on each tick. Scene
// paints the numbers strip and the skill slots once, then hands the picture to the fake meter.
// Each benchmark builds its own Scene before its timed loop, so drawing costs nothing in the
// results.
struct Scene {
  Canvas screen{2560, 1440, 12, 10, 14};
  testing::FakePlatform platform;
  testing::FakeMeter meter;
  GameWindow window{"game", 1, 2560, 1440, true};

  Scene() {
    meter.screen = &screen;
    // s = 4/3: the strip is rows 1053 to 1151; lines of 28 pixels.
    const std::uint32_t top = 1053;
    // Lines are placed by their middle: 1053 + 20 - 14 = 1059, so a 28-pixel line fills rows 1059
    // to 1086.
    std::uint32_t left = testing::draw_fraction(screen, "4321", "5000", 200, top + 20 - 14, 28);
    testing::draw_word(screen, left, top + 20 - 14, 28, 84);
    left = testing::draw_fraction(screen, "812", "1200", 200, top + 50 - 14, 28);
    testing::draw_word(screen, left, top + 50 - 14, 28, 84, 6);
    testing::draw_fraction(screen, "377", "420", 2560 - 150, top + 50 - 14, 28);
    for (std::size_t i = 0; i < 8; ++i) {
      const auto sq = *skill_slot_square(i, 2560, 1440);
      // Each slot gets its own red value, 0 to 140, which still fits a byte.
      screen.fill(sq.x, sq.y, sq.width, sq.height, std::uint8_t(20 * i), 120, 200);
    }
  }
};

void BM_ReadNumbers(benchmark::State& state) {
  Scene scene;
  EngineStatus status;
  Instant now{};
  for (auto _ : state) {
    // Cleared on each pass, so the check after the loop sees what the last pass read, not
    // something left from an earlier one.
    status.amounts = Amounts{};
    read_numbers(status, now, scene.window, scene.platform, scene.meter);
    benchmark::DoNotOptimize(status.amounts);
    now += std::chrono::milliseconds(33);
  }
  if (!status.amounts.mana) state.SkipWithError("the drawn numbers were not read");
}
BENCHMARK(BM_ReadNumbers)->Unit(benchmark::kMicrosecond);

void BM_ReadSkillBar(benchmark::State& state) {
  Scene scene;
  SkillSlots slots;
  Instant now{};
  for (auto _ : state) {
    read_skill_bar(slots, now, scene.window, scene.meter);
    benchmark::DoNotOptimize(slots);
    now += std::chrono::milliseconds(33);
  }
}
BENCHMARK(BM_ReadSkillBar)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brindlet
