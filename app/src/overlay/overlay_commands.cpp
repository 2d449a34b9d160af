#include "overlay/overlay_commands.h"

#include <array>

#include "overlay/overlay_upkeep.h"

namespace brindlet {

CommandAnswer overlay_view_command(CommandHost& host, const CommandCall& call) {
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  return CommandAnswer::json(write_overlay_view(overlay_view_of(**shared)));
}

std::span<const CommandEntry> overlay_commands() {
  static constexpr std::array kEntries{
      CommandEntry{{"overlay_view", CommandKind::async}, overlay_view_command},
  };
  return kEntries;
}

}  // namespace brindlet
