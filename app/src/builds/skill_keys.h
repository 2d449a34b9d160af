// The keys the player bound to the eight skill-bar slots, read from the
// game's own settings file, so that triggers on a skill press the right key.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "shell/commands.h"

namespace brindlet {

// A key code: the low byte a Windows virtual-key code (1 to 6 mouse
// buttons), 0x200 added for Ctrl; 0 when the slot's line names no key.
using SkillKeys = std::array<std::uint16_t, 8>;

// Left click, mouse 4, right click, Q, E, R, T, F: the game's own defaults,
// used whole whenever the file does not give all eight slots.
inline constexpr SkillKeys kDefaultSkillKeys = {0x01, 0x05, 0x02, 0x51, 0x45, 0x52, 0x54, 0x46};

// The keys of poe2_production_Config.ini's text: the [ACTION_KEYS] section,
// or [WASD_ACTION_KEYS] when the file holds "user_input_mode=wasd".
SkillKeys read_skill_keys(std::string_view ini_text);

// `skill_keys`: the eight key codes, slot 1 first. Never fails: without
// the file, or when it cannot be read, the default keys.
CommandAnswer skill_keys_command(CommandHost& host, const CommandCall& call);

// This subsystem's span of the command table for the skill keys.
std::span<const CommandEntry> skill_keys_commands();

}  // namespace brindlet
