// The program's shell over the real desktop body, as main() makes it, with
// the body's widgets at hand for the tests that drive them.
#pragma once

#include <string_view>

#include "desktop/desktop_shell.h"
#include "platform/linux/gtk_web_desktop.h"

namespace brindlet {

// Made before the shell and let go after it, as in main().
struct GtkShellDesktop {
  GtkWebDesktop desktop;
};

class GtkShell : private GtkShellDesktop, public DesktopShell {
 public:
  using TrayIcon = GtkWebDesktop::TrayIcon;

  GtkShell() : DesktopShell(desktop) {}

  GtkWindow* window(std::string_view label) const { return desktop.window(label); }
  WebKitWebView* view(std::string_view label) const { return desktop.view(label); }
  GtkMenuItem* tray_item(std::string_view id) const { return desktop.tray_item(id); }
  TrayIcon tray_icon() const { return desktop.tray_icon(); }
};

}  // namespace brindlet
