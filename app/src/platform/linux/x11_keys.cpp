#include "platform/linux/x11_keys.h"

#include "platform/linux/x11_error_trap.h"
#include "platform/linux/x11_platform.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <array>

namespace brindlet {

namespace {

// Runs `work` with X errors caught; answers the first error code (0: none).
template <class F>
int with_errors_caught(Display* display, F&& work) {
  XSync(display, False);
  ErrorTrap trap(display);
  work();
  trap.failed();
  return trap.code();
}

// The modifier bit of Num Lock on `display`'s keyboard (0: none).
unsigned lock_masks_num(Display* display) {
  unsigned mask = 0;
  KeyCode num = XKeysymToKeycode(display, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(display);
  if (map && num) {
    for (int m = 0; m < 8; ++m) {
      for (int k = 0; k < map->max_keypermod; ++k) {
        if (map->modifiermap[m * map->max_keypermod + k] == num) mask = 1u << m;
      }
    }
  }
  if (map) XFreeModifiermap(map);
  return mask;
}

// Releases the key with every lock modifier combination grab takes it with.
void ungrab(Display* display, int keycode, unsigned modifiers) {
  unsigned num = lock_masks_num(display);
  Window root = DefaultRootWindow(display);
  for (unsigned extra : {0u, static_cast<unsigned>(LockMask), num, num | LockMask}) {
    XUngrabKey(display, keycode, modifiers | extra, root);
  }
}

}  // namespace

std::unique_ptr<X11Keys> X11Keys::open(const char* display_name) {
  Display* display = XOpenDisplay(display_name);
  if (!display) return nullptr;
  return std::unique_ptr<X11Keys>(new X11Keys(display));
}

X11Keys::X11Keys(Display* display) : display_(display), fd_(ConnectionNumber(display)) {
  Bool supported = False;
  XkbSetDetectableAutoRepeat(display_, True, &supported);
  XFlush(display_);
}

X11Keys::~X11Keys() {
  LockGuard guard(lock_);
  for (const auto& grab : grabs_) ungrab(display_, grab.keycode, grab.modifiers);
  XCloseDisplay(display_);
}

int X11Keys::connection_fd() const { return fd_; }

void X11Keys::dispatch_pending() {
  std::vector<std::function<void()>> pressed;
  {
    LockGuard guard(lock_);
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (auto handler = handle_event(event)) pressed.push_back(std::move(handler));
    }
  }
  for (auto& handler : pressed) handler();
}

std::optional<std::pair<int, unsigned>> X11Keys::x_key(const Shortcut& key) const {
  unsigned long sym = keysym_for_virtual_key(key.key);
  if (sym == 0) return std::nullopt;
  KeyCode code = XKeysymToKeycode(display_, sym);
  if (code == 0) return std::nullopt;
  unsigned modifiers = (key.ctrl ? ControlMask : 0) | (key.alt ? Mod1Mask : 0) | (key.shift ? ShiftMask : 0) |
                       (key.super ? Mod4Mask : 0);
  return std::make_pair(static_cast<int>(code), modifiers);
}

Result<void> X11Keys::grab(const Shortcut& key, std::function<void()> on_press) {
  LockGuard guard(lock_);
  for (auto& grab : grabs_) {
    if (grab.key == key) {
      grab.on_press = std::move(on_press);
      return {};
    }
  }
  auto x = x_key(key);
  if (!x) return fail("the key is not on this keyboard");
  const int keycode = x->first;
  const unsigned modifiers = x->second;
  // The lambdas get the connection read here, under the lock: the analysis
  // checks a lambda on its own, as if nothing were held.
  Display* const display = display_;
  unsigned num = lock_masks_num(display);
  Window root = DefaultRootWindow(display);
  int error = with_errors_caught(display, [&] {
    for (unsigned extra : {0u, static_cast<unsigned>(LockMask), num, num | LockMask}) {
      XGrabKey(display, keycode, modifiers | extra, root, False, GrabModeAsync, GrabModeAsync);
    }
  });
  if (error != 0) {
    with_errors_caught(display, [&] { ungrab(display, keycode, modifiers); });
    return fail(error == BadAccess ? "held by another program" : "the key cannot be grabbed");
  }
  grabs_.push_back({key, keycode, modifiers, std::move(on_press)});
  return {};
}

void X11Keys::release(const Shortcut& key) {
  LockGuard guard(lock_);
  Display* const display = display_;  // for the lambda, as in grab
  for (auto it = grabs_.begin(); it != grabs_.end(); ++it) {
    if (it->key == key) {
      with_errors_caught(display, [&] { ungrab(display, it->keycode, it->modifiers); });
      grabs_.erase(it);
      return;
    }
  }
}

std::function<void()> X11Keys::handle_event(const XEvent& event) {
  if (event.type != KeyPress && event.type != KeyRelease) return {};
  constexpr unsigned kUsed = ControlMask | Mod1Mask | ShiftMask | Mod4Mask;
  for (auto& grab : grabs_) {
    if (static_cast<int>(event.xkey.keycode) != grab.keycode || (event.xkey.state & kUsed) != grab.modifiers) {
      continue;
    }
    if (event.type == KeyRelease) {
      grab.down = false;
      return {};
    }
    if (grab.down) return {};  // held: the repeats count for nothing
    grab.down = true;
    return grab.on_press;
  }
  // A release with other modifiers still ends the hold of its key.
  if (event.type == KeyRelease) {
    for (auto& grab : grabs_) {
      if (static_cast<int>(event.xkey.keycode) == grab.keycode) grab.down = false;
    }
  }
  return {};
}

}  // namespace brindlet
