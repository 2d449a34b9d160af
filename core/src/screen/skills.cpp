/*
 * Tells from pictures of the skill bar whether each skill is ready, cooling or dim. Each tick,
 * every slot's square is captured, averaged down to a small grid of colours and compared with a
 * reference picture learned for that slot; the result moves the slot's state, which skill_reading
 * turns into a verdict. All memory between ticks lies in the caller's slots, and all timing comes
 * from the `now` passed in.
 */
#include "screen/skills.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace brindlet {

namespace {

using namespace std::chrono_literals;

struct SlotPlace {
  double left;  // pixels from the right client edge at 1080
  double top;   // pixels from the top at 1080
};

// Slots 0 to 2 are the upper row and 3 to 7 the lower, each from left to right: `left` is measured
// from the right edge, so it shrinks along a row.
constexpr SlotPlace kSlots[8] = {{383, 955},  {332, 955},  {281, 955},  {485, 1022},
                                 {434, 1022}, {383, 1022}, {332, 1022}, {281, 1022}};
constexpr double kSide = 39.0;
// Out of 2304 cells, so just over 15 percent of the square.
constexpr std::size_t kBrighterCells = 346;

// Nearest whole pixel, halves away from zero, clamped to the u32 range.
std::uint32_t round_pixels(double v) {
  // Tested before the cast, because converting NaN or a negative value to an unsigned integer is
  // undefined.
  if (std::isnan(v) || v <= 0.0) return 0;
  const double r = std::round(v);
  if (r >= 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(r);
}

// An `earlier` that is not before `now` counts as no time passed, so durations never go negative.
std::chrono::nanoseconds since(Instant now, Instant earlier) {
  if (earlier >= now) return std::chrono::nanoseconds(0);
  return std::chrono::duration_cast<std::chrono::nanoseconds>(now - earlier);
}

// The samples of one cell along one axis of `length` pixels.
struct CellSpan {
  std::uint32_t first;
  std::uint32_t end;
  std::uint32_t step;
};

CellSpan cell_span(std::uint32_t cell, std::uint32_t length) {
  const std::uint64_t a = std::uint64_t(cell) * length / kSlotCells;
  // At least one pixel per cell, even when the square has fewer pixels than the grid has cells: at
  // length 39, cells 0 and 1 both read pixel 0.
  const std::uint64_t b = std::max<std::uint64_t>(std::uint64_t(cell + 1) * length / kSlotCells, a + 1);
  const std::uint64_t n = b - a;
  // The step is a quarter of the span rounded up, which caps an axis at 4 samples: a span of 10
  // pixels steps by 3 and reads offsets 0, 3, 6 and 9.
  return {static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b), static_cast<std::uint32_t>((n + 3) / 4)};
}

// ceil(2^20 / n): (v * kInverse[n]) >> 20 is v / n for every v up to 16 x 255.
constexpr std::array<std::uint32_t, 17> kInverse = [] {
  std::array<std::uint32_t, 17> out{};
  for (std::uint32_t n = 1; n <= 16; ++n) out[n] = ((1u << 20) + n - 1) / n;
  return out;
}();

std::size_t brighter_cells(const SlotPicture& picture, const SlotPicture& reference) {
  std::size_t count = 0;
  for (std::size_t cell = 0; cell < kSlotCells * kSlotCells; ++cell) {
    for (std::size_t c = 0; c < 3; ++c) {
      // One channel more than 16 levels up is enough, and a cell counts once. Where the reference
      // is 239 or more the limit is 255, so that channel can never count.
      const int limit = std::min(reference.bytes[cell * 3 + c] + 16, 255);
      if (picture.bytes[cell * 3 + c] > limit) {
        ++count;
        break;
      }
    }
  }
  return count;
}

}  // namespace

