// Reading the skill bar: eight square icons at the bottom right of the game
// window. Each slot learns its ready look from the screen and reports ready,
// cooling (a cooldown sweep was seen) or dim (darker without moving).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/json_record.h"
#include "screen/tick_inputs.h"

namespace brindlet {

enum class SkillState : std::uint8_t { unknown, ready, cooling, dim };

template <>
struct JsonEnum<SkillState> {
  static constexpr std::array names{std::string_view("unknown"), std::string_view("ready"), std::string_view("cooling"),
                                    std::string_view("dim")};
};

inline constexpr std::uint32_t kSlotCells = 48;
inline constexpr std::size_t kSlotPictureBytes = kSlotCells * kSlotCells * 3;

// A slot's square reduced to 48 x 48 cells of R, G, B, row by row.
struct SlotPicture {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kSlotPictureBytes, 0);

  bool operator==(const SlotPicture&) const = default;
};

struct SkillSlot {
  std::optional<SlotPicture> reference;  // the ready look
  std::optional<SlotPicture> settled;    // the latest steady picture
  Instant settled_at{};
  std::optional<SlotPicture> away;  // the picture while away from the ready look
  Instant away_since{};
  std::optional<Instant> changing_since;
  bool cooled = false;
  std::optional<Instant> ready_at;
  std::optional<Instant> last_read;
  SkillState state = SkillState::unknown;

  bool operator==(const SkillSlot&) const = default;
};

using SkillSlots = std::array<SkillSlot, 8>;

// The square of a slot on a W x H client; none when it does not fit.
std::optional<PixelArea> skill_slot_square(std::size_t slot, std::uint32_t width, std::uint32_t height);

// The smallest box holding all eight squares; none when it is not valid.
std::optional<PixelArea> skill_bar_box(std::uint32_t width, std::uint32_t height);

SlotPicture slot_picture(const BgraView& square);

// Mean absolute difference of the bytes.
double picture_difference(const SlotPicture& a, const SlotPicture& b);

// One reading of a slot from its new picture.
void read_skill_slot(SkillSlot& slot, const SlotPicture& picture, Instant now);

// Every slot back to unknown; the ready look and the cooldown memory stay.
void reset_skill_slots(SkillSlots& slots);

// Reads slots 0 to 7 from the tick's pictures; a slot that does not fit or
// cannot be captured stays as it is.
void read_skill_bar(SkillSlots& slots, Instant now, const GameWindow& window, TickMeter& meter);

// The reading of a skill condition on `slot`: yes during the 0.9 s after the
// slot came back from a cooldown.
Reading skill_reading(const SkillSlots& slots, std::uint64_t slot, Instant now);

}  // namespace brindlet
