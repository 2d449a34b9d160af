// Self-update's part of the start: whether this copy can replace itself,
// from where and with which key.
#pragma once

#include <string>
#include <vector>

#include "platform/environment.h"
#include "update/this_copy.h"
#include "update/update_part.h"

namespace brindlet {

// In a build with tests: the file taken as the running copy in place of the
// program's own (a test must never replace the test program), and a file
// where an install records the process's end instead of taking it.
inline constexpr const char* kUpdateCopyVariable = "BRINDLET_UPDATE_COPY";
inline constexpr const char* kUpdateEndVariable = "BRINDLET_UPDATE_END_RECORD";

// Fills the part: this copy's kind, its file, its manifest keys and the
// start's command line; then the updater entry and the empty slot, only
// when there is an entry and the copy is one that can replace itself, so a
// copy that cannot has no updater at all. Lines for the log go to `refused`.
void set_up_update(update::UpdatePart& part, CopyProbe probe, const EnvLookup& env,
                   const std::vector<std::string>& args, std::vector<std::string>* refused);

}  // namespace brindlet