// At 1920 x 1080, slot 0 is the 39 pixel square at (1537, 955). Nothing is returned for an unknown
// slot, a square that would leave the client, or a side below 8 pixels, which happens at heights
// under 208.
std::optional<PixelArea> skill_slot_square(std::size_t slot, std::uint32_t width, std::uint32_t height) {
  if (slot >= std::size(kSlots)) return std::nullopt;
  const double s = double(height) / 1080.0;
  const double left = double(width) - kSlots[slot].left * s;
  const std::uint32_t side = round_pixels(kSide * s);
  const std::uint32_t top = round_pixels(kSlots[slot].top * s);
  if (left < 0.0 || side < 8 || std::uint64_t(top) + side > height) return std::nullopt;
  return PixelArea{round_pixels(left), top, side, side};
}

// The box around all eight squares, 243 x 106 pixels at (1435, 955) on 1920 x 1080. The right and
// bottom edges are a rounded corner plus the rounded side, as for the single squares, so the box
// ends exactly where they do.
std::optional<PixelArea> skill_bar_box(std::uint32_t width, std::uint32_t height) {
  const double s = double(height) / 1080.0;
  const double left = double(width) - 485.0 * s;
  const std::uint32_t side = round_pixels(kSide * s);
  const std::uint32_t low_top = round_pixels(1022.0 * s);
  if (left < 0.0 || side < 8 || std::uint64_t(low_top) + side > height) return std::nullopt;
  const std::uint32_t x0 = round_pixels(left);
  const std::uint32_t x1 = round_pixels(double(width) - 281.0 * s) + side;
  const std::uint32_t y0 = round_pixels(955.0 * s);
  return PixelArea{x0, y0, x1 - x0, low_top + side - y0};
}

SlotPicture slot_picture(const BgraView& square) {
  SlotPicture out;
  std::array<CellSpan, kSlotCells> cols;
  // Column spans are the same for every row, so they are worked out once.
  for (std::uint32_t c = 0; c < kSlotCells; ++c) cols[c] = cell_span(c, square.width);
  std::uint8_t* cell = out.bytes.data();
  for (std::uint32_t r = 0; r < kSlotCells; ++r) {
    const CellSpan rows = cell_span(r, square.height);
    for (std::uint32_t c = 0; c < kSlotCells; ++c, cell += 3) {
      const CellSpan& span = cols[c];
      std::uint32_t red = 0, green = 0, blue = 0, samples = 0;
      for (std::uint32_t y = rows.first; y < rows.end; y += rows.step) {
        const std::uint8_t* row = square.pixels + std::size_t(y) * square.stride;
        for (std::uint32_t x = span.first; x < span.end; x += span.step) {
          const std::uint8_t* p = row + 4u * x;
          blue += p[0];
          green += p[1];
          red += p[2];
          ++samples;
        }
      }
      // At most 16 samples of at most 255: divide by multiplying.
      const std::uint32_t inverse = kInverse[samples];
      // The source holds blue first, the grid red first. A red sum of 1000 over 4 samples gives
      // 1000 * 262144 >> 20 = 250.
      cell[0] = static_cast<std::uint8_t>((red * inverse) >> 20);
      cell[1] = static_cast<std::uint8_t>((green * inverse) >> 20);
      cell[2] = static_cast<std::uint8_t>((blue * inverse) >> 20);
    }
  }
  return out;
}

// Mean absolute difference per colour byte, 0 to 255. One level on half of the bytes gives exactly
// 0.5, which the "> 0.5" tests below still take as unchanged.
double picture_difference(const SlotPicture& a, const SlotPicture& b) {
  std::uint32_t total = 0;  // at most 6912 x 255
  const std::uint8_t* pa = a.bytes.data();
  const std::uint8_t* pb = b.bytes.data();
  for (std::size_t i = 0; i < kSlotPictureBytes; ++i) total += pa[i] > pb[i] ? pa[i] - pb[i] : pb[i] - pa[i];
  return double(total) / double(kSlotPictureBytes);
}

