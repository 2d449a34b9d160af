// Start with the game: the user's XDG autostart entry that runs the waiter
// ("<program> --wait-for-game <identifier> <settings path>") at sign-in.
//
// The entry is $XDG_CONFIG_HOME/autostart/<identifier>.desktop. Desktops can
// turn an entry off without removing it (Hidden=true or
// X-GNOME-Autostart-enabled=false); such an entry reads as off, and writing
// the entry again replaces it whole, which clears that mark.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "base/result.h"

namespace brindlet {

// The answer of every failure to change the entry. The pages translate it by
// its English words, so each system's wording is a key of the translation
// tables; the platform's body gives the wording of the system it runs on.
std::string_view autostart_failed_text();

// The user's autostart entry for the identifier:
// $XDG_CONFIG_HOME/autostart/<identifier>.desktop, with $HOME/.config used
// when XDG_CONFIG_HOME is unset, empty or not absolute. Nullopt when neither
// gives an absolute folder or the identifier is not a plain file name.
std::optional<std::filesystem::path> autostart_entry_path(std::string_view identifier,
                                                          const EnvLookup& env);

// Whether the text of a desktop entry leaves it in force: false when its
// [Desktop Entry] group sets Hidden=true or X-GNOME-Autostart-enabled=false.
bool desktop_entry_enabled(std::string_view text);

// Whether the autostart entry exists, can be read and is not disabled.
bool autostart_enabled(std::string_view identifier, const EnvLookup& env);
bool autostart_enabled(std::string_view identifier);

// One argument of an Exec line as the file holds it: quoted when it is empty
// or holds a reserved character, with '"', '`', '$' and '\' escaped inside
// the quotes, '%' doubled, and then every backslash doubled for the string
// value. Nothing when the argument holds a control character, which no
// entry line can carry.
std::optional<std::string> desktop_exec_argument(std::string_view argument);

// The arguments (program first) as an Exec value, separated by spaces.
std::optional<std::string> desktop_exec_line(const std::vector<std::string>& arguments);

// The name the entry shows: "Brindlet" for the program's own identifier,
// else the identifier.
std::string autostart_entry_name(std::string_view identifier);

// The whole entry text for the waiter command line.
std::optional<std::string> autostart_entry_text(std::string_view identifier, const std::filesystem::path& program,
                                                const std::filesystem::path& settings_path);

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
// success. Every failure answers autostart_failed_text().
Result<void> set_autostart(std::string_view identifier, const std::filesystem::path& settings_path, bool on,
                           const AutostartSystem& system);

}  // namespace brindlet
