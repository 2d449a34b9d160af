// Copies of what the screen shows of a window's client area.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "game/window_record.h"

namespace brindlet {

// A rectangle in client-area pixels, relative to the client's top-left corner.
struct CaptureRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Pixels of a capture: rows top-down, each pixel blue, green, red and a
// fourth byte without meaning; stride is always width x 4.
struct CapturedFrame {
  std::vector<std::uint8_t> pixels;
  std::uint64_t stride = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Pixels lent without a copy (the memory the window system wrote them
  // to, kept for as long as this is held); `pixels` is then empty.
  std::shared_ptr<const std::uint8_t> lent;

  const std::uint8_t* data() const { return lent ? lent.get() : pixels.data(); }
};

// Where a capture may put its pixels: into the storage of an earlier
// capture (`room`), when large enough, instead of new memory; and, when
// `lend` is set, nowhere at all, the capture lending the memory the window
// system wrote them to (see CapturedFrame::lent).
struct CaptureStorage {
  std::vector<std::uint8_t> room;
  bool lend = false;
};

class ScreenCapture {
 public:
  virtual ~ScreenCapture() = default;

  // Copies the rectangle of the client area as the screen shows it.
  virtual std::optional<CapturedFrame> capture_client_area(WindowHandle window, CaptureRect rect,
                                                           CaptureStorage storage = {}) = 0;
};

}  // namespace brindlet
