#include "platform/linux/x11_error_trap.h"

#include <X11/Xlib.h>

#include <atomic>

namespace brindlet {

namespace {

thread_local int* t_trapped = nullptr;
std::atomic<XErrorHandler> g_previous{nullptr};

int trap_handler(Display* display, XErrorEvent* event) {
  if (t_trapped != nullptr) {
    if (*t_trapped == 0) *t_trapped = event->error_code;
    return 0;
  }
  XErrorHandler previous = g_previous.load();
  return previous != nullptr ? previous(display, event) : 0;
}

}  // namespace

ErrorTrap::ErrorTrap(Display* display) : display_(display), saved_(t_trapped) {
  XErrorHandler old = XSetErrorHandler(trap_handler);
  if (old != trap_handler) g_previous.store(old);
  t_trapped = &code_;
}

ErrorTrap::~ErrorTrap() {
  if (!settled_) XSync(display_, False);
  t_trapped = saved_;
}

bool ErrorTrap::failed() {
  XSync(display_, False);
  settled_ = true;
  return code_ != 0;
}

bool ErrorTrap::failed_with_reply() {
  settled_ = true;
  return code_ != 0;
}

}  // namespace brindlet
