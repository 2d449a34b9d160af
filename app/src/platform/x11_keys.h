// Global shortcuts on X11: the key is grabbed on the root window, with and
// without Num Lock and Caps Lock, so it works whatever has the focus.
// Holding a key gives one press (detectable auto-repeat).
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <optional>
#include <vector>

#include "result.h"
#include "shortcut.h"

namespace brindlet {

// The X key symbol of a Windows virtual-key code; nothing for a code that has
// no key on X.
std::optional<unsigned long> keysym_for_virtual_key(std::uint8_t vk);

class X11Keys {
 public:
  // Uses the display (not owned) and gets its key events through `filter`
  // setup by the caller: every event of the display goes to handle_event.
  explicit X11Keys(Display* display);
  ~X11Keys();
  X11Keys(const X11Keys&) = delete;
  X11Keys& operator=(const X11Keys&) = delete;

  // Grabs the key; fails "held by another program" when another client has
  // it, or when the key is not on the keyboard. A key grabbed here before
  // gets the new handler.
  Result<void> grab(const Shortcut& key, std::function<void()> on_press);
  // Releases the key; nothing when it was not grabbed.
  void release(const Shortcut& key);
  // True when the event was a press or release of a grabbed key. The handler
  // runs on the first press only, until the key is let go.
  bool handle_event(const XEvent& event);

 private:
  struct Grab {
    Shortcut key;
    int keycode;
    unsigned modifiers;
    std::function<void()> on_press;
    bool down = false;
  };
  unsigned lock_masks_num() const;
  std::optional<std::pair<int, unsigned>> x_key(const Shortcut& key) const;
  void ungrab(int keycode, unsigned modifiers);

  Display* display_;
  std::vector<Grab> grabs_;
};

}  // namespace brindlet
