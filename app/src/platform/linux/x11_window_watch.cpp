#include "platform/linux/x11_window_watch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/linux/x11_error_trap.h"

namespace brindlet {

namespace {

// What is asked of each window followed: its own moves, sizes, mapping and
// end, and its properties.
constexpr long kFollowedMask = StructureNotifyMask | PropertyChangeMask;

}  // namespace

void WindowWatch::start(Display* display, XWindow root, const Atoms& atoms, int shape_notice) {
  root_ = root;
  atoms_ = atoms;
  shape_notice_ = shape_notice;
  // The root's children are the top-level windows (or the window manager's
  // frames around them): their structure notices tell of every move,
  // restacking, mapping and end; the root's properties hold the active
  // window and the window list.
  XSelectInput(display, root, SubstructureNotifyMask | StructureNotifyMask | PropertyChangeMask);
}

void WindowWatch::absorb(Display* display) {
  // Reads what the socket holds without blocking; the requests already
  // made have brought the rest into the queue.
  while (XEventsQueued(display, QueuedAfterReading) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    take(&event);
  }
}

void WindowWatch::take(void* raw) {
  XEvent& event = *static_cast<XEvent*>(raw);
  if (event.type == shape_notice_) {
    // A window's input shape changed: where it lets input through.
    ++moves_;
    return;
  }
  switch (event.type) {
    case MappingNotify:
      // Keeps the keyboard map current for the keys sent.
      XRefreshKeyboardMapping(&event.xmapping);
      return;
    case PropertyNotify: {
      const XWindow window = event.xproperty.window;
      const XAtom atom = event.xproperty.atom;
      if (window == root_) {
        if (atom == atoms_.active) active.reset();
        if (atom == atoms_.client_list || atom == atoms_.client_list_stacking) windows.reset();
        if (atom == atoms_.active || atom == atoms_.client_list) ++news_;
        return;
      }
      if (atom == atoms_.wm_state || atom == atoms_.net_wm_state) {
        if (auto it = kept_.find(window); it != kept_.end()) it->second.minimised.reset();
      }
      if (atom == atoms_.wm_state || atom == atoms_.net_wm_name || atom == XA_WM_NAME || atom == atoms_.net_wm_pid ||
          atom == XA_WM_TRANSIENT_FOR) {
        windows.reset();
        if (listed_.count(window) != 0) ++news_;
      }
      return;
    }
    case DestroyNotify:
      ++moves_;
      windows.reset();
      kept_.erase(event.xdestroywindow.window);
      return;
    case MapNotify:
    case UnmapNotify: {
      ++moves_;
      windows.reset();
      // Minimising unmaps the window: its kept state goes.
      const XWindow window = event.type == MapNotify ? event.xmap.window : event.xunmap.window;
      if (auto it = kept_.find(window); it != kept_.end()) it->second.minimised.reset();
      // A listed window shown: without WM_STATE its mapping is what makes it
      // visible to the search.
      if (event.type == MapNotify && listed_.count(window) != 0) ++news_;
      return;
    }
    case ConfigureNotify:
    case ReparentNotify:
    case CirculateNotify:
    case GravityNotify:
    case CreateNotify:
      ++moves_;
      windows.reset();
      return;
    default:
      return;
  }
}

WindowWatch::Kept* WindowWatch::follow(Display* display, XWindow window) {
  if (auto it = kept_.find(window); it != kept_.end()) return &it->second;
  if (kept_.size() >= kMostFollowed) kept_.clear();
  ErrorTrap trap(display);
  XSelectInput(display, window, kFollowedMask);
  // The round trip that tells whether the window is there also makes sure
  // the server has taken the subscription: a change from here on comes as
  // a notice.
  XWindowAttributes attributes;
  const Status ok = XGetWindowAttributes(display, window, &attributes);
  if (!ok || trap.failed_with_reply()) return nullptr;
  return &kept_[window];
}

void WindowWatch::follow_listed(Display* display, const std::vector<XWindow>& windows) {
  listed_.clear();
  for (XWindow window : windows) {
    XSelectInput(display, window, kFollowedMask);
    listed_.insert(window);
  }
}

}  // namespace brindlet
