// The stash search commands that need no game: the text of the search being
// edited, the list of kept searches with their texts, and keeping and
// forgetting a search. None sends an event: the pages that call them redraw
// from the answer.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "overlay/stash_search.h"
#include "shell/commands.h"

namespace brindlet {

// The longest name a kept search keeps, in characters.
inline constexpr std::size_t kStashNameChars = 60;
// How many searches the player may keep.
inline constexpr std::size_t kMostStashes = 50;
inline constexpr std::string_view kStashesFullText = "You have 50 saved searches. Remove one first.";

// The trade site's stat texts in the form the stash search text compares
// them in; empty while the stat list is not loaded (it is then asked for).
std::vector<std::string> stash_known_texts(Shared& shared);

// The text the search types into the game's stash search box.
std::string stash_text_of(Shared& shared, const StashSearch& search);

// stash_text {search}: the search's text as a JSON string, possibly empty.
CommandAnswer stash_text_command(CommandHost& host, const CommandCall& call);

// stash_view: {"unread", "all": [{"id","name","any","rows","written"}]},
// the kept searches newest first, each with its text.
CommandAnswer stash_view_command(CommandHost& host, const CommandCall& call);

// stash_keep {id?, search}: replaces the search of that id in its place, or
// puts a new one first; answers the search's id. The name is trimmed and
// cut to kStashNameChars.
CommandAnswer stash_keep_command(CommandHost& host, const CommandCall& call);

// stash_forget {id}: removes every search of that id; the file is written
// even when none had it.
CommandAnswer stash_forget_command(CommandHost& host, const CommandCall& call);

// The stash list commands: this module's span of the command table.
std::span<const CommandEntry> stash_list_commands();

}  // namespace brindlet
