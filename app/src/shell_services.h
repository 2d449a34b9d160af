// What the commands ask of the desktop shell: the start/stop shortcut and the
// tray's texts. The desktop shell implements it; a run without windows has
// no desktop to register keys with or tray to retitle.
#pragma once

#include <string>
#include <string_view>

#include "result.h"

namespace brindlet {

class OverlayWindowShell;

class ShellServices {
 public:
  virtual ~ShellServices() = default;

  // Registers the start/stop key with its handler. Fails with
  // "{text} can't be used. Another app may be using it." when the text is no
  // shortcut or the desktop refuses the key. A key registered before stays.
  virtual Result<void> register_toggle_key(std::string_view text) = 0;

  // Unregisters a shortcut and forgets its handler.
  virtual Result<void> unregister_shortcut(std::string_view text) = 0;

  // Sets the tray items' texts from the shown words; nothing while there is no tray.
  virtual void translate_tray() = 0;

  // The overlay window's operations; null without windows.
  virtual OverlayWindowShell* overlay_window() { return nullptr; }
};

// The text of a start/stop key that cannot be registered.
inline std::string toggle_key_refused_text(std::string_view text) {
  return std::string(text) + " can't be used. Another app may be using it.";
}

}  // namespace brindlet
