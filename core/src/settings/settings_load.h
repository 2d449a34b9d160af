// Loading config.json: reading, upgrading records of earlier generations and
// repairing values the program cannot use; and the settings step of the
// application's start-up.
//
// load_config never writes. An upgraded or repaired record reaches the disk
// with the next save, so an old file is upgraded again, with the same result,
// at every start until then.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "base/store_file.h"
#include "rules/rules.h"
#include "screen/hud_layout.h"
#include "settings/settings.h"

namespace brindlet {

// The largest settings file that is read: real ones are a few KB, and ten
// thousand rules stay well below this. A larger file is refused unread.
inline constexpr std::uint64_t kMaxSettingsBytes = 16u << 20;

// Reads the settings file at `path` (a link followed to its end):
//  - no file there (not found): default_config() as it is;
//  - anything but a regular file (a folder, a pipe, a device), a file over
//    kMaxSettingsBytes (EFBIG), or any other read failure: the reader's io
//    error (its code and step kept, see read_file_bytes); opening never
//    waits, and no more than kMaxSettingsBytes + 1 bytes are read;
//  - bytes that are not UTF-8, or text config_from_text refuses: an
//    unreadable error;
//  - otherwise the record, upgraded to generation kMeterVersion and repaired:
//    the old millisecond rate turned into captures per second, the bounded
//    settings brought within their bounds (bring_within_bounds: the rate
//    to 5..120, the volume to at most 100, the overlay placement), the
//    overlay's hidden ids that name no rule left out, and panels whose
//    shortcut clashes switched off.
// An error's text is the system's or the JSON reader's description, for
// logs.
Result<AppConfig> load_config(const std::filesystem::path& path);

// The measurement tuning of generation 1 and earlier in every globe test of
// the tree, at any depth, replaced by its successor; other tunings and skill
// tests are left alone.
void upgrade_meter_tuning(Condition& condition);

struct StartupSettings {
  AppConfig config;
  bool settings_were_new = false;  // config.json was missing or unreadable
  // The file failed to load and its broken copy could not be made: a save
  // must make it first (save_settings).
  bool broken_copy_owed = false;
};

// The settings step of the start-up:
//  1. load_config; on an error the defaults, the error dropped;
//  2. a loaded HUD layout that is not plausible is dropped and the record
//     written at once;
//  3. when a regular file failed to load and could be read, or was too
//     large to be, it is copied unchanged to "<name>.broken.json" beside it
//     through the store writer (an earlier copy is replaced only by a whole
//     new one), so the next save does not lose the player's file; when the
//     copy fails, broken_copy_owed;
//  4. when no file exists at the path now, the record is written.
// Failed writes are dropped. A file that failed to load is otherwise left as
// it is until the next save of the settings, and one that is no regular file
// (a pipe, a device) for good: the store writer never replaces it.
StartupSettings load_startup_settings(const std::filesystem::path& settings_path);

// Writes `config` to the settings file at `path` (its folder created when
// missing). When `broken_copy_owed`, the file there is first copied to its
// broken copy as load_startup_settings copies it: while that copy fails, so
// does the save, with the copy's error and the file left as it is; once it
// is made (or nothing is left at `path` to copy), the flag is cleared. A
// record whose text is over kMaxSettingsBytes is never written: an io error
// with EFBIG (std::errc::file_too_large), the file left as it is.
std::optional<Error> save_settings(const std::filesystem::path& path, const AppConfig& config, bool& broken_copy_owed);

}  // namespace brindlet
