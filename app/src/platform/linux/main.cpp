#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "program/app.h"
#include "platform/linux/gtk_shell.h"
#include "platform/linux/leak_suppressions.h"
#include "settings/waiter.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  // Without a display the program runs without windows (as under CI).
  if (brindlet::GtkShell::display_available()) {
    brindlet::GtkShell shell;
    return brindlet::run(args, shell);
  }
  // Stop requests wait for the headless loop from the very start (not in the
  // waiter, which ends on them).
  if (!brindlet::is_waiter_command_line(args)) {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  }
  if (std::string why = brindlet::GtkShell::no_display_text(); !why.empty() && !brindlet::is_waiter_command_line(args)) {
    std::fprintf(stderr, "%s\n", why.c_str());
  }
  brindlet::HeadlessShell shell;
  return brindlet::run(args, shell);
}
