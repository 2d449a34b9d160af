// Key codes and key names.
//
// A key code is 16 bits: the low byte a Windows virtual-key code (or one of
// the mouse codes 1, 2, 4, 5, 6), the bits 0x100, 0x200 and 0x400 Shift, Ctrl
// and Alt. Shortcut texts such as "Ctrl+Shift+9" name the same keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brindlet {

inline constexpr std::uint16_t kShiftBit = 0x100;
inline constexpr std::uint16_t kCtrlBit = 0x200;
inline constexpr std::uint16_t kAltBit = 0x400;

// The text shown for a key code: modifiers (Ctrl, Alt, Shift) then the key,
// e.g. "Ctrl+Shift+9", "Left click", "Key 7".
std::string key_display_name(std::uint16_t code);

// The key code a shortcut or key text stands for, page key names included
// ("ArrowLeft", "NumpadAdd"); nothing for a text that names no key.
std::optional<std::uint16_t> normalize_key_name(std::string_view text);

// The modifier bits a key code may carry.
inline constexpr std::uint16_t kModifierBits = kShiftBit | kCtrlBit | kAltBit;

// Whether a rule may press the key: one the rule editor or the skill bar can
// set, a key or a mouse button, the left one included, with any of the three
// modifiers, and no other bit. Code 0 (no key chosen) is none.
bool rule_key_settable(std::uint16_t code);

// Equal after folding ASCII A-Z to a-z, same length.
bool same_key_text(std::string_view a, std::string_view b);

}  // namespace brindlet
