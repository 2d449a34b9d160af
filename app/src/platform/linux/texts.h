// The wording of this system in the player's texts that depend on it. Each
// is a key of the translation tables, beside the other systems' wordings.
#pragma once

#include <string_view>

namespace brindlet {

// A change of the start-with-game entry was refused.
inline constexpr std::string_view kAutostartFailedLinuxText = "Your desktop didn't allow this change. Try again later.";

// The desktop's opener could not open an address.
inline constexpr std::string_view kBrowserFailedLinuxText =
    "Your browser couldn't be opened. Pick a default browser in your system settings, then try again.";

// The X server took no whole press: no XTest, or no keycode for the key in
// the current keyboard map.
inline constexpr std::string_view kKeyBlockedLinuxText =
    "Your desktop didn't take the key press. Brindlet needs X11 or XWayland with simulated keys allowed, "
    "and the key must be on your keyboard layout.";

}  // namespace brindlet