void read_skill_slot(SkillSlot& slot, const SlotPicture& picture, Instant now) {
  // After a gap of more than a second the running timers say nothing about what happened in
  // between, so they start over. The reference stays, and a matching picture makes the slot ready
  // at once.
  if (slot.last_read && since(now, *slot.last_read) > 1s) {
    slot.settled.reset();
    slot.away.reset();
    slot.ready_at.reset();
    slot.state = SkillState::unknown;
  }
  slot.last_read = now;

  // Compared with the picture that began the steady stretch, not with the previous one, so a slow
  // drift adds up and restarts the clock.
  if (!slot.settled || picture_difference(*slot.settled, picture) > 0.5) {
    slot.settled = picture;
    slot.settled_at = now;
  }
  const auto steady = since(now, slot.settled_at);

  // Learning clears `ready_at`, so a newly learned picture never passes for a skill that has just
  // come back.
  auto learn = [&] {
    slot.reference = picture;
    slot.away.reset();
    slot.ready_at.reset();
    slot.state = SkillState::ready;
  };

  if (!slot.reference) {
    if (steady >= 700ms) learn();
    return;
  }

  // Back at the reference. Only an absence that reached `cooled` sets `ready_at`; returning from
  // mere dimming makes the slot ready without a fresh moment.
  if (picture_difference(*slot.reference, picture) <= 1.0) {
    if (slot.away) {
      slot.away.reset();
      if (slot.cooled) slot.ready_at = now;
    }
    slot.state = SkillState::ready;
    return;
  }

  const std::size_t brighter = brighter_cells(picture, *slot.reference);
  // A clearly brighter picture becomes the reference after 700 ms of standing still. Any other
  // must hold for 60 s, so that a skill dimmed for a while is not soon learned as ready.
  if ((brighter >= kBrighterCells && steady >= 700ms) || (brighter < kBrighterCells && steady >= 60s)) {
    learn();
    return;
  }
  // Brighter but not yet steady: the state and the timers of an absence stay as they were.
  if (brighter >= kBrighterCells) return;

  slot.ready_at.reset();
  // `changing_since` and `cooled` belong to one absence and are cleared only here, so ending an
  // absence needs no more than resetting `away`.
  if (!slot.away) {
    slot.away = picture;
    slot.away_since = now;
    slot.changing_since.reset();
    slot.cooled = false;
  }
  const auto away_for = since(now, slot.away_since);
  if (picture_difference(*slot.away, picture) > 0.5) {
    slot.away = picture;
    // Changes in the first 400 ms do not count. If the picture leaves at 0 ms and changes at 200
    // and 450 ms, the clock starts at 450, and a read at 750 ms that is still away marks it
    // cooled.
    if (away_for >= 400ms && !slot.changing_since) slot.changing_since = now;
  }
  if (slot.changing_since && since(now, *slot.changing_since) >= 300ms) slot.cooled = true;
  // An absence under a second that has not cooled keeps the previous state, so a short flicker
  // does not end ready.
  if (slot.cooled) {
    slot.state = SkillState::cooling;
  } else if (away_for >= 1s) {
    slot.state = SkillState::dim;
  }
}

// Keeps the learned references, so slots need not learn again after a reset.
void reset_skill_slots(SkillSlots& slots) {
  for (SkillSlot& slot : slots) {
    slot.settled.reset();
    slot.away.reset();
    slot.ready_at.reset();
    slot.last_read.reset();
    slot.state = SkillState::unknown;
  }
}

void read_skill_bar(SkillSlots& slots, Instant now, const GameWindow& window, TickMeter& meter) {
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const auto square = skill_slot_square(i, window.width, window.height);
    if (!square) continue;
    const auto picture = meter.capture(*square);
    // A failed capture leaves `last_read` alone, so failures lasting over a second make the next
    // good read start over.
    if (!picture) continue;
    read_skill_slot(slots[i], slot_picture(*picture), now);
  }
}

Reading skill_reading(const SkillSlots& slots, std::uint64_t slot, Instant now) {
  if (slot >= slots.size()) return {};
  const SkillSlot& s = slots[slot];
  if (s.state == SkillState::unknown) return {};
  // The verdict is yes for 900 ms after a cooldown ends, not just on one tick; after that a ready
  // skill reads no with value 1.
  const bool fresh = s.ready_at && since(now, *s.ready_at) <= 900ms;
  return Reading{fresh ? Verdict::yes : Verdict::no, s.state == SkillState::ready ? 1.0 : 0.0};
}

}  // namespace brindlet
