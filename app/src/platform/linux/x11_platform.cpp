#include "platform/linux/x11_state.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/extensions/shape.h>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstring>

namespace brindlet {

std::optional<WindowProperty> get_window_property(Display* d, Window w, Atom name, Atom type, bool remove, long most) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  int status =
      XGetWindowProperty(d, w, name, 0, most, remove ? True : False, type, &actual, &format, &count, &after, &data);
  if (status != Success || actual == None) {
    if (data) XFree(data);
    return std::nullopt;
  }
  WindowProperty p;
  p.type = actual;
  p.format = format;
  p.count = count;
  p.cut = after > 0;
  std::size_t unit = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
  if (data) {
    p.bytes.assign(reinterpret_cast<const char*>(data), count * unit);
    XFree(data);
  }
  return p;
}

std::vector<unsigned long> longs_of(const WindowProperty& p) {
  std::vector<unsigned long> out;
  if (p.format != 32) return out;
  out.resize(p.count);
  if (p.count > 0) std::memcpy(out.data(), p.bytes.data(), p.count * sizeof(long));
  return out;
}

std::string latin1_to_utf8(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

X11Platform::State::~State() {
  if (clip_thread.joinable()) {
    stopping.store(true);
    char c = 1;
    ssize_t ignored = ::write(wake[1], &c, 1);
    (void)ignored;
    clip_thread.join();
  }
  if (news_wake >= 0) ::close(news_wake);
  if (wake[0] >= 0) ::close(wake[0]);
  if (wake[1] >= 0) ::close(wake[1]);
  if (clip) XCloseDisplay(clip);
  if (xcb) xcb_disconnect(xcb);
  if (display) {
    // Pixels still lent stay mapped until let go; the server lets go now.
    release_segments(true);
    XCloseDisplay(display);
  }
}

X11Platform::X11Platform(std::unique_ptr<State> state) : state_(std::move(state)) {}

X11Platform::~X11Platform() = default;

// Not checked: it fills in the state before any other thread can reach it
// (the clipboard thread starts last, and the platform is handed out after),
// so the guarded members are written here without their locks.
std::unique_ptr<X11Platform> X11Platform::open(const char* display_name) NO_THREAD_SAFETY_ANALYSIS {
  XInitThreads();
  auto s = std::make_unique<State>();
  s->display = XOpenDisplay(display_name);
  if (!s->display) return nullptr;
  s->display_name = DisplayString(s->display);
  Display* d = s->display;
  s->screen = DefaultScreen(d);
  s->root = RootWindow(d, s->screen);
  s->depth = DefaultDepth(d, s->screen);
  int event_base, error_base, major, minor;
  s->has_shape = XShapeQueryExtension(d, &s->shape_event_base, &error_base);
  s->has_test = XTestQueryExtension(d, &event_base, &error_base, &major, &minor);
  s->has_screensaver = XScreenSaverQueryExtension(d, &event_base, &error_base);
  Bool pixmaps;
  s->has_shm = XShmQueryVersion(d, &major, &minor, &pixmaps) && DefaultVisual(d, s->screen)->c_class == TrueColor;
  if (XCompositeQueryExtension(d, &event_base, &error_base)) {
    major = 0;
    minor = 2;
    XCompositeQueryVersion(d, &major, &minor);
    s->has_composite = major > 0 || minor >= 2;  // window pixmaps came with 0.2
  }
  std::string cm = "_NET_WM_CM_S" + std::to_string(s->screen);
  s->compositor_selection = XInternAtom(d, cm.c_str(), False);
  s->net_client_list = XInternAtom(d, "_NET_CLIENT_LIST", False);
  s->net_client_list_stacking = XInternAtom(d, "_NET_CLIENT_LIST_STACKING", False);
  s->net_wm_pid = XInternAtom(d, "_NET_WM_PID", False);
  s->net_wm_name = XInternAtom(d, "_NET_WM_NAME", False);
  s->utf8_string = XInternAtom(d, "UTF8_STRING", False);
  s->wm_state = XInternAtom(d, "WM_STATE", False);
  s->net_wm_state = XInternAtom(d, "_NET_WM_STATE", False);
  s->net_wm_state_hidden = XInternAtom(d, "_NET_WM_STATE_HIDDEN", False);
  s->net_active_window = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  s->watch.start(d, s->root,
                 WindowWatch::Atoms{s->net_active_window, s->net_client_list, s->net_client_list_stacking, s->wm_state,
                                    s->net_wm_state, s->net_wm_name, s->net_wm_pid},
                 s->has_shape ? s->shape_event_base : -1);

  // The clipboard's own connection and window.
  s->clip = XOpenDisplay(display_name);
  if (!s->clip) return nullptr;
  Display* c = s->clip;
  s->clip_fd = ConnectionNumber(c);
  s->clip_window = XCreateSimpleWindow(c, DefaultRootWindow(c), -10, -10, 1, 1, 0, 0, 0);
  XSelectInput(c, s->clip_window, PropertyChangeMask);
  // The root's property notices tell a wait for the foreground of a change
  // of _NET_ACTIVE_WINDOW.
  XSelectInput(c, DefaultRootWindow(c), PropertyChangeMask);
  s->clipboard = XInternAtom(c, "CLIPBOARD", False);
  s->targets = XInternAtom(c, "TARGETS", False);
  s->timestamp = XInternAtom(c, "TIMESTAMP", False);
  s->multiple = XInternAtom(c, "MULTIPLE", False);
  s->incr = XInternAtom(c, "INCR", False);
  s->transfer = XInternAtom(c, "BRINDLET_CLIPBOARD", False);
  s->clock = XInternAtom(c, "BRINDLET_CLIPBOARD_TIME", False);
  s->atom_pair = XInternAtom(c, "ATOM_PAIR", False);
  s->text_plain_utf8 = XInternAtom(c, "text/plain;charset=utf-8", False);
  for (std::string_view kind : kKeptClipboardKinds) {
    s->kept_kinds.push_back(XInternAtom(c, std::string(kind).c_str(), False));
  }
  int fixes_error;
  if (XFixesQueryExtension(c, &s->fixes_event_base, &fixes_error)) {
    XFixesSelectSelectionInput(c, DefaultRootWindow(c), s->clipboard,
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    XFixesSelectSelectionInput(c, DefaultRootWindow(c), s->compositor_selection,
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
  }
  XSync(c, False);
  // Read after subscribing, so that no change is missed in between.
  s->compositing.store(XGetSelectionOwner(c, s->compositor_selection) != None);
  if (::pipe2(s->wake, O_CLOEXEC) != 0) return nullptr;
  s->news_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (s->news_wake < 0) return nullptr;
  State* raw = s.get();
  s->clip_thread = std::thread([raw] { raw->clip_loop(); });
  return std::unique_ptr<X11Platform>(new X11Platform(std::move(s)));
}

std::vector<ProcessEntry> X11Platform::list_processes() { return state_->processes.scan(); }

std::uint32_t X11Platform::own_pid() { return static_cast<std::uint32_t>(::getpid()); }

}  // namespace brindlet
