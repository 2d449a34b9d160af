// Start with the game: the user's entry among the programs the desktop
// starts at sign-in, which runs the waiter ("<program> --wait-for-game
// <identifier> <settings path>").
//
// Where the entry is kept and how it is written is the platform body's. The
// desktop may turn an entry off without removing it; such an entry reads as
// off, and writing the entry again replaces it whole, which clears that mark.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/environment.h"

namespace brindlet {

// The answer of every failure to change the entry. The pages translate it by
// its English words, so each system's wording is a key of the translation
// tables; the platform's body gives the wording of the system it runs on.
std::string_view autostart_failed_text();

// Whether the autostart entry exists, can be read and is not turned off.
// The environment tells where the user's entries are.
bool autostart_enabled(std::string_view identifier, const EnvLookup& env);
bool autostart_enabled(std::string_view identifier);

// The name the entry shows: "Brindlet" for the program's own identifier,
// else the identifier.
std::string autostart_entry_name(std::string_view identifier);

// What set_autostart uses of the system.
struct AutostartSystem {
  EnvLookup env;
  std::function<std::optional<std::filesystem::path>()> program;  // this program's file
  std::function<Result<void>(const std::filesystem::path&, const std::vector<std::string>&)> launch;

  // The process environment, current_exe_path and launch_detached.
  static AutostartSystem real();
};

// The system the commands use: the real one unless a test put another in place.
AutostartSystem autostart_system();
void use_autostart_system(AutostartSystem system);

// On: writes the entry (atomically) and starts the waiter at once; the entry
// stays written when the start fails. Off: removes the entry; no entry is
// success. Every failure answers autostart_failed_text(), as does an
// identifier that is no plain file name or an environment that names no
// place for the user's entries.
Result<void> set_autostart(std::string_view identifier, const std::filesystem::path& settings_path, bool on,
                           const AutostartSystem& system);

}  // namespace brindlet
