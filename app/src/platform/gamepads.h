// Gamepad activity for the run recap: the first four joysticks and gamepads
// among the kernel's input devices, each with a count of the events it sent.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace brindlet {

inline constexpr std::size_t kGamepadSlots = 4;

class Gamepads {
 public:
  virtual ~Gamepads() = default;
  // The number of events pad `slot` (0 to 3) has sent so far; none when no
  // pad is connected there. Never blocks.
  virtual std::optional<std::uint32_t> poll(std::size_t slot) = 0;
};

// Gamepads read through evdev: the "event*" devices of a folder that report
// joystick or gamepad buttons. A device that cannot be opened or read
// (no permission, unplugged) counts as not connected.
class EvdevGamepads : public Gamepads {
 public:
  explicit EvdevGamepads(std::filesystem::path folder = "/dev/input");
  ~EvdevGamepads() override;
  EvdevGamepads(const EvdevGamepads&) = delete;
  EvdevGamepads& operator=(const EvdevGamepads&) = delete;

  // An empty slot looks for a pad not yet in another slot.
  std::optional<std::uint32_t> poll(std::size_t slot) override;

 private:
  struct Pad {
    int fd = -1;
    std::string device;
    std::uint32_t events = 0;
  };
  bool open_free_pad(Pad& pad);
  void close_pad(Pad& pad);

  std::filesystem::path folder_;
  std::array<Pad, kGamepadSlots> pads_;
};

// True when the open evdev device reports joystick or gamepad buttons.
bool is_gamepad_device(int fd);

}  // namespace brindlet
