// A compositing manager for the length of a test: xcompmgr, ready once it
// holds the screen's compositing selection and, in a process with a GTK
// display, once GTK has seen it come (and, at the end, go): the program's
// windows take their look from what GTK knows of the screen when they are
// made.
#pragma once

#include <X11/Xlib.h>
#include <gdk/gdk.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/web_test.h"

extern char** environ;

namespace brindlet::testing {

class Compositor {
 public:
  explicit Compositor(Display* display) : display_(display) {
    char program[] = "xcompmgr";
    char* argv[] = {program, nullptr};
    if (posix_spawnp(&pid_, program, nullptr, nullptr, argv, environ) != 0) pid_ = -1;
    Atom selection = XInternAtom(display_, "_NET_WM_CM_S0", False);
    running_ = pid_ > 0 &&
               pump_until([&] { return XGetSelectionOwner(display_, selection) != None && gtk_sees(true); }, kLongWait);
  }
  ~Compositor() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    Atom selection = XInternAtom(display_, "_NET_WM_CM_S0", False);
    pump_until([&] { return XGetSelectionOwner(display_, selection) == None && gtk_sees(false); }, kLongWait);
  }
  Compositor(const Compositor&) = delete;
  Compositor& operator=(const Compositor&) = delete;
  bool running() const { return running_; }

 private:
  static bool gtk_sees(bool composited) {
    GdkScreen* screen = gdk_screen_get_default();
    return !screen || static_cast<bool>(gdk_screen_is_composited(screen)) == composited;
  }

  Display* display_;
  pid_t pid_ = -1;
  bool running_ = false;
};

}  // namespace brindlet::testing
