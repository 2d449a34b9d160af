// The auto helper's commands that are answered at once: previewing an alert
// sound and showing a key code's name.
#pragma once

#include <span>

#include "shell/commands.h"

namespace brindlet {

// play_sound {sound, volume}: plays the sound at once, cutting off whatever
// plays; answers null.
CommandAnswer play_sound_command(CommandHost& host, const CommandCall& call);

// format_key {vk}: the display text of a key code.
CommandAnswer format_key_command(CommandHost& host, const CommandCall& call);

// The key-name and sound commands: this subsystem's span of the command table.
std::span<const CommandEntry> auto_commands();

}  // namespace brindlet
