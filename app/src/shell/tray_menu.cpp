#include "shell/tray_menu.h"

namespace brindlet {

std::optional<TrayAction> tray_action(std::string_view id) {
  if (id == "show") return TrayAction::show_main_window;
  if (id == "toggle") return TrayAction::toggle_helper;
  if (id == "quit") return TrayAction::quit;
  return std::nullopt;
}

std::vector<std::string> tray_item_texts(Shared& shared) {
  std::vector<std::string> texts;
  for (const TrayItem& item : kTrayItems) texts.push_back(shown_text(shared, std::string(item.english)));
  return texts;
}

}  // namespace brindlet
