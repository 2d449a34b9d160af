/*
 * Looks at windows from outside, over an X connection separate from GTK's, and sends input through
 * XTest. Most window manager facts come from properties that `longs` reads, while geometry, shapes
 * and hit tests are asked of the server directly. Input calls end with XSync, so the server has
 * taken the events when they return, though the receiving program may not have handled them yet.
 * `screen_caught_up` is the one query that keeps state: a small probe window, reused from call to
 * call. The free functions at the end prepare, compare and print rectangles for checks.
 */
#include "support/x_observer.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cmath>

#include "platform/linux/x11_error_trap.h"
#include "support/web_test.h"

namespace brindlet::testing {

XObserver::XObserver() : display_(XOpenDisplay(nullptr)) {}

XObserver::~XObserver() {
  if (!display_) return;
  if (probe_ != None) XDestroyWindow(display_, probe_);
  XCloseDisplay(display_);
}

// A missing property and one of another type both give an empty list, so callers can't tell them
// apart. The limit is counted in 32-bit items, 1 << 20 of them.
std::vector<unsigned long> XObserver::longs(Window w, const char* property, Atom type) const {
  std::vector<unsigned long> out;
  Atom got;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display_, w, XInternAtom(display_, property, False), 0, 1 << 20, False, type, &got, &format,
                         &count, &after, &data) == Success &&
      data) {
    auto* values = reinterpret_cast<unsigned long*>(data);
    out.assign(values, values + count);
    XFree(data);
  }
  return out;
}

std::vector<std::string> XObserver::atoms(Window w, const char* property) const {
  std::vector<std::string> out;
  for (unsigned long atom : longs(w, property, XA_ATOM)) {
    char* name = XGetAtomName(display_, atom);
    // Atoms without a name are skipped, so the result can be shorter than the property.
    if (!name) continue;
    out.emplace_back(name);
    XFree(name);
  }
  return out;
}

bool XObserver::kept_above(Window w) const {
  Atom above = XInternAtom(display_, "_NET_WM_STATE_ABOVE", False);
  auto state = longs(w, "_NET_WM_STATE", XA_ATOM);
  return std::find(state.begin(), state.end(), above) != state.end();
}

std::vector<unsigned long> XObserver::stacking() const {
  return longs(DefaultRootWindow(display_), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
}

// With a stacking of A, B, C, window C gives 2 and a window not in the list gives -1.
long XObserver::stack_place(Window w) const {
  auto order = stacking();
  auto it = std::find(order.begin(), order.end(), w);
  return it == order.end() ? -1 : static_cast<long>(it - order.begin());
}

Window XObserver::active() const {
  auto v = longs(DefaultRootWindow(display_), "_NET_ACTIVE_WINDOW", XA_WINDOW);
  return v.empty() ? 0 : v[0];
}

bool XObserver::viewable(Window w) const {
  XWindowAttributes a;
  // IsViewable asks for more than being mapped: every ancestor must be mapped too, so a client in
  // a hidden frame doesn't count.
  return XGetWindowAttributes(display_, w, &a) && a.map_state == IsViewable;
}

std::pair<int, int> XObserver::size(Window w) const {
  XWindowAttributes a{};
  XGetWindowAttributes(display_, w, &a);
  return {a.width, a.height};
}

// Translates the window's own (0, 0) to the root. The x and y of its attributes would be relative
// to the parent, which is a frame once the window manager has wrapped it.
std::pair<int, int> XObserver::origin(Window w) const {
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return {x, y};
}

bool XObserver::takes_focus(Window w) const {
  XWMHints* hints = XGetWMHints(display_, w);
  if (!hints) return true;
  // Only an explicit input hint of False says no; absent hints or an unset flag count as yes.
  bool input = !(hints->flags & InputHint) || hints->input;
  XFree(hints);
  return input;
}

Window XObserver::parent(Window w) const {
  Window root = 0, up = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display_, w, &root, &up, &children, &count)) return 0;
  // The server's list of children is allocated even though only the parent is wanted.
  if (children) XFree(children);
  return up;
}

bool XObserver::pointer_reaches(int x, int y, Window w) const {
  const Window root = DefaultRootWindow(display_);
  Window at = root;
  // Down from the root, one child at a time, to the deepest window there.
  for (int depth = 0; depth < 64 && at != None; ++depth) {
    // Stops as soon as `w` is on the path, so a hit on one of its children counts. For a framed
    // client the path runs root, frame, client. The point is translated from the root each time,
    // so x and y need no adjusting on the way down.
    if (at == w) return true;
    int inside_x = 0, inside_y = 0;
    Window child = None;
    if (!XTranslateCoordinates(display_, root, at, x, y, &inside_x, &inside_y, &child)) return false;
    at = child;
  }
  return false;
}

std::vector<unsigned long> XObserver::icon(Window w) const {
  std::vector<unsigned long> out;
  auto values = longs(w, "_NET_WM_ICON", XA_CARDINAL);
  // The first test keeps size() - 2 from wrapping below zero. A 16 by 16 picture needs 2 + 256 =
  // 258 values; a shorter property gives an empty result, and further pictures after the first are
  // left out.
  if (values.size() >= 2 && values.size() - 2 >= values[0] * values[1]) {
    // 32-bit values come sign-extended in longs.
    for (unsigned long i = 0; i < 2 + values[0] * values[1]; ++i) out.push_back(values[i] & 0xffffffffUL);
  }
  return out;
}

