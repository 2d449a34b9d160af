// The tray's menu as every shell shows it: its items, their texts in the
// player's language, and what each does.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/shared.h"

namespace brindlet {

enum class TrayAction {
  show_main_window,  // shows, unminimises and focuses the main window
  toggle_helper,     // what the start/stop key does
  quit,              // keep_for_quit, then the loop ends
};

// The tray items in menu order: their ids, their English texts (the keys of
// the translation tables) and what they do.
struct TrayItem {
  std::string_view id;
  std::string_view english;
  TrayAction action;
};
inline constexpr std::array<TrayItem, 3> kTrayItems{{
    {"show", "Open Brindlet", TrayAction::show_main_window},
    {"toggle", "Start / Stop", TrayAction::toggle_helper},
    {"quit", "Quit", TrayAction::quit},
}};

// What the item does; none for an id that is no item.
std::optional<TrayAction> tray_action(std::string_view id);

// Each item's text as the player reads it, in menu order.
std::vector<std::string> tray_item_texts(Shared& shared);

}  // namespace brindlet
