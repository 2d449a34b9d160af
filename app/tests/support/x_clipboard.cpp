/*
 * Plays the part of other X programs around the CLIPBOARD selection, both as owner and as reader.
 * An owner opens its own connection, takes the selection with a real server time and then leaves
 * the connection to a thread that answers each SelectionRequest by writing a property on the
 * asker's window and sending SelectionNotify. The hostile owner shares that pattern, but stays
 * silent or feeds data through the INCR protocol, one chunk for each property deletion. The
 * reading side converts the selection on a separate connection while pumping the main loop, so an
 * owner living in this process can answer.
 */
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
  // Without a display or a pipe no thread starts and owns() stays false; the destructor copes with
  // such a half-built object.
  if (!display_ || pipe(stop_) != 0) return;
  window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
  // A property change gives the server's time, which the ownership wants.
  XSelectInput(display_, window_, PropertyChangeMask);
  // Appending zero bytes leaves the property's contents as they are but still raises
  // PropertyNotify, so the wait below ends.
  XChangeProperty(display_, window_, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent event;
  XWindowEvent(display_, window_, PropertyChangeMask, &event);
  const Atom clipboard = atom(display_, "CLIPBOARD");
  XSetSelectionOwner(display_, clipboard, window_, event.xproperty.time);
  // XSetSelectionOwner reports no result, so the owner is asked for again to learn whether the
  // claim held.
  owning_ = XGetSelectionOwner(display_, clipboard) == window_;
  // Started last: from here on only the thread uses the connection, which is why the Xlib calls
  // need no lock.
  thread_ = std::thread([this] { serve_loop(); });
}

ClipboardOwner::~ClipboardOwner() {
  // The byte wakes the thread out of poll. The join must come before the pipe and the display are
  // closed, as the thread uses both until it returns.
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
    // Xlib may already have read events into its own queue, where poll on the socket can't see
    // them, so the queue is emptied before each sleep.
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == SelectionRequest) answer(event.xselectionrequest);
      if (event.type == SelectionClear) owning_ = false;
    }
    // A failed poll, such as one interrupted by a signal, leaves revents without meaning, so the
    // loop starts again before looking at them.
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
  }
}

// Serves one request: TARGETS gives the list of names, an offered name gives its bytes in a single
// property, and anything else is refused. If a name is offered twice, the first offer wins.
void ClipboardOwner::answer(const XSelectionRequestEvent& request) {
  char* name = XGetAtomName(display_, request.target);
  const std::string target = name ? name : "";
  if (name) XFree(name);
  // Old readers name no property: the target stands for it.
  const Atom property = request.property != None ? request.property : request.target;
  bool served = true;
  const auto offered = std::find_if(offers_.begin(), offers_.end(), [&](const Offer& o) { return o.first == target; });
  if (target == "TARGETS") {
    // Format 32 properties are passed to Xlib as an array of long, even where long has 64 bits,
    // hence the element type.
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
  // The notice goes out after the property is written, since the reader fetches the data as soon
  // as it hears. A property of None tells it that the request was refused.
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

namespace {

// The chunk the hostile owner sends at a time: well under the smallest
// request the server takes.
constexpr std::size_t kHostileChunk = 64 * 1024;

}  // namespace

// Claims the CLIPBOARD with the same steps as ClipboardOwner; `answer` only changes what happens
// to requests for data.
HostileClipboardOwner::HostileClipboardOwner(std::vector<std::string> targets, Answer answer, std::string bytes)
    : targets_(std::move(targets)), answer_(answer), bytes_(std::move(bytes)) {
  display_ = XOpenDisplay(nullptr);
  if (!display_ || pipe(stop_) != 0) return;
  window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(display_, window_, PropertyChangeMask);
  XChangeProperty(display_, window_, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent event;
  XWindowEvent(display_, window_, PropertyChangeMask, &event);
  const Atom clipboard = atom(display_, "CLIPBOARD");
  XSetSelectionOwner(display_, clipboard, window_, event.xproperty.time);
  owning_ = XGetSelectionOwner(display_, clipboard) == window_;
  thread_ = std::thread([this] { serve_loop(); });
}

HostileClipboardOwner::~HostileClipboardOwner() {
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

void HostileClipboardOwner::serve_loop() {
  pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {stop_[0], POLLIN, 0}};
  for (;;) {
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == SelectionRequest) answer(event.xselectionrequest);
      if (event.type == SelectionClear) owning_ = false;
      // A reader deletes the property when it has taken what was there, which is the signal for
      // the next chunk. Our own writes raise PropertyNotify too, with another state, and must not
      // count.
      if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete) {
        next_chunk(event.xproperty.window, event.xproperty.atom);
      }
    }
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
  }
}

