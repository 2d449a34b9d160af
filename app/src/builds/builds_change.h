// The one way a command changes the builds: under the store's lock it
// copies the document, changes the copy and writes it to builds.json; only
// when the write succeeded does the copy take the document's place. After
// the lock is let go, "builds" goes to the main window and the price window
// redraws its view of the active build.
#pragma once

#include <cstdint>
#include <functional>

#include "base/result.h"
#include "builds/builds.h"
#include "shell/events.h"
#include "shell/shared.h"

namespace brindlet {

// Fails with "Your builds can't be read, so nothing is changed. Restart the
// app." when builds.json was unreadable at start; with the error of
// `change` (nothing written); with "Your changes couldn't be saved. Check
// that your disk isn't full, then try again." when the write failed, memory
// and file as before.
Result<void> change_builds(Shared& shared, EventSender& events, const std::function<Result<void>(Builds&)>& change);

// The first build of the list with the id; null when none has it.
Build* find_build(Builds& builds, std::uint64_t id);
const Build* find_build(const Builds& builds, std::uint64_t id);

}  // namespace brindlet
