/*
 * Answers the page's two update commands from the shared state. Both begin with a fresh
 * look_for_update; a download then goes on through fetching, the signature check and the swap into
 * the ready slot, and a step that fails returns before the slot is touched. Detailed causes go to
 * stderr, while the page gets a fixed text or the check's own error. The command wrappers look up
 * the state first and settle which thread the download runs on.
 */
#include "update/update_commands.h"

#include <array>
#include <cstdio>

#include "base/json.h"

namespace brindlet {

namespace {

// An empty `why` prints nothing, so callers can pass it on after a check that went well. The
// length goes along as the precision because a string_view need not end in a null character.
void log_line(std::string_view what, const std::string& why) {
  if (!why.empty()) std::fprintf(stderr, "update: %.*s: %s\n", static_cast<int>(what.size()), what.data(), why.c_str());
}

CommandAnswer newer_version_command(CommandHost& host, const CommandCall& call) {
  auto state = command_state(host, call);
  if (!state) return CommandAnswer::error(state.error());
  return newer_version(**state);
}

CommandAnswer download_update_command(CommandHost& host, const CommandCall& call) {
  auto state = command_state(host, call);
  if (!state) return CommandAnswer::error(state.error());
  // With no responder to call later, the answer is returned directly and the caller waits for the
  // whole download.
  if (!call.respond) return download_update(**state, host.events());
  // The lambda takes over the pointer to the state, but holds the sender by reference, so the
  // host's sender must outlive this thread.
  host.threads().spawn([shared = std::move(*state), &events = host.events(), respond = call.respond] {
    respond(download_update(*shared, events));
  });
  return CommandAnswer::later();
}

}  // namespace

CommandAnswer newer_version(const Shared& shared, const UpdateLimits& limits) {
  std::string why;
  auto found = look_for_update(shared.update, limits.check_seconds, &why);
  log_line("the check failed", why);
  if (!found) return CommandAnswer::error(found.error());
  if (!*found) return CommandAnswer::null();
  return CommandAnswer::json(to_json_text((*found)->version_text));
}

CommandAnswer download_update(Shared& shared, EventSender& events, const UpdateLimits& limits) {
  std::string why;
  auto found = look_for_update(shared.update, limits.check_seconds, &why, &shared.quitting);
  log_line("the check failed", why);
  if (!found) return CommandAnswer::error(found.error());
  if (!*found) return CommandAnswer::error(std::string(kNewestText));
  update::Release& release = **found;
  const update::UpdaterEntry& entry = *shared.update.updater;

  auto bytes = download_release(
      release, limits.download,
      [&events](double share) {
        // Progress only: a window that is gone misses nothing it needs.
        (void)emit(events, "update_loaded", Json(share));
      },
      &shared.quitting);
  if (!bytes) {
    log_line("the download failed", bytes.error());
    return CommandAnswer::error(std::string(kUpdateFailedText));
  }
  if (auto verified = verify_download(entry, release, *bytes); !verified) {
    log_line("the download was refused", verified.error());
    return CommandAnswer::error(std::string(kUpdateFailedText));
  }
  // Built before the lock is taken, so only moves happen under it. `release` refers into `found`
  // and is moved from here on.
  update::Downloaded downloaded{std::move(release), std::move(*bytes)};
  // Swapped under the lock; what it held is freed after it, outside.
  std::optional<update::Downloaded> earlier;
  // A moved-from optional still counts as filled, so taking the old value out and putting the new
  // one in must stay under one lock.
  shared.update.ready->with([&](std::optional<update::Downloaded>& slot) {
    earlier = std::move(slot);
    slot = std::move(downloaded);
  });
  return CommandAnswer::null();
}

std::span<const CommandEntry> update_commands() {
  static constexpr std::array kEntries{
      CommandEntry{{"newer_version", CommandKind::async}, newer_version_command},
      CommandEntry{{"download_update", CommandKind::async}, download_update_command},
  };
  return kEntries;
}

}  // namespace brindlet
