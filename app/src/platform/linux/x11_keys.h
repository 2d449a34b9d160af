// Global shortcuts on X11: the key is grabbed on the root window, with and
// without Num Lock and Caps Lock, so it works whatever has the focus.
// Holding a key gives one press (detectable auto-repeat).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/mutex.h"
#include "base/result.h"
#include "game/shortcut.h"

// Xlib's types as Xlib declares them, so that no Xlib header, and none of
// its macros (Status, None, Bool), reaches the files that include this one.
typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

namespace brindlet {

// Keeps its own connection to the X server, so that keys may be grabbed and
// released from any thread; the owner of the main loop reads the connection
// (connection_fd) and calls dispatch_pending, which runs the handlers there.
class X11Keys {
 public:
  // Opens a connection to `display_name` (nullptr: $DISPLAY); nothing when
  // the server cannot be reached.
  static std::unique_ptr<X11Keys> open(const char* display_name);
  ~X11Keys();
  X11Keys(const X11Keys&) = delete;
  X11Keys& operator=(const X11Keys&) = delete;

  int connection_fd() const;
  // Reads the waiting events and runs the handlers of pressed keys.
  void dispatch_pending();

  // Grabs the key; fails "held by another program" when another client has
  // it, or when the key is not on the keyboard. A key grabbed here before
  // gets the new handler.
  Result<void> grab(const Shortcut& key, std::function<void()> on_press);
  // Releases the key; nothing when it was not grabbed.
  void release(const Shortcut& key);

 private:
  explicit X11Keys(Display* display);
  // The handler of a grabbed key's first press (nothing for repeats, releases
  // and other events).
  std::function<void()> handle_event(const XEvent& event) REQUIRES(lock_);

  struct Grab {
    Shortcut key;
    int keycode;
    unsigned modifiers;
    std::function<void()> on_press;
    bool down = false;
  };
  std::optional<std::pair<int, unsigned>> x_key(const Shortcut& key) const REQUIRES(lock_);

  Mutex lock_;  // held for every use of the connection and the grabs
  Display* display_ GUARDED_BY(lock_);
  const int fd_;  // the connection's socket: read by the main loop without the lock
  std::vector<Grab> grabs_ GUARDED_BY(lock_);
};

}  // namespace brindlet
