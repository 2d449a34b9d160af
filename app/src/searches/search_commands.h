// The saved and recent searches of the price window and of the Market tab:
// the commands that list them, name, keep and un-keep them, and open one
// again as a check.
//
// Each place of saved searches is one `SearchPlace`: its store in the live
// state and what tells its window that the store changed. The commands are
// the same for every place; only their names carry the place ("price_past",
// "market_past"). A change and the write of the store's file happen under
// the store's lock; the write's outcome only shows in the store's
// `unsaved` flag. After the lock is let go, the place's window is told:
// "past" goes to the price window, then the price view; "market-past" to
// the main window.
#pragma once

#include <span>

#include "shell/commands.h"

namespace brindlet {

// The commands of both places:
//   `price_past`, `market_past`: both lists, with `unsaved` and `full`;
//   `price_rename`, `market_rename` {entry, name}: names the saved entry of
//     that id;
//   `price_keep` {entry, on}: keeps (on) or un-keeps the search of a listed
//     entry;
//   `market_save` {search, on}: keeps or un-keeps the given market search;
//   `price_save` {id, search, on}: keeps or un-keeps the edited search of an
//     open check, searching it again when it is kept and differs;
//   `price_recall` {entry}: opens a listed entry as a check with its search.
std::span<const CommandEntry> search_commands();

}  // namespace brindlet