// TARGETS is answered properly in every mode, so that readers go on to ask for data. Other targets
// are not checked against targets_: each one is counted and then treated as answer_ says.
void HostileClipboardOwner::answer(const XSelectionRequestEvent& request) {
  const Atom property = request.property != None ? request.property : request.target;
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.property = property;
  reply.xselection.time = request.time;
  if (request.target == atom(display_, "TARGETS")) {
    std::vector<long> list{static_cast<long>(atom(display_, "TARGETS"))};
    std::vector<char*> names;
    for (const std::string& name : targets_) names.push_back(const_cast<char*>(name.c_str()));
    std::vector<Atom> atoms(names.size());
    // Interns the whole list in one call; with no targets the reply holds TARGETS alone.
    if (!names.empty()) XInternAtoms(display_, names.data(), static_cast<int>(names.size()), False, atoms.data());
    for (Atom a : atoms) list.push_back(static_cast<long>(a));
    XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(list.data()), static_cast<int>(list.size()));
    XSendEvent(display_, request.requestor, False, 0, &reply);
    XFlush(display_);
    return;
  }
  ++data_requests_;
  if (answer_ == Answer::never) return;
  // Each chunk goes once the reader deleted the last.
  XSelectInput(display_, request.requestor, PropertyChangeMask);
  // The INCR property carries the announced size: the true one for incremental, 1 for endless, so
  // the announcement doesn't prepare the reader for what follows.
  long size = answer_ == Answer::endless ? 1 : static_cast<long>(bytes_.size());
  XChangeProperty(display_, request.requestor, property, atom(display_, "INCR"), 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&size), 1);
  // The target is remembered as the type because the property now has the type INCR, while the
  // chunks must carry the type asked for.
  transfers_.push_back(Transfer{request.requestor, property, request.target, 0});
  XSendEvent(display_, request.requestor, False, 0, &reply);
  XFlush(display_);
}

// Sends the next piece of the transfer that matches both window and property; deletions of other
// properties are ignored. With 100000 bytes the incremental chunks are 65536, 34464 and 0 bytes,
// and chunks_ ends at 3, as the empty one counts.
void HostileClipboardOwner::next_chunk(Window requestor, Atom property) {
  auto it = std::find_if(transfers_.begin(), transfers_.end(),
                         [&](const Transfer& t) { return t.requestor == requestor && t.property == property; });
  if (it == transfers_.end()) return;
  std::size_t n = 0;
  const char* from = bytes_.data();
  if (answer_ == Answer::endless) {
    // Filled once and sent again each time. The size is never 0 here, so an endless transfer never
    // reaches its end and stays in the list.
    if (bytes_.empty()) bytes_.assign(kHostileChunk, 'x');
    from = bytes_.data();
    n = bytes_.size();
  } else {
    // `sent` never passes the size, so the subtraction can't wrap; once all is sent it gives 0,
    // the end marker.
    n = std::min(kHostileChunk, bytes_.size() - it->sent);
    from = bytes_.data() + it->sent;
  }
  XChangeProperty(display_, requestor, property, it->type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(from), static_cast<int>(n));
  XFlush(display_);
  ++chunks_;
  it->sent += n;
  // The empty chunk that ends the data has gone.
  if (n == 0) transfers_.erase(it);
}

// Keeps "nothing came" apart from "empty": an owner that serves zero bytes gives an empty string,
// while a refusal, a timeout or an INCR answer gives none.
std::optional<std::string> read_clipboard(const std::string& target) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return std::nullopt;
  Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  const Atom property = atom(d, "BRINDLET_TEST_READ");
  XConvertSelection(d, atom(d, "CLIPBOARD"), atom(d, target.c_str()), property, window, CurrentTime);
  XFlush(d);
  std::optional<XSelectionEvent> notice;
  pump_until(
      [&] {
        // Checks without blocking, so the main loop keeps turning between looks and a GTK owner in
        // this process can reply.
        XEvent event;
        while (!notice && XCheckTypedWindowEvent(d, window, SelectionNotify, &event)) notice = event.xselection;
        return notice.has_value();
      },
      kLongWait);
  std::optional<std::string> out;
  if (notice && notice->property != None) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // The length is counted in 32-bit units, so up to 64 MiB are read at once. True deletes the
    // property after a complete read.
    if (XGetWindowProperty(d, window, property, 0, 1 << 24, True, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        type != atom(d, "INCR")) {
      // Atoms arrive as longs, so the data can be walked as an Atom array; the names are joined by
      // newlines with none at the end.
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

// An empty list stands both for no answer and for an answer that names nothing.
std::vector<std::string> clipboard_targets() {
  std::vector<std::string> out;
  std::istringstream lines(read_clipboard("TARGETS").value_or(""));
  for (std::string line; std::getline(lines, line);) out.push_back(line);
  return out;
}

// The row of arguments is alpha on, 8 bits a sample, 4 wide and 3 high. The buffer comes from GLib
// and is copied into the string before g_free.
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
