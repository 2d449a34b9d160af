/*
 * Answers one engine tick's questions from a single capture cache, so a rectangle asked for twice
 * is captured once. begin_tick builds the cache around the storage kept in room_, and end_tick
 * recovers that storage. Globe questions are passed on with the cache in a MeterContext.
 */
#include "screen/capture_meter.h"

namespace brindlet {

void CaptureMeter::begin_tick(const GameWindow& window, std::optional<PixelArea> base_band) {
  if (cache_) room_ = cache_->release_room();
  cache_.emplace(base_band, std::move(room_));
  width_ = window.width;
  height_ = window.height;
  lent_.clear();
  rims_seen_ = {};
}

MeterContext CaptureMeter::context(const std::vector<RelativeRegion>& hidden) {
  if (!cache_) cache_.emplace();
  return MeterContext{hidden, *cache_, source_, width_, height_, &rims_seen_};
}

std::optional<BgraView> CaptureMeter::capture(const PixelArea& rect) {
  if (!cache_) cache_.emplace();
  SharedFrame frame = cache_->get(source_, rect);
  if (!frame) return std::nullopt;
  lent_.push_back(frame);
  return BgraView{frame->width, frame->height, frame->stride, frame->at(0, 0)};
}

Verdict CaptureMeter::globe_present(Globe globe, const std::optional<HudLayout>& layout) {
  static const std::vector<RelativeRegion> kNone;
  MeterContext here = context(kNone);
  return brindlet::globe_present(globe, layout, here);
}

Reading CaptureMeter::measure_globe(const Condition& condition, const std::optional<HudLayout>& layout,
                                    const Amounts& steady, const std::vector<RelativeRegion>& hidden) {
  MeterContext here = context(hidden);
  return brindlet::measure_globe(condition, layout, steady, here);
}

void CaptureMeter::end_tick() {
  // The lent views go first: each may share ownership of the band, and release_room gives up the
  // band's storage only when nobody else holds it.
  lent_.clear();
  rims_seen_ = {};
  if (cache_) room_ = cache_->release_room();
  cache_.reset();
}

}  // namespace brindlet
