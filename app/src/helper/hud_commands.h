// The commands through which the pages work with the game's globes: finding
// them again on a picture of the whole game, and two small live crops around
// them.
#pragma once

#include <span>

#include <string>
#include <string_view>

#include "base/result.h"
#include "helper/auto_status.h"
#include "platform/platform.h"
#include "screen/hud_layout.h"
#include "shell/commands.h"
#include "shell/shell_services.h"

namespace brindlet {

inline constexpr std::string_view kStartGameText = "Start Path of Exile 2 first.";
inline constexpr std::string_view kGameMinimizedText = "The game is minimized. Open it, then try again.";
inline constexpr std::string_view kGameUnseenText = "The game can't be seen. Use Windowed or Windowed Fullscreen.";

// Detects the HUD on the game's whole client area and publishes it; the
// calling window is left out of the capture meanwhile. A layout whose save
// failed is still in use and answers the save failure text.
Result<HudLayout> detect_hud(const AutoHelper& helper, Platform* platform, ShellServices& shell,
                             std::string_view calling_window);

// The life and mana crops with their 48-byte head; empty when there is no
// picture now.
std::string live_view(Shared& shared, Platform* platform, ShellServices& shell, std::string_view calling_window);

CommandAnswer detect_hud_command(CommandHost& host, const CommandCall& call);
CommandAnswer live_view_command(CommandHost& host, const CommandCall& call);

// The HUD commands: this subsystem's span of the command table.
std::span<const CommandEntry> hud_commands();

}  // namespace brindlet
