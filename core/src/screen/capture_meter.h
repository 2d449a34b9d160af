// The globe measurement of engine ticks over real captures: one capture
// cache per tick, through which the readings, the numbers strip and the skill
// squares take their pictures.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "screen/frame.h"
#include "screen/meter.h"
#include "screen/tick_inputs.h"

namespace brindlet {

class CaptureMeter : public TickMeter {
 public:
  explicit CaptureMeter(CaptureSource& source) : source_(source) {}

  void begin_tick(const GameWindow& window, std::optional<PixelArea> base_band) override;
  std::optional<BgraView> capture(const PixelArea& rect) override;
  Verdict globe_present(Globe globe, const std::optional<HudLayout>& layout) override;
  Reading measure_globe(const Condition& condition, const std::optional<HudLayout>& layout, const Amounts& steady,
                        const std::vector<RelativeRegion>& hidden) override;
  void end_tick() override;

 private:
  MeterContext context(const std::vector<RelativeRegion>& hidden);

  CaptureSource& source_;
  std::optional<CaptureCache> cache_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  // Pictures handed out as views, kept until the tick ends.
  std::vector<SharedFrame> lent_;
  // The band's storage between ticks: each tick's band is copied into it.
  std::vector<std::uint8_t> room_;
  // The rims' verdicts of this tick (see MeterContext::rims_seen).
  std::array<std::optional<bool>, 2> rims_seen_;
};

}  // namespace brindlet
