// The price card's commands that change what lies outside the price check:
// the waystone mods the player avoids (in the settings) and the item worn in
// the active build (in the builds store).
#pragma once

#include <span>

#include "shell/commands.h"

namespace brindlet {

// price_avoid(key, on): removes every `key` from the avoided list and, with
// `on`, appends it; the settings go through the whole settings change
// (checks, config.json, apply) under settings_write_lock. After that lock:
// "avoid" with the new list to the main window, then the price view. A
// failure answers its text; nothing is saved or sent.
CommandAnswer price_avoid_command(CommandHost& host, const CommandCall& call);

// price_wear(id, on): takes the check's item off every slot of the active
// build that wears it and, with `on`, wears it in the slot that the build's
// gear entry choice picks; the build is changed through the seam's
// change_build. After the change: "builds" to the main window, then the
// price view. A check that is gone or holds no item changes nothing.
CommandAnswer price_wear_command(CommandHost& host, const CommandCall& call);

// This subsystem's span of the command table for the price card.
std::span<const CommandEntry> price_card_commands();

}  // namespace brindlet
