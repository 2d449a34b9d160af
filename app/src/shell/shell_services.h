// What the commands ask of the desktop shell: the start/stop shortcut and the
// tray's texts. The desktop shell implements it; a run without windows has
// no desktop to register keys with or tray to retitle.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "game/window_record.h"
#include "platform/trash.h"
#include "shell/window_placement.h"

namespace brindlet {

class OverlayWindowControl;
class OverlayWindowShell;
class PriceWindowShell;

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

  // Registers a global shortcut whose presses run `on_press` on the main
  // thread; holding the key down gives one press. The desktop answers on its
  // main thread and the caller waits for it, so the caller must hold no lock
  // of Shared. Without a desktop every key is refused.
  virtual Result<void> register_shortcut(std::string_view text, std::function<void()> on_press);

  // The native handle of the window with this label; 0 when there is none.
  virtual WindowHandle window_handle(std::string_view) { return 0; }
  // Whether the labelled window is shown and not minimised.
  virtual bool window_shown(std::string_view) { return false; }
  // The main window's placement while it is shown; nothing while hidden.
  virtual std::optional<Placement> main_window_placement() { return std::nullopt; }

  // The overlay window's operations; null without windows.
  virtual OverlayWindowShell* overlay_window() { return nullptr; }
  // The overlay window's keyboard focus; null without windows.
  virtual OverlayWindowControl* overlay_focus() { return nullptr; }
  // The price window's operations; null without windows.
  virtual PriceWindowShell* price_window() { return nullptr; }

  // Where removed files go: the desktop's trash, with windows or without.
  virtual Trash& trash() { return system_trash(); }

  // Queues `task` to run once on the main thread and answers at once; false
  // when there is no main loop to run it (the task is then dropped, unrun).
  // The caller must not wait for it while holding a lock of Shared.
  virtual bool post_to_main(std::function<void()> /*task*/) { return false; }

  // Shows, unminimises and focuses the main window soon, on the main
  // thread; callable from any thread; nothing without windows.
  virtual void show_main_window_soon() {}

  // Before the program replaces itself with a new release: writes the main
  // window's placement as a quit does, without quitting. Callable from any
  // thread holding no lock of Shared (it may wait for the main thread);
  // nothing without windows.
  virtual void keep_window_placement() {}
  // Frees the single-instance guard so that the new release, once started,
  // runs as the first instance; and takes it back when it did not start
  // (false when that failed). Callable from any thread.
  virtual void release_instance() {}
  virtual bool take_instance_back() { return true; }
};

inline Result<void> ShellServices::register_shortcut(std::string_view text, std::function<void()>) {
  return fail(std::string(text) + ": no desktop to register keys with");
}

// The text of a start/stop key that cannot be registered.
inline std::string toggle_key_refused_text(std::string_view text) {
  return std::string(text) + " can't be used. Another app may be using it.";
}

}  // namespace brindlet
