// The overlay page's commands.
#pragma once

#include <span>

#include "shell/commands.h"

namespace brindlet {

// overlay_view: the current view, as the "overlay" event carries it; the
// page asks once when it loads. Nothing is stored.
CommandAnswer overlay_view_command(CommandHost& host, const CommandCall& call);

// overlay_set {placed}: the meter block's position, size, opacity and hidden
// rules, brought into range, stored and saved; the overlay's own key and its
// shown switch stay as they are. A failed save is answered, the change kept.
CommandAnswer overlay_set_command(CommandHost& host, const CommandCall& call);

// overlay_fit {areas}: the rectangles of the page (x, y, width, height in
// page pixels) that are drawn and take clicks; kept for the engine, and
// given to the window at once while the overlay covers the game.
CommandAnswer overlay_fit_command(CommandHost& host, const CommandCall& call);

// overlay_level {id, level}: moves a rule's trigger level, kept within
// 0.01..0.99, saves, hands it to the engine and sends "level" {id, level}.
// An unknown id or a level that is no finite number changes nothing.
CommandAnswer overlay_level_command(CommandHost& host, const CommandCall& call);

// overlay_done: ends the edit mode.
CommandAnswer overlay_done_command(CommandHost& host, const CommandCall& call);

// The overlay commands: this subsystem's span of the command table.
std::span<const CommandEntry> overlay_commands();

}  // namespace brindlet
