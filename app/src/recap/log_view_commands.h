// The progress view's command: the game log's sessions with one session's
// journal and the experience of its run, for the main window's Progress pane
// and the overlay's run recap.
#pragma once

#include <span>

#include "recap/log_view.h"
#include "shell/commands.h"
#include "shell/shared.h"

namespace brindlet {

// The view as the command answers it. The game counts as running while the
// engine holds its window, or else while the engine reports it minimized.
// The journal is built under the log state's lock, and the run store's lock
// is taken inside it to add the run's experience.
LogView progress_view(Shared& shared, std::int64_t now, std::optional<std::int64_t> start);

// `log_view` {start: null or the start of the session to show, left out
// meaning null; now: the page's time on the log's clock}: the LogView.
CommandAnswer log_view_command(CommandHost& host, const CommandCall& call);

// The run recap's span of the command table.
std::span<const CommandEntry> recap_commands();

}  // namespace brindlet
