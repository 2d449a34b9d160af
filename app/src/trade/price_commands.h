// The price window's commands: its view, the tiles and the card, pins,
// typing into the card, the drawn areas, searching a check again and
// contacting a seller.
#pragma once

#include <span>

#include "base/result.h"
#include "shell/commands.h"
#include "trade/trade_state.h"

namespace brindlet {

inline constexpr std::string_view kListingGoneText = "This listing is gone. Search again.";

// How long a stop of typing waits for Escape to come up, and how often it looks.
inline constexpr std::chrono::milliseconds kEscapeWait{1000};
inline constexpr std::chrono::milliseconds kEscapePoll{10};

// The call's "search" argument as a search; the bridge's argument error
// when it is missing or does not read as one.
Result<Search> search_argument(const CommandCall& call);

CommandAnswer price_view_command(CommandHost& host, const CommandCall& call);
CommandAnswer price_open_command(CommandHost& host, const CommandCall& call);
CommandAnswer price_close_command(CommandHost& host, const CommandCall& call);
CommandAnswer price_pin_command(CommandHost& host, const CommandCall& call);
CommandAnswer price_typing_command(CommandHost& host, const CommandCall& call);
CommandAnswer price_fit_command(CommandHost& host, const CommandCall& call);
CommandAnswer price_search_command(CommandHost& host, const CommandCall& call);
CommandAnswer price_visit_command(CommandHost& host, const CommandCall& call);

// This subsystem's span of the command table for the price window.
std::span<const CommandEntry> price_window_commands();

}  // namespace brindlet
