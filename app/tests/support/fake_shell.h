// A shell's services for tests: records what the commands ask for and
// refuses the keys a test names.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "shell/shell_services.h"

namespace brindlet {

class FakeShell : public ShellServices {
 public:
  Result<void> register_toggle_key(std::string_view text) override {
    std::lock_guard guard(lock);
    registered.emplace_back(text);
    if (refused.count(std::string(text))) return fail(toggle_key_refused_text(text));
    return {};
  }
  Result<void> unregister_shortcut(std::string_view text) override {
    std::lock_guard guard(lock);
    unregistered.emplace_back(text);
    return {};
  }
  Result<void> register_shortcut(std::string_view text, std::function<void()> on_press) override {
    std::lock_guard guard(lock);
    registered.emplace_back(text);
    if (refused.count(std::string(text))) return fail("held by another program");
    handlers[std::string(text)] = std::move(on_press);
    return {};
  }
  void translate_tray() override {
    std::lock_guard guard(lock);
    ++tray_retitled;
  }
  PriceWindowShell* price_window() override { return price; }
  OverlayWindowShell* overlay_window() override { return overlay; }
  OverlayWindowControl* overlay_focus() override { return focus; }

  std::mutex lock;
  std::set<std::string> refused;
  std::vector<std::string> registered;
  std::vector<std::string> unregistered;
  std::map<std::string, std::function<void()>> handlers;
  int tray_retitled = 0;
  PriceWindowShell* price = nullptr;  // e.g. a FakePriceWindow; null: no price window
  OverlayWindowShell* overlay = nullptr;  // null: no overlay window
  OverlayWindowControl* focus = nullptr;  // the overlay window's keyboard; null: none
};

}  // namespace brindlet
