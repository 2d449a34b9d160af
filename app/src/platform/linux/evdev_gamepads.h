// Gamepads read through evdev: the kernel's input devices that report
// joystick or gamepad buttons.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/gamepads.h"

namespace brindlet {

// The "event*" devices of a folder that report joystick or gamepad buttons.
// A device that cannot be opened or read (no permission, unplugged) counts
// as not connected.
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
