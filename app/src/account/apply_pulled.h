// Pulled settings and triggers put into the live settings, on the main thread.
#pragma once

#include <memory>
#include <vector>

#include "account/arrived.h"
#include "base/channel.h"
#include "shell/events.h"
#include "shell/shared.h"
#include "shell/shell_services.h"

namespace brindlet {

// Between the sync cycle and the main thread. The cycle sets `abandoned`
// before it stops waiting for the answer, and an apply that finds it set
// applies nothing, so a late apply never looks like a change made on this
// PC. Read and written only under the settings' settings_write_lock.
struct ApplyHandOff {
  bool abandoned = false;
};

// Runs once on the main thread: applies the pulled items and sends one
// Applied on `reply`.
void apply_pulled(Shared& shared, EventSender& events, ShellServices& shell, std::vector<account::Arrived> arrived,
                  std::shared_ptr<ApplyHandOff> hand_off, Sender<account::Applied> reply);

}  // namespace brindlet
