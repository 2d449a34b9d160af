// The Windows build's wording of the player's texts that depend on the
// system. Each is a key of the translation tables, beside the other systems'
// wordings; the Windows bodies of the platform give them.
#pragma once

#include <string_view>

namespace brindlet {

inline constexpr std::string_view kAutostartFailedWindowsText = "Windows didn't allow this change. Try again later.";

inline constexpr std::string_view kBrowserFailedWindowsText =
    "Your browser couldn't be opened. Pick a default browser in Windows, then try again.";

// A higher-privileged game window refuses injected input.
inline constexpr std::string_view kKeyBlockedWindowsText =
    "Windows blocked the key press. If the game runs as administrator, run Brindlet as administrator too.";

}  // namespace brindlet
