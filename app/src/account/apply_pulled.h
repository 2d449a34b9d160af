// Pulled settings and triggers put into the live settings, on the main thread.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "account/arrived.h"
#include "base/channel.h"
#include "base/thread_annotations.h"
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
// Applied on `reply`. The whole apply, the answer included, happens under
// settings_write_lock, so a cycle that marks the hand-off abandoned either
// finds the answer already sent or makes the apply do nothing; "config"
// goes out after the lock is let go. A null hand-off is never abandoned.
void apply_pulled(Shared& shared, EventSender& events, ShellServices& shell, std::vector<account::Arrived> arrived,
                  std::shared_ptr<ApplyHandOff> hand_off, Sender<account::Applied> reply);

// Applies a batch of pulled items to the live settings, trying which synced
// shortcuts keep this PC's key: the pulled keys first, then this PC's
// start/stop, price or overlay key alone, then two of them, then all three.
// True when a choice was applied, or when nothing was to be applied because
// the settings changed here since the cycle built its bodies (`again` set);
// false when every choice failed (the last one's sentence is the problem).
// A success raises the settings revision and appends to `done` the print of
// this PC's body of each item's kind, built from the new settings with the
// new own keys; a batch with settings gives those own keys to `applied`.
// The caller sends "config" once it has let go of the lock.
bool apply_synced(Shared& shared, ShellServices& shell, std::span<const account::Arrived> items,
                  account::Applied& applied) REQUIRES(shared.settings.settings_write_lock);

}  // namespace brindlet
