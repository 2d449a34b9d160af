// Keys and mouse buttons sent as if the player pressed them, the keys held
// right now and the player's idle time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brindlet {

// One element of an input batch. `code` is a virtual-key code for keys and
// one of the mouse codes 1, 2, 4, 5, 6 for buttons.
struct InputEvent {
  enum class Kind : std::uint8_t { key, button };
  Kind kind = Kind::key;
  std::uint8_t code = 0;
  bool up = false;
  bool operator==(const InputEvent&) const = default;
};

class InputInjection {
 public:
  virtual ~InputInjection() = default;

  // Injects the events in order; answers how many were injected (a shorter
  // count means the rest was refused).
  virtual std::size_t send_input(const std::vector<InputEvent>& batch) = 0;
  // Whether the key (a virtual-key code; 16, 17, 18 mean either Shift, Ctrl,
  // Alt) is held down right now.
  virtual bool key_held(std::uint8_t vk) = 0;
  // Milliseconds since the last keyboard or mouse input of the desktop; 0
  // when unknown.
  virtual std::uint64_t idle_milliseconds() = 0;
};

}  // namespace brindlet
