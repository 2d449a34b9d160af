/*
 * Carries out an edit of the builds as a whole or not at all, and looks builds up by id. The edit
 * works on a copy inside the store's lock, and a failure at any step returns before the live
 * document is touched.
 */
#include "builds/builds_change.h"

#include <string>
#include <utility>

#include "builds/builds_file.h"
#include "trade/builds_seam.h"
#include "trade/trade_views.h"
#include "trade/trade_worker.h"

namespace brindlet {

Result<void> change_builds(Shared& shared, EventSender& events, const std::function<Result<void>(Builds&)>& change) {
  Result<void> changed = shared.builds.builds_store.with([&](BuildsStore& store) -> Result<void> {
    if (!store.file) return fail(std::string(kBuildsUnreadableText));
    Builds copy = store.document;
    Result<void> made = change(copy);
    if (!made) return made;
    // The whole document is written every time, so a save also settles a
    // rewrite that an earlier failed undo left owing.
    if (save_builds(*store.file, copy)) return fail(std::string(kBuildsNotSavedText));
    // Reached only once the file holds the copy, so memory never runs ahead of builds.json.
    store.document = std::move(copy);
    store.rewrite_owed = false;
    return {};
  });
  if (!changed) return changed;
  (void)emit(events, "builds");
  show_price(trade_reach(shared), events);
  return {};
}

// The pointer leads into `builds` itself: one taken from the working copy must not outlive the
// change.
Build* find_build(Builds& builds, std::uint64_t id) {
  for (Build& build : builds.all) {
    if (build.id == id) return &build;
  }
  return nullptr;
}

const Build* find_build(const Builds& builds, std::uint64_t id) {
  for (const Build& build : builds.all) {
    if (build.id == id) return &build;
  }
  return nullptr;
}

}  // namespace brindlet
