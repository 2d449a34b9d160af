#include <cstdio>
#include <string>
#include <vector>

#include "desktop/desktop_shell.h"
#include "desktop/headless_shell.h"
#include "platform/linux/desktop_parts.h"
#include "platform/linux/gtk_web_desktop.h"
#include "platform/linux/leak_suppressions.h"
#include "program/app.h"
#include "settings/waiter.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  // Without a display the program runs without windows (as under CI).
  const bool display = brindlet::GtkWebDesktop::display_available();
  // Made before the shell, so that the parts outlive it and every thread
  // the application starts.
  brindlet::DesktopParts desktop = brindlet::linux_desktop_parts(display);
  if (display) {
    brindlet::GtkWebDesktop windows;
    brindlet::DesktopShell shell(windows);
    return brindlet::run(args, shell, desktop);
  }
  // Stop requests wait for the headless loop from the very start (not in the
  // waiter, which ends on them).
  if (!brindlet::is_waiter_command_line(args)) brindlet::block_stop_signals();
  if (std::string why = brindlet::GtkWebDesktop::no_display_text();
      !why.empty() && !brindlet::is_waiter_command_line(args)) {
    std::fprintf(stderr, "%s\n", why.c_str());
  }
  brindlet::HeadlessShell shell;
  return brindlet::run(args, shell, desktop);
}
