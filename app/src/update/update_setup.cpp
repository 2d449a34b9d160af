/*
 * Fills the update part from a probe of the running program and the environment. The copy is found
 * first, because its kind decides whether an updater entry is used at all.
 */
#include "update/update_setup.h"

#include <utility>

#include "update/updater_config.h"

namespace brindlet {

void set_up_update(update::UpdatePart& part, CopyProbe probe, const EnvLookup& env,
                   const std::vector<std::string>& args, std::vector<std::string>* refused) {
  if (updater_build().with_tests) {
    // Must come before find_this_copy, which works from the probe.
    if (auto copy = absolute_path_variable(env, kUpdateCopyVariable)) probe.program = std::move(*copy);
  }
  ThisCopy copy = find_this_copy(probe);
  part.copy = copy.kind;
  part.copy_path = std::move(copy.program);
  part.platform_keys = std::move(copy.platform_keys);
  part.start_args = args;
  std::optional<update::UpdaterEntry> entry = updater_entry(env, refused);
  if (entry && part.copy != update::CopyKind::other) part.configure(std::move(*entry));
}

}  // namespace brindlet
