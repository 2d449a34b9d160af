#include "builds/build_adding.h"

#include <cstdint>
#include <string>
#include <utility>

#include "builds/build_identity.h"
#include "builds/build_switch.h"
#include "builds/builds_file.h"
#include "trade/builds_seam.h"
#include "trade/trade_views.h"
#include "trade/trade_worker.h"

namespace brindlet {

Result<void> add_build(Shared& shared, ShellServices& shell, EventSender& events, Build build) {
  Result<std::uint64_t> id = shared.builds.builds_store.with([&](BuildsStore& store) -> Result<std::uint64_t> {
    if (!store.file) return fail(std::string(kBuildsUnreadableText));
    Builds copy = store.document;
    Result<std::uint64_t> placed = place_build(copy, std::move(build));
    if (!placed) return placed;
    if (save_builds(*store.file, copy)) return fail(std::string(kBuildsNotSavedText));
    store.document = std::move(copy);
    store.rewrite_owed = false;  // the whole document was written
    return placed;
  });
  if (!id) return std::move(id).take_error();

  Result<void> switched = apply_build(shared, shell, events, *id);
  if (!switched) {
    // The build is added but not active; a failed switch tells no page, so
    // the list is told of the new build here.
    (void)emit(events, "builds");
    show_price(trade_reach(shared), events);
  }
  return switched;
}

}  // namespace brindlet
