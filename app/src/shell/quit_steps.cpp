#include "shell/quit_steps.h"

namespace brindlet {

void keep_for_quit(Shared& shared, const std::function<std::optional<Placement>()>& placement_now,
                   const std::optional<Placement>& saved_placement) {
  shared.quitting.store(true);
  shared.recap.progress_store.with([](RunStore& store) { save_progress(store); });
  if (!shared.placement_dirty.exchange(false) || !placement_now) return;
  std::optional<Placement> now = placement_now();
  if (now && (!saved_placement || !(*saved_placement == *now))) {
    // A failed write keeps the earlier place: the window opens where it was.
    (void)write_placement(placement_path(shared.settings.settings_path), *now);
  }
}

}  // namespace brindlet
