/*
 * Both functions walk the one constant item table, so ids, actions and texts stay in step and in
 * menu order.
 */
#include "shell/tray_menu.h"

namespace brindlet {

std::optional<TrayAction> tray_action(std::string_view id) {
  for (const TrayItem& item : kTrayItems) {
    if (item.id == id) return item.action;
  }
  return std::nullopt;
}

std::vector<std::string> tray_item_texts(Shared& shared) {
  std::vector<std::string> texts;
  for (const TrayItem& item : kTrayItems) texts.push_back(shown_text(shared, std::string(item.english)));
  return texts;
}

}  // namespace brindlet
