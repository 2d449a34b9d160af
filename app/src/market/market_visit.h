// Writing to the seller of a listing the Market tab shows: the listing's
// whisper into the game's chat, or the shown search narrowed to the seller
// on the trade site when the listing carries no whisper.
#pragma once

#include <span>
#include <string_view>

#include "shell/commands.h"

namespace brindlet {

inline constexpr std::string_view kNoGameForSellerText = "Start the game to write to this seller.";

CommandAnswer market_visit_command(CommandHost& host, const CommandCall& call);

// The market links' span of the command table.
std::span<const CommandEntry> market_visit_commands();

}  // namespace brindlet
