#include "platform/window_stack.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace brindlet {

void stack_just_above(WindowHandle window, WindowHandle sibling) {
  if (window == 0 || sibling == 0) return;
  GdkDisplay* gdk = gdk_display_get_default();
  if (!gdk || !GDK_IS_X11_DISPLAY(gdk)) return;
  // GDK's own connection: the shell's earlier requests about the window (its
  // keep-above state dropped) reach the window manager before this one. A
  // message to the root window cannot fail.
  Display* display = GDK_DISPLAY_XDISPLAY(gdk);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "_NET_RESTACK_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // from a pager-like tool: window managers ignore other sources
  event.xclient.data.l[1] = static_cast<long>(sibling);
  event.xclient.data.l[2] = Above;
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

}  // namespace brindlet
