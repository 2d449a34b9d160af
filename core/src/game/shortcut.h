// Global shortcut texts: modifier names and one key joined by "+", as in
// "Ctrl+Shift+9". This is how the shortcut service reads a text before it
// registers the key with the desktop.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.h"

namespace brindlet {

struct Shortcut {
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool super = false;
  std::uint8_t key = 0;  // Windows virtual-key code of the key

  bool operator==(const Shortcut&) const = default;
};

// Modifiers (Ctrl/Control, Alt/Option, Shift, Super/Win/Meta/Cmd/Command, in
// any order and letter case) then the key: a letter, a digit, F1 to F24, a
// named key ("Space", "ArrowUp", "Num5", "NumpadAdd", "Escape", "KeyA",
// "Digit9" ...) or a punctuation character. Mouse buttons and modifier keys
// cannot be the key.
Result<Shortcut> parse_shortcut(std::string_view text);

}  // namespace brindlet
