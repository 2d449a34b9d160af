// Pressing keys and mouse buttons in the game on the player's behalf.
//
// Key codes are 16 bits: the low byte a virtual-key code, or one of the
// mouse codes 1, 2, 4, 5, 6 (left, right, middle, first and second extra
// button); 0x100 Shift, 0x200 Ctrl, 0x400 Alt. Every press is a batch of
// downs, a 30 ms hold and a batch of ups. Whatever went down is released,
// even when the system took only part of the down batch.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "platform/platform.h"

namespace brindlet {

// The answer of a press the system did not take whole. The pages translate
// it by its English words, so each system's wording is a key of the
// translation tables. Why a press is refused depends on the platform's input
// path, so the text comes with the platform's body.
std::string_view key_blocked_text();

inline constexpr std::chrono::milliseconds kKeyHold{30};

// True for the low bytes that name mouse buttons.
bool is_mouse_code(std::uint16_t code);

// Sends the key or button with the modifiers its code asks for; a modifier
// the player already holds is neither pressed nor released.
Result<void> send_key_combo(InputInjection& input, std::uint16_t code);

// As send_key_combo, result dropped; a mouse button only while the cursor
// is over the game window.
void press_key_in_game(Platform& platform, WindowHandle game, std::uint16_t code);

// Ctrl together with one key, pressed and released whatever the player holds.
Result<void> press_ctrl_key(InputInjection& input, std::uint8_t vk);

}  // namespace brindlet
