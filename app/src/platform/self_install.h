// The file steps of putting a downloaded release in place: a new folder of
// our own, the release's file written and flushed in it, the file renamed
// over the running program, and the end of this process once the new one
// runs.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "platform/paths.h"

namespace brindlet {

// The program's cache folder ("brindlet" in the user's cache folder), where
// a release package waits for the installer; not created. Nothing without
// a cache or home folder.
std::optional<std::filesystem::path> program_cache_dir(const Environment& env = Environment::process());

// Makes a new folder inside `parent` named `prefix` followed by six random
// characters, that only this user may enter (0700). Fails with the system's
// reason, having made nothing.
Result<std::filesystem::path> make_new_folder(const std::filesystem::path& parent, std::string_view prefix);

// Writes `bytes` to `file`, which must not exist yet, with exactly `mode`
// (none taken away by the default for new files), and flushes it to the disk. A
// failure leaves whatever part was written.
Result<void> write_new_file(const std::filesystem::path& file, std::string_view bytes, unsigned mode);

// Renames `from` over `to` in one step (both in one folder, so one file
// system) and flushes that folder so the rename itself lasts. Fails only
// when the rename failed, leaving `to` as it was: once renamed, the new file
// is in place whatever the flush gives, and a crash before the folder
// reaches the disk leaves the one file or the other whole.
Result<void> rename_over(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes the folder and what is in it; nothing when it is gone already.
void remove_folder(const std::filesystem::path& folder);

// Ends this process at once with `status`: no exit handlers, no object
// destroyed, no thread joined (the new program is already running).
[[noreturn]] void end_process_now(int status);

}  // namespace brindlet
