// The checks a changed settings record must pass before it is saved and put
// into effect. Each answers nothing for an acceptable record, or the one
// message shown to the player. Both only read the record.
#pragma once

#include <optional>
#include <string>

#include "settings/settings.h"

namespace brindlet {

// In order, stopping at the first fault: the refused settings outside their
// bounds (bounds_refusal: the screen-check rate); the start/stop
// shortcut against the price shortcut; the overlay, notes and stash shortcuts
// (each only while shown) against the other shortcuts and the rule keys;
// more than kMostRules rules; then rule by rule a repeated id, a missing key
// or one neither the rule editor nor the skill bar can set, a key of the start/stop or price
// shortcut (rules that are not disabled), and areas off the game picture.
std::optional<std::string> validate_config(const AppConfig& config);

// Refuses a record with an enabled rule that presses keys while the player
// has not allowed key presses.
std::optional<std::string> check_autopress_consent(const AppConfig& config);

}  // namespace brindlet
