/*
 * Saves the runs and the main window's placement. keep_for_quit raises the quit flag before
 * calling the two savers, which leave that flag alone when called by themselves.
 */
#include "shell/quit_steps.h"

namespace brindlet {

void keep_runs(Shared& shared) {
  shared.recap.progress_store.with([](RunStore& store) { save_progress(store); });
}

void keep_placement(Shared& shared, const std::function<std::optional<Placement>()>& placement_now,
                    const std::optional<Placement>& saved_placement) {
  // The exchange comes first, so the flag is taken even without a placement_now, and a second call
  // writes nothing until it is raised again.
  if (!shared.placement_dirty.exchange(false) || !placement_now) return;
  std::optional<Placement> now = placement_now();
  if (now && (!saved_placement || !(*saved_placement == *now))) {
    // A failed write keeps the earlier place: the window opens where it was.
    (void)write_placement(placement_path(shared.settings.settings_path), *now);
  }
}

void keep_for_quit(Shared& shared, const std::function<std::optional<Placement>()>& placement_now,
                   const std::optional<Placement>& saved_placement) {
  shared.quitting.store(true);
  keep_runs(shared);
  keep_placement(shared, placement_now, saved_placement);
}

}  // namespace brindlet