std::vector<XObserver::Rect> XObserver::shape(Window w, int kind) const {
  int count = 0, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(display_, w, kind, &count, &ordering);
  std::vector<Rect> out;
  for (int i = 0; i < count; ++i) out.push_back({rects[i].x, rects[i].y, rects[i].width, rects[i].height});
  if (rects) XFree(rects);
  return out;
}

bool XObserver::screen_caught_up(int ms) {
  if (!display_) return false;
  const Window root = DefaultRootWindow(display_);
  if (probe_ == None) {
    XSetWindowAttributes attributes{};
    // Override-redirect keeps the window manager from framing, moving or listing the probe.
    attributes.override_redirect = True;
    attributes.background_pixel = 0;
    probe_ = XCreateWindow(display_, root, 0, 0, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent,
                           CWOverrideRedirect | CWBackPixel, &attributes);
    // Zero rectangles make an empty input shape, so clicks in the corner pass through to what lies
    // below.
    XShapeCombineRectangles(display_, probe_, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    XMapRaised(display_, probe_);
    XSync(display_, False);
    // This wait and the one for the colour each get the full `ms`, so a first call can take about
    // twice that.
    if (!pump_until([&] { return viewable(probe_); }, ms)) return false;
  }
  // This process's own windows: what GTK asked of the server is done first.
  if (GdkDisplay* gdk = gdk_display_get_default()) gdk_display_sync(gdk);
  // Two colours in turn: each draw differs from the one before it.
  const unsigned long colour = (++probe_draws_ % 2) ? 0x2A0D4BUL : 0x4B2A0DUL;
  // Another window may have been raised over the corner since the last call, which would hide the
  // new colour.
  XRaiseWindow(display_, probe_);
  GC gc = XCreateGC(display_, probe_, 0, nullptr);
  XSetForeground(display_, gc, colour);
  XFillRectangle(display_, probe_, gc, 0, 0, 1, 1);
  XFreeGC(display_, gc);
  XSync(display_, False);
  return pump_until(
      [&] {
        // Reading the root takes in the windows on it, so this is the corner as the screen shows
        // it. The mask keeps the 24 colour bits and drops whatever the server puts above them.
        XImage* image = XGetImage(display_, root, 0, 0, 1, 1, AllPlanes, ZPixmap);
        if (!image) return false;
        const unsigned long shown = XGetPixel(image, 0, 0) & 0xFFFFFFUL;
        XDestroyImage(image);
        return shown == colour;
      },
      ms);
}

void XObserver::move_pointer(int x, int y) const {
  XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
  XSync(display_, False);
}

void XObserver::click(int x, int y) const {
  // The pointer moves first because a button event lands wherever the pointer is. Screen -1 means
  // the one the pointer is on.
  XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  XSync(display_, False);
}

// For Control and d the order is Control down, d down, d up, Control up, so the modifier is held
// for the whole of the other key's press.
void XObserver::press_chord(const std::vector<KeySym>& keys) const {
  for (KeySym key : keys) XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), True, CurrentTime);
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, *it), False, CurrentTime);
  }
  XSync(display_, False);
}

bool XObserver::key_grabbed(KeySym key, unsigned modifiers) const {
  const KeyCode code = XKeysymToKeycode(display_, key);
  const Window root = DefaultRootWindow(display_);
  // XGrabKey returns no status: a refusal arrives only as an X error, so the trap must be set
  // before the request.
  ErrorTrap trap(display_);
  XGrabKey(display_, code, modifiers, root, False, GrabModeAsync, GrabModeAsync);
  if (trap.failed()) return true;
  // The trial grab succeeded and has to be given back, or this connection would itself take the
  // key from other programs.
  XUngrabKey(display_, code, modifiers, root);
  XSync(display_, False);
  return false;
}

// The size is the difference of rounded edges, not a rounded size, so neighbours still meet. At
// scale 1.5, x 1 and width 1 give edges 2 and 3, a width of 1; the next rectangle, at x 2, starts
// at 3.
XObserver::Rect at_scale(double x, double y, double width, double height, double scale) {
  const int left = static_cast<int>(std::round(x * scale)), top = static_cast<int>(std::round(y * scale));
  return {left, top, static_cast<int>(std::round((x + width) * scale)) - left,
          static_cast<int>(std::round((y + height) * scale)) - top};
}

// Joins each list into an Xlib region, so order, overlap and splitting don't matter: 10x5 pieces
// at y 0 and y 5 equal one 10x10. Coordinates must fit the 16 bits of XRectangle.
bool same_region(const std::vector<XObserver::Rect>& a, const std::vector<XObserver::Rect>& b) {
  auto region = [](const std::vector<XObserver::Rect>& rects) {
    Region r = XCreateRegion();
    for (const auto& rect : rects) {
      XRectangle x{static_cast<short>(rect.x), static_cast<short>(rect.y), static_cast<unsigned short>(rect.width),
                   static_cast<unsigned short>(rect.height)};
      XUnionRectWithRegion(&x, r, r);
    }
    return r;
  };
  Region ra = region(a), rb = region(b);
  const bool same = XEqualRegion(ra, rb);
  XDestroyRegion(ra);
  XDestroyRegion(rb);
  return same;
}

// Two rectangles read like "[0,0 4x3][4,0 2x3]"; an empty list reads "none", so the message isn't
// blank.
std::string describe(const std::vector<XObserver::Rect>& rects) {
  std::string out;
  for (const auto& r : rects) {
    out += "[" + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height) + "]";
  }
  return out.empty() ? "none" : out;
}

}  // namespace brindlet::testing
