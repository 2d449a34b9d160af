/*
 * Carries out the Builds tab's edits of single builds. Each command reads its arguments, then the
 * shared state, and returns the first error before touching the store. The edits of one build go
 * through change_build, which finds the build by id inside the change_builds step; removal calls
 * change_builds itself, and opening the guide only reads the store. The span at the end ties the
 * command names to these functions.
 */
#include "builds/build_edit_commands.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "base/unicode_text.h"
#include "builds/build_names.h"
#include "builds/builds_change.h"
#include "builds/gear_slot_arg.h"
#include "platform/desktop_open.h"
#include "trade/builds_seam.h"

namespace brindlet {

namespace {

// Runs `change` on the build of the id through the one change step; no
// build of the id fails with "This build isn't here anymore.".
template <class Change>
CommandAnswer change_build(CommandHost& host, Shared& shared, std::uint64_t id, const Change& change) {
  // The build is looked up in the document handed to the lambda, inside the change step, so the
  // pointer is used only while that document is being changed. An id looked up earlier could have
  // been removed in the meantime.
  Result<void> done = change_builds(shared, host.events(), [&](Builds& builds) -> Result<void> {
    Build* build = find_build(builds, id);
    if (!build) return fail(std::string(kBuildGoneText));
    change(*build);
    return {};
  });
  if (!done) return CommandAnswer::error(done.error());
  return CommandAnswer::null();
}

}  // namespace

CommandAnswer builds_stage_command(CommandHost& host, const CommandCall& call) {
  auto id = command_arg<std::uint64_t>(call, "id");
  if (!id) return CommandAnswer::error(id.error());
  auto stage = command_arg<std::uint64_t>(call, "stage");
  if (!stage) return CommandAnswer::error(stage.error());
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  return change_build(host, **shared, *id, [&](Build& build) {
    // The stage is an index from 0: with three stages a request for 7 gives 2. Without stages the
    // size less one would wrap to a huge number, so 0 is taken instead.
    const std::uint64_t last = build.stages.empty() ? 0 : build.stages.size() - 1;
    build.stage = std::min<std::uint64_t>(*stage, last);
  });
}

CommandAnswer builds_mark_command(CommandHost& host, const CommandCall& call) {
  auto id = command_arg<std::uint64_t>(call, "id");
  if (!id) return CommandAnswer::error(id.error());
  auto slot = gear_slot_arg(call, "slot");
  if (!slot) return CommandAnswer::error(slot.error());
  auto on = command_arg<bool>(call, "on");
  if (!on) return CommandAnswer::error(on.error());
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  return change_build(host, **shared, *id, [&](Build& build) {
    // A build without stages has stage 0 and size 0 and ends here; indexing would read past the
    // end of the vector.
    if (build.stage >= build.stages.size()) return;
    std::set<GearSlot>& done = build.stages[build.stage].done;
    // `on` is the wanted state, not a toggle: marking a marked slot or unmarking an unmarked one
    // leaves the set as it was, so a repeated command does no harm.
    if (*on) {
      done.insert(*slot);
    } else {
      done.erase(*slot);
    }
  });
}

CommandAnswer builds_take_off_command(CommandHost& host, const CommandCall& call) {
  auto id = command_arg<std::uint64_t>(call, "id");
  if (!id) return CommandAnswer::error(id.error());
  auto slot = gear_slot_arg(call, "slot");
  if (!slot) return CommandAnswer::error(slot.error());
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  // Erasing a slot with nothing worn in it does nothing and is no error.
  return change_build(host, **shared, *id, [&](Build& build) { build.worn.erase(*slot); });
}

CommandAnswer builds_rename_command(CommandHost& host, const CommandCall& call) {
  auto id = command_arg<std::uint64_t>(call, "id");
  if (!id) return CommandAnswer::error(id.error());
  auto name = command_arg<std::string>(call, "name");
  if (!name) return CommandAnswer::error(name.error());
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  // A rename keeps the player's own spacing inside the name; only new
  // builds have their white space collapsed.
  std::string renamed = take_chars(trim_white(*name), kBuildNameChars);
  // Tested after trimming and cutting, and before the change step, so an empty name neither takes
  // the lock nor tells a page.
  if (renamed.empty()) return CommandAnswer::null();
  // `renamed` is captured by reference; that holds because change_build has run the change by the
  // time it returns.
  return change_build(host, **shared, *id, [&](Build& build) {
    build.name = renamed;
    // The player's name is the build's own from now on.
    build.added_as.reset();
  });
}

CommandAnswer builds_remove_command(CommandHost& host, const CommandCall& call) {
  auto id = command_arg<std::uint64_t>(call, "id");
  if (!id) return CommandAnswer::error(id.error());
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  // Calls change_builds directly because change_build fails for an id it can't find, while
  // removing a build that is already gone should succeed.
  Result<void> done = change_builds(**shared, host.events(), [&](Builds& builds) -> Result<void> {
    std::erase_if(builds.all, [&](const Build& build) { return build.id == *id; });
    // An active id left behind would name a build that is no longer in the list. Removing another
    // build leaves the active one alone.
    if (builds.active == *id) builds.active.reset();
    return {};
  });
  if (!done) return CommandAnswer::error(done.error());
  return CommandAnswer::null();
}

CommandAnswer builds_guide_command(CommandHost& host, const CommandCall& call) {
  auto id = command_arg<std::uint64_t>(call, "id");
  if (!id) return CommandAnswer::error(id.error());
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  // The link is copied under the lock; the browser starts after it is let go.
  std::optional<std::string> link = (*shared)->builds.builds_store.with([&](const BuildsStore& store) {
    // The pointer is good only under the lock, which is why the lambda returns a copy of the link.
    // A missing build and a build without a guide both come out as none and give the same answer
    // below.
    const Build* build = find_build(store.document, *id);
    return build ? build->guide : std::nullopt;
  });
  // A stored link that is no web address is treated as no link at all.
  if (!link || !is_http_link(*link)) return CommandAnswer::error(std::string(kBuildGoneText));
  Result<void> opened = open_in_browser(*link);
  if (!opened) return CommandAnswer::error(opened.error());
  return CommandAnswer::null();
}

std::span<const CommandEntry> build_edit_commands() {
  // Static, because the returned span only points at the entries: a local array would be gone when
  // the caller reads them.
  static constexpr std::array kEntries{
      CommandEntry{{"builds_stage", CommandKind::async}, builds_stage_command},
      CommandEntry{{"builds_mark", CommandKind::async}, builds_mark_command},
      CommandEntry{{"builds_take_off", CommandKind::async}, builds_take_off_command},
      CommandEntry{{"builds_rename", CommandKind::async}, builds_rename_command},
      CommandEntry{{"builds_remove", CommandKind::async}, builds_remove_command},
      CommandEntry{{"builds_guide", CommandKind::sync}, builds_guide_command},
  };
  return kEntries;
}

}  // namespace brindlet
