// Reading the globes of a 2560 x 1440 client per engine tick, and detecting
// the HUD on whole client pictures.
#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

#include "screen/hud_detect.h"
#include "screen/meter.h"
#include "screen/regions.h"
#include "support/hud_painter.h"

namespace {

using namespace brindlet;
using namespace brindlet::testing;

constexpr std::uint32_t kW = 2560;
constexpr std::uint32_t kH = 1440;

const HudLayout& layout_1440() {
  static const HudLayout layout = [] {
    HudPicture full;
    full.shield_lit = 178;
    auto got = detect_hud_layout(draw_hud(kW, kH, full));
    return got ? *got : HudLayout{};
  }();
  return layout;
}

// A tick's picture: globes part full (so the rims are compared), ring lit.
const Frame& tick_client() {
  static const Frame f = draw_hud(kW, kH, HudPicture{.life_level = 0.45, .mana_level = 0.6, .shield_lit = 100});
  return f;
}

Condition globe_test(Globe g, double below) {
  Condition::Globe c;
  c.globe = g;
  c.below = below;
  return Condition(c);
}

void BM_MeasureFill_LifeBox1440p(benchmark::State& state) {
  std::optional<HudLayout> layout(layout_1440());
  Frame box = crop_frame(tick_client(), pixel_rect(default_region(Globe::life, layout), kW, kH));
  for (auto _ : state) benchmark::DoNotOptimize(measure_fill(box, layout->life_color, MeterTuning{}));
  state.SetLabel(std::to_string(box.width) + "x" + std::to_string(box.height));
}
BENCHMARK(BM_MeasureFill_LifeBox1440p);

void BM_RingFill_1440p(benchmark::State& state) {
  std::optional<HudLayout> layout(layout_1440());
  Frame box = crop_frame(tick_client(), pixel_rect(default_region(Globe::energy_shield, layout), kW, kH));
  const RingParams ring = ring_params(layout);
  for (auto _ : state) benchmark::DoNotOptimize(ring_fill(box, layout->es_color, ring));
  state.SetLabel(std::to_string(box.width) + "x" + std::to_string(box.height));
}
BENCHMARK(BM_RingFill_1440p);

// One tick as the engine runs it: the base band captured once, the three
// globe rules read with rim comparison from views of it, and both presence
// checks. `lent`: the capture lends the band where the window system wrote
// it (the screen capture into shared memory); otherwise it is copied into
// the storage the tick before left (a game window partly off the screen).
void measure_tick(benchmark::State& state, bool lent) {
  std::optional<HudLayout> layout(layout_1440());
  PictureSource source(tick_client());
  source.lend = lent;
  const PixelRect band = pixel_rect(RelativeRegion{0.0, 0.7, 1.0, 0.3}, kW, kH);
  const Condition rules[] = {globe_test(Globe::life, 0.5), globe_test(Globe::mana, 0.3),
                             globe_test(Globe::energy_shield, 0.25)};
  const std::vector<RelativeRegion> hidden;
  Amounts amounts;
  std::vector<std::uint8_t> room;
  for (auto _ : state) {
    CaptureCache cache(band, std::move(room));
    MeterContext ctx{hidden, cache, source, kW, kH};
    for (const auto& rule : rules) benchmark::DoNotOptimize(measure_globe(rule, layout, amounts, ctx));
    benchmark::DoNotOptimize(globe_present(Globe::life, layout, ctx));
    benchmark::DoNotOptimize(globe_present(Globe::mana, layout, ctx));
    room = cache.release_room();
    source.calls.clear();
  }
}
void BM_MeasureGlobe_Tick1440p(benchmark::State& state) { measure_tick(state, true); }
BENCHMARK(BM_MeasureGlobe_Tick1440p)->Unit(benchmark::kMicrosecond);
void BM_MeasureGlobe_TickBandCopied1440p(benchmark::State& state) { measure_tick(state, false); }
BENCHMARK(BM_MeasureGlobe_TickBandCopied1440p)->Unit(benchmark::kMicrosecond);

// The same tick without the band capture: only the readings.
void BM_MeasureGlobe_ReadingsOnly1440p(benchmark::State& state) {
  std::optional<HudLayout> layout(layout_1440());
  PictureSource source(tick_client());
  const PixelRect band = pixel_rect(RelativeRegion{0.0, 0.7, 1.0, 0.3}, kW, kH);
  const Condition rules[] = {globe_test(Globe::life, 0.5), globe_test(Globe::mana, 0.3),
                             globe_test(Globe::energy_shield, 0.25)};
  const std::vector<RelativeRegion> hidden;
  Amounts amounts;
  for (auto _ : state) {
    state.PauseTiming();
    CaptureCache cache(band);
    MeterContext ctx{hidden, cache, source, kW, kH};
    // Every box the tick reads, cut from the band in advance.
    for (const auto& rule : rules) measure_globe(rule, layout, amounts, ctx);
    state.ResumeTiming();
    for (const auto& rule : rules) benchmark::DoNotOptimize(measure_globe(rule, layout, amounts, ctx));
    benchmark::DoNotOptimize(globe_present(Globe::life, layout, ctx));
    benchmark::DoNotOptimize(globe_present(Globe::mana, layout, ctx));
  }
}
BENCHMARK(BM_MeasureGlobe_ReadingsOnly1440p)->Unit(benchmark::kMicrosecond);

void detect(benchmark::State& state, std::uint32_t W, std::uint32_t H) {
  HudPicture p;
  p.shield_lit = 178;
  const Frame picture = draw_hud(W, H, p);
  for (auto _ : state) {
    auto got = detect_hud_layout(picture);
    if (!got) state.SkipWithError(got.error().c_str());
    benchmark::DoNotOptimize(got);
  }
}

void BM_DetectHudLayout_2560x1440(benchmark::State& state) { detect(state, 2560, 1440); }
BENCHMARK(BM_DetectHudLayout_2560x1440)->Unit(benchmark::kMillisecond);

void BM_DetectHudLayout_3840x2160(benchmark::State& state) { detect(state, 3840, 2160); }
BENCHMARK(BM_DetectHudLayout_3840x2160)->Unit(benchmark::kMillisecond);

}  // namespace
