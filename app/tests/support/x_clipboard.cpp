#include "support/x_clipboard.h"

#include <X11/Xatom.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "support/web_test.h"

namespace brindlet::testing {

namespace {

Atom atom(Display* d, const char* name) { return XInternAtom(d, name, False); }

}  // namespace

ClipboardOwner::ClipboardOwner(std::string text, std::string png)
    : ClipboardOwner(std::vector<Offer>{{"UTF8_STRING", std::move(text)}, {"image/png", std::move(png)}}) {}

ClipboardOwner::ClipboardOwner(std::vector<Offer> offers) : offers_(std::move(offers)) {
  display_ = XOpenDisplay(nullptr);
  if (!display_ || pipe(stop_) != 0) return;
  window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
  // A property change gives the server's time, which the ownership wants.
  XSelectInput(display_, window_, PropertyChangeMask);
  XChangeProperty(display_, window_, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent event;
  XWindowEvent(display_, window_, PropertyChangeMask, &event);
  const Atom clipboard = atom(display_, "CLIPBOARD");
  XSetSelectionOwner(display_, clipboard, window_, event.xproperty.time);
  owning_ = XGetSelectionOwner(display_, clipboard) == window_;
  thread_ = std::thread([this] { serve_loop(); });
}

ClipboardOwner::~ClipboardOwner() {
  if (thread_.joinable()) {
    char c = 0;
    (void)!write(stop_[1], &c, 1);
    thread_.join();
  }
  for (int fd : stop_) {
    if (fd >= 0) close(fd);
  }
  if (display_) XCloseDisplay(display_);
}

void ClipboardOwner::serve_loop() {
  pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {stop_[0], POLLIN, 0}};
  for (;;) {
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == SelectionRequest) answer(event.xselectionrequest);
      if (event.type == SelectionClear) owning_ = false;
    }
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
  }
}

void ClipboardOwner::answer(const XSelectionRequestEvent& request) {
  char* name = XGetAtomName(display_, request.target);
  const std::string target = name ? name : "";
  if (name) XFree(name);
  // Old readers name no property: the target stands for it.
  const Atom property = request.property != None ? request.property : request.target;
  bool served = true;
  const auto offered = std::find_if(offers_.begin(), offers_.end(), [&](const Offer& o) { return o.first == target; });
  if (target == "TARGETS") {
    std::vector<long> list{static_cast<long>(atom(display_, "TARGETS"))};
    for (const Offer& offer : offers_) list.push_back(static_cast<long>(atom(display_, offer.first.c_str())));
    XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(list.data()), static_cast<int>(list.size()));
  } else if (offered != offers_.end()) {
    const std::string& bytes = offered->second;
    XChangeProperty(display_, request.requestor, property, request.target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  } else {
    served = false;
  }
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.property = served ? property : None;
  reply.xselection.time = request.time;
  XSendEvent(display_, request.requestor, False, 0, &reply);
  XFlush(display_);
}

std::optional<std::string> read_clipboard(const std::string& target) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return std::nullopt;
  Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  const Atom property = atom(d, "BRINDLET_TEST_READ");
  XConvertSelection(d, atom(d, "CLIPBOARD"), atom(d, target.c_str()), property, window, CurrentTime);
  XFlush(d);
  std::optional<XSelectionEvent> notice;
  pump_until([&] {
    XEvent event;
    while (!notice && XCheckTypedWindowEvent(d, window, SelectionNotify, &event)) notice = event.xselection;
    return notice.has_value();
  }, kLongWait);
  std::optional<std::string> out;
  if (notice && notice->property != None) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, window, property, 0, 1 << 24, True, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        type != atom(d, "INCR")) {
      if (type == XA_ATOM && format == 32) {
        std::ostringstream names;
        auto* atoms = reinterpret_cast<Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) {
          char* name = XGetAtomName(d, atoms[i]);
          names << (i ? "\n" : "") << (name ? name : "");
          if (name) XFree(name);
        }
        out = names.str();
      } else if (format == 8) {
        out = std::string(reinterpret_cast<const char*>(data), count);
      }
    }
    if (data) XFree(data);
  }
  XCloseDisplay(d);
  return out;
}

std::vector<std::string> clipboard_targets() {
  std::vector<std::string> out;
  std::istringstream lines(read_clipboard("TARGETS").value_or(""));
  for (std::string line; std::getline(lines, line);) out.push_back(line);
  return out;
}

std::string png_picture() {
  GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 4, 3);
  gdk_pixbuf_fill(picture, 0x3080c0ff);
  gchar* bytes = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(picture, &bytes, &size, "png", nullptr, nullptr);
  std::string out(bytes, size);
  g_free(bytes);
  g_object_unref(picture);
  return out;
}

}  // namespace brindlet::testing
