// The start-with-game entry as a desktop entry file: the user's XDG autostart
// entry that runs the waiter ("<program> --wait-for-game <identifier>
// <settings path>") at sign-in.
//
// The entry is $XDG_CONFIG_HOME/autostart/<identifier>.desktop. Desktops can
// turn an entry off without removing it (Hidden=true or
// X-GNOME-Autostart-enabled=false); such an entry reads as off, and writing
// the entry again replaces it whole, which clears that mark.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"

namespace brindlet {

// The user's autostart entry for the identifier:
// $XDG_CONFIG_HOME/autostart/<identifier>.desktop, with $HOME/.config used
// when XDG_CONFIG_HOME is unset, empty or not absolute. Nullopt when neither
// gives an absolute folder or the identifier is not a plain file name.
std::optional<std::filesystem::path> autostart_entry_path(std::string_view identifier, const EnvLookup& env);

// Whether the text of a desktop entry leaves it in force: false when its
// [Desktop Entry] group sets Hidden=true or X-GNOME-Autostart-enabled=false.
bool desktop_entry_enabled(std::string_view text);

// One argument of an Exec line as the file holds it: quoted when it is empty
// or holds a reserved character, with '"', '`', '$' and '\' escaped inside
// the quotes, '%' doubled, and then every backslash doubled for the string
// value. Nothing when the argument holds a control character, which no
// entry line can carry.
std::optional<std::string> desktop_exec_argument(std::string_view argument);

// The arguments (program first) as an Exec value, separated by spaces.
std::optional<std::string> desktop_exec_line(const std::vector<std::string>& arguments);

// The whole entry text for the waiter command line.
std::optional<std::string> autostart_entry_text(std::string_view identifier, const std::filesystem::path& program,
                                                const std::filesystem::path& settings_path);

}  // namespace brindlet
