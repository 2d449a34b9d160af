// A compositing manager for the length of a test: xcompmgr, ready once it
// holds the screen's compositing selection.
#pragma once

#include <X11/Xlib.h>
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
    running_ = pid_ > 0 && pump_until([&] { return XGetSelectionOwner(display_, selection) != None; }, kLongWait);
  }
  ~Compositor() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    Atom selection = XInternAtom(display_, "_NET_WM_CM_S0", False);
    pump_until([&] { return XGetSelectionOwner(display_, selection) == None; }, kLongWait);
  }
  Compositor(const Compositor&) = delete;
  Compositor& operator=(const Compositor&) = delete;
  bool running() const { return running_; }

 private:
  Display* display_;
  pid_t pid_ = -1;
  bool running_ = false;
};

}  // namespace brindlet::testing
