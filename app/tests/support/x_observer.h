// A second Xlib connection for desktop tests: reads what the window manager
// and other programs see of a window (active, mapped, place, size, state,
// stacking, shape, hints) and clicks with XTest.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <utility>
#include <vector>

namespace brindlet::testing {

class XObserver {
 public:
  XObserver();
  ~XObserver();
  XObserver(const XObserver&) = delete;
  XObserver& operator=(const XObserver&) = delete;

  Display* display() const { return display_; }

  // The values of a property of 32-bit items (Xlib hands them over in longs).
  std::vector<unsigned long> longs(Window w, const char* property, Atom type) const;
  // The names of the atoms in a property.
  std::vector<std::string> atoms(Window w, const char* property) const;

  // Whether _NET_WM_STATE holds _NET_WM_STATE_ABOVE.
  bool kept_above(Window w) const;
  // The managed windows, bottom first.
  std::vector<unsigned long> stacking() const;
  // Where the window stands in the stacking, 0 at the bottom; -1 when absent.
  long stack_place(Window w) const;

  // _NET_ACTIVE_WINDOW; 0 when none.
  Window active() const;
  bool viewable(Window w) const;
  std::pair<int, int> size(Window w) const;
  // The screen position of the window's top-left corner.
  std::pair<int, int> origin(Window w) const;
  // Whether the window's hints let it take the keyboard focus.
  bool takes_focus(Window w) const;
  // The window that holds `w`: the window manager's frame, or the root.
  Window parent(Window w) const;
  // Whether a press of the pointer at the screen point (x, y) would reach
  // `w` (or a window inside it): the server's own answer, past every mapped
  // window above and its input shape. A window manager takes a frame off the
  // screen in its own time after its client left, and a press in between
  // goes to the frame.
  bool pointer_reaches(int x, int y, Window w) const;

  // The first picture of the window's _NET_WM_ICON: width, height, then one
  // ARGB value per pixel; empty when the window has none.
  std::vector<unsigned long> icon(Window w) const;

  struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
  };
  // The window's shape of `kind` (ShapeInput, ShapeBounding).
  std::vector<Rect> shape(Window w, int kind) const;

  // Whether the screen shows, within `ms`, everything drawn on it before the
  // call: by this process's GTK windows (their requests are waited for
  // first) and by any other client, as a compositing manager puts the
  // screen together when one runs. A one-pixel window of the observer's own
  // in the top left corner, above the rest and letting every click through,
  // is drawn in a new colour; a compositing manager paints what was damaged
  // in the order the damage came, so once the screen shows that colour it
  // shows all that came before. Without one the server draws at once.
  bool screen_caught_up(int ms);

  // Moves the pointer there and presses and lets go of the left button.
  void click(int x, int y) const;
  void move_pointer(int x, int y) const;
  // Presses the keys in order and lets them go in reverse, as a player's
  // chord (XK_Control_L, XK_d).
  void press_chord(const std::vector<KeySym>& keys) const;
  // Whether another client holds a grab of the key with exactly these
  // modifiers, so that a grab of this connection is refused.
  bool key_grabbed(KeySym key, unsigned modifiers) const;

 private:
  Display* display_;
  Window probe_ = None;
  unsigned probe_draws_ = 0;
};

// A page rectangle at a window's scale, as the window system holds it: each
// edge rounded, halves away from zero.
XObserver::Rect at_scale(double x, double y, double width, double height, double scale);
// Whether two lists of rectangles cover the same pixels: the server hands a
// shape back in bands, split and joined its own way.
bool same_region(const std::vector<XObserver::Rect>& a, const std::vector<XObserver::Rect>& b);
// The rectangles as text, for the messages of failed checks.
std::string describe(const std::vector<XObserver::Rect>& rects);

}  // namespace brindlet::testing
