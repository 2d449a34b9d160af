// Typing a stash search into the game's stash search box, and handing the
// keyboard between the overlay's stash panel and the game.
#pragma once

#include <span>
#include <string_view>

#include "base/result.h"
#include "overlay/stash_search.h"
#include "platform/platform.h"
#include "shell/commands.h"
#include "shell/shared.h"

namespace brindlet {

inline constexpr std::string_view kGameNotOpenText = "The game isn't open.";

// Types the search's text into the stash box of the known game window:
// Ctrl+F, Ctrl+A, then Ctrl+V with the text on the clipboard (Backspace for
// an empty text), Enter. Only the newest of overlapping calls types; an
// overtaken one succeeds without typing. The clipboard gets its earlier
// contents back 200 ms later unless someone replaced them meanwhile.
// Blocks for about half a second, up to a second more while the player
// holds Esc or Enter.
Result<void> find_in_stash(Platform& platform, Shared& shared, const StashSearch& search);

// stash_find {search}: find_in_stash on the commands' desktop.
CommandAnswer stash_find_command(CommandHost& host, const CommandCall& call);
// stash_typing {on}: the overlay takes the keyboard while the player types
// in the stash panel, and hands it back.
CommandAnswer stash_typing_command(CommandHost& host, const CommandCall& call);
// stash_close: hides the stash panel and hands the keyboard back.
CommandAnswer stash_close_command(CommandHost& host, const CommandCall& call);

std::span<const CommandEntry> stash_find_commands();

}  // namespace brindlet
