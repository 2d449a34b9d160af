// Gamepad activity for the run recap: the first four joysticks and gamepads
// among the system's input devices, each with a count of the events it sent.
// The platform's body reads the devices and hands its Gamepads in with the
// desktop's parts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace brindlet {

inline constexpr std::size_t kGamepadSlots = 4;

class Gamepads {
 public:
  virtual ~Gamepads() = default;
  // The number of events pad `slot` (0 to 3) has sent so far; none when no
  // pad is connected there. Never blocks.
  virtual std::optional<std::uint32_t> poll(std::size_t slot) = 0;
};

}  // namespace brindlet
