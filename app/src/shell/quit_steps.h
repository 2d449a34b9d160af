// What the program keeps when the player quits, whichever shell runs it.
#pragma once

#include <functional>
#include <optional>

#include "shell/shared.h"
#include "shell/window_placement.h"

namespace brindlet {

// What a quit keeps, without quitting: the runs are saved (save_progress
// under the progress store's lock), then the main window's placement as
// keep_for_quit writes it. For the program about to replace itself, which
// must go on running as it was when the replacement fails.
void keep_runs(Shared& shared);
void keep_placement(Shared& shared, const std::function<std::optional<Placement>()>& placement_now,
                    const std::optional<Placement>& saved_placement);

// The steps of a quit, in order: the quit flag goes up first (the workers
// and the engine stop at their next look), then the runs are saved, then the
// main window's placement is written when the window was moved or resized
// and the place differs from `saved_placement`. `placement_now` is asked
// only then; a shell without windows gives none. The shell then ends its
// loop; the threads are joined when the application goes.
void keep_for_quit(Shared& shared, const std::function<std::optional<Placement>()>& placement_now,
                   const std::optional<Placement>& saved_placement);

}  // namespace brindlet
