/*
 * Keeps the shared state behind a lock from the moment setup hands it over, and gives command
 * bodies a counted pointer to it or a text asking to try again.
 */
#include "shell/commands.h"

namespace brindlet {

void CommandHost::manage(std::shared_ptr<Shared> shared) {
  LockGuard guard(lock_);
  if (!shared_) shared_ = std::move(shared);
}

std::shared_ptr<Shared> CommandHost::shared() const {
  // The lock covers only the pointer copy.
  LockGuard guard(lock_);
  return shared_;
}

std::string command_not_found_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

Result<std::shared_ptr<Shared>> command_state(CommandHost& host, const CommandCall& call) {
  auto shared = host.shared();
  if (!shared) {
    return fail("state not managed for field `state` on command `" + call.name +
                "`. The app is still starting; try again in a moment.");
  }
  return shared;
}

}  // namespace brindlet
