/*
 * Cuts and places pixel rectangles, and serves one tick's captures from a cache. A request inside
 * the base band becomes a view into one shared capture of the band; one outside it gets a capture
 * of its own. Views share ownership of the band, and release_room hands its storage on only once
 * they are gone.
 */
#include "screen/frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brindlet {

Frame Frame::blank(std::uint32_t width, std::uint32_t height) {
  Frame f;
  f.width = width;
  f.height = height;
  f.stride = 4u * static_cast<std::size_t>(width);
  f.pixels.assign(f.stride * height, 0);
  return f;
}

Frame crop_frame(const Frame& frame, const PixelRect& rect, std::vector<std::uint8_t> room) {
  Frame out;
  out.width = rect.width;
  out.height = rect.height;
  out.stride = 4u * static_cast<std::size_t>(rect.width);
  // Rows appended one after the other: the pixels are written once.
  out.pixels = std::move(room);
  // clear keeps the capacity, so reserve allocates only when the room is too small.
  out.pixels.clear();
  out.pixels.reserve(out.stride * rect.height);
  for (std::uint32_t row = 0; row < rect.height; ++row) {
    const std::uint8_t* from = frame.at(rect.x, rect.y + row);
    out.pixels.insert(out.pixels.end(), from, from + out.stride);
  }
  return out;
}

Frame frame_view(const Frame& frame, const PixelRect& rect) {
  Frame out;
  out.width = rect.width;
  out.height = rect.height;
  // Rows of the view lie as far apart as in the source, so its stride stays even though the view
  // is narrower.
  out.stride = frame.stride;
  out.view = frame.at(rect.x, rect.y);
  out.keep = frame.keep;
  return out;
}

PixelRect pixel_rect(const RelativeRegion& region, std::uint32_t W, std::uint32_t H) {
  const std::int64_t w = std::max<std::uint32_t>(W, 1);
  const std::int64_t h = std::max<std::uint32_t>(H, 1);
  const double wd = static_cast<double>(w);
  const double hd = static_cast<double>(h);
  std::int64_t left = std::clamp<std::int64_t>(round_i64(region.x * wd), 0, w - 1);
  std::int64_t top = std::clamp<std::int64_t>(round_i64(region.y * hd), 0, h - 1);
  // Both edges are rounded, not the size. On 1920 pixels, x 0.9 with width 0.2 runs from 1728 to
  // 2112 and is cut to 192 wide.
  std::int64_t right = round_i64((region.x + region.width) * wd);
  std::int64_t bottom = round_i64((region.y + region.height) * hd);
  PixelRect out;
  out.x = static_cast<std::uint32_t>(left);
  out.y = static_cast<std::uint32_t>(top);
  out.width = right <= left ? 1u : static_cast<std::uint32_t>(std::min(right, w) - left);
  out.height = bottom <= top ? 1u : static_cast<std::uint32_t>(std::min(bottom, h) - top);
  return out;
}

SharedFrame CaptureCache::get(CaptureSource& source, const PixelRect& rect) {
  if (auto it = map_.find(rect); it != map_.end()) return it->second;
  SharedFrame answer;
  const auto inside = [&](const PixelRect& b) {
    // Unsigned 32-bit sums, as the band test is defined.
    return rect.x >= b.x && rect.y >= b.y &&
           static_cast<std::uint32_t>(rect.x + rect.width) <= static_cast<std::uint32_t>(b.x + b.width) &&
           static_cast<std::uint32_t>(rect.y + rect.height) <= static_cast<std::uint32_t>(b.y + b.height);
  };
  if (base_band_ && inside(*base_band_)) {
    if (base_state_ == BaseState::pending) {
      if (auto band = source.capture_area(*base_band_, std::move(room_))) {
        base_frame_ = std::make_shared<Frame>(std::move(*band));
        base_state_ = BaseState::captured;
      } else {
        // Not tried again this tick: every later rectangle inside the band then answers null,
        // without a capture of its own.
        base_state_ = BaseState::failed;
      }
    }
    if (base_state_ == BaseState::captured) {
      PixelRect local{rect.x - base_band_->x, rect.y - base_band_->y, rect.width, rect.height};
      // A capture smaller than asked for cannot hold the rectangle.
      if (static_cast<std::uint64_t>(local.x) + local.width <= base_frame_->width &&
          static_cast<std::uint64_t>(local.y) + local.height <= base_frame_->height) {
        // The view keeps the band alive for as long as it is held.
        struct Cut {
          std::shared_ptr<Frame> band;
          Frame view;
        };
        auto cut = std::make_shared<Cut>(Cut{base_frame_, frame_view(*base_frame_, local)});
        // Points at the view but owns the whole Cut, and through it the band.
        answer = SharedFrame(cut, &cut->view);
      }
    }
  } else if (auto frame = source.capture_area(rect)) {
    answer = std::make_shared<const Frame>(std::move(*frame));
  }
  map_.emplace(rect, answer);
  return answer;
}

std::vector<std::uint8_t> CaptureCache::release_room() {
  // The cut pictures handed out by `get` are dropped with the map.
  map_.clear();
  // Being the sole owner proves that no view still reads these pixels; a later capture may
  // overwrite them.
  if (base_frame_ && base_frame_.use_count() == 1) {
    std::vector<std::uint8_t> room = std::move(base_frame_->pixels);
    base_frame_.reset();
    base_state_ = BaseState::pending;
    return room;
  }
  // A band never captured leaves the room as it came in, so it is not lost; one still held leaves
  // it empty.
  return std::move(room_);
}

}  // namespace brindlet
