// X11 has no per-window display affinity, so nothing here changes what a
// capture shows: the flag is only recorded. What the captures do instead:
// under a compositing manager the game's capture reads the game's own
// picture, so no other window, this program's included, is ever in it;
// without one the screen is read as shown and the windows over the game are
// in the picture, which is why the point tests count the overlay as part of
// the game.
#include "platform/capture_exclusion.h"

#include <map>

#include "base/mutex.h"

namespace brindlet {

namespace {

struct Exclusions {
  Mutex lock;
  std::map<WindowHandle, bool> flags GUARDED_BY(lock);
};

Exclusions& exclusions() {
  static Exclusions record;
  return record;
}

}  // namespace

bool set_capture_excluded(WindowHandle window, bool excluded) {
  if (window == 0) return false;
  Exclusions& all = exclusions();
  LockGuard guard(all.lock);
  all.flags[window] = excluded;
  return true;
}

std::optional<bool> capture_excluded(WindowHandle window) {
  if (window == 0) return std::nullopt;
  Exclusions& all = exclusions();
  LockGuard guard(all.lock);
  auto it = all.flags.find(window);
  return it != all.flags.end() && it->second;
}

}  // namespace brindlet
