#include <string>
#include <vector>

#include "app.h"
#include "platform/gtk_shell.h"
#include "platform/leak_suppressions.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  // Without a display the program runs without windows (as under CI).
  if (brindlet::GtkShell::display_available()) {
    brindlet::GtkShell shell;
    return brindlet::run(args, shell);
  }
  brindlet::HeadlessShell shell;
  return brindlet::run(args, shell);
}
