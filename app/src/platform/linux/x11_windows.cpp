// The window system on X11: the window manager's list, the foreground, the
// window at a point, the cover of the game's client area and the wait for
// the desktop's news.
#include "platform/linux/x11_error_trap.h"
#include "platform/linux/x11_state.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <type_traits>

namespace brindlet {

std::vector<TopWindow> X11Platform::top_level_windows() {
  State& s = *state_;
  LockGuard guard(s.lock);
  Display* d = s.display;
  s.absorb();
  if (s.watch.windows) return *s.watch.windows;
  std::vector<unsigned long> clients;
  bool stacking = false;
  if (auto p = get_window_property(d, s.root, s.net_client_list_stacking, XA_WINDOW)) {
    clients = longs_of(*p);
    stacking = true;
  }
  if (clients.empty()) {
    stacking = false;
    if (auto p = get_window_property(d, s.root, s.net_client_list, XA_WINDOW)) clients = longs_of(*p);
  }
  // Stacking order is bottom to top; callers want the topmost first.
  if (stacking) std::reverse(clients.begin(), clients.end());

  std::vector<TopWindow> windows;
  ErrorTrap trap(d);
  // Subscribed before reading, so that a change after the reading comes as
  // a notice that drops the kept list.
  s.watch.follow_listed(d, clients);
  for (unsigned long id : clients) {
    Window w = id;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d, w, &attributes)) continue;
    TopWindow top;
    top.window = w;
    if (auto p = get_window_property(d, w, s.net_wm_pid, XA_CARDINAL)) {
      auto v = longs_of(*p);
      if (!v.empty()) top.pid = static_cast<std::uint32_t>(v[0]);
    }
    if (auto p = get_window_property(d, w, s.net_wm_name, s.utf8_string); p && p->format == 8) {
      top.title = p->bytes;
    } else if (auto q = get_window_property(d, w, XA_WM_NAME); q && q->format == 8) {
      top.title = q->type == XA_STRING ? latin1_to_utf8(q->bytes) : q->bytes;
    }
    long state = -1;
    if (auto p = get_window_property(d, w, s.wm_state, s.wm_state)) {
      auto v = longs_of(*p);
      if (!v.empty()) state = static_cast<long>(v[0]);
    }
    top.visible = state == -1 ? attributes.map_state == IsViewable : state != WithdrawnState;
    Window owner = 0;
    top.owned = XGetTransientForHint(d, w, &owner) && owner != 0;
    top.area = static_cast<std::int64_t>(attributes.width) * attributes.height;
    windows.push_back(std::move(top));
  }
  // A window that went away in between makes the list worth reading again.
  if (!trap.failed()) s.watch.windows = windows;
  return windows;
}

// Each answer below is kept by the watch once read, until a notice drops it.

bool X11Platform::window_exists(WindowHandle window) {
  State& s = *state_;
  if (window == 0) return false;
  LockGuard guard(s.lock);
  s.absorb();
  return s.watch.follow(s.display, window) != nullptr;
}

bool X11Platform::window_minimised(WindowHandle window) {
  State& s = *state_;
  if (window == 0) return false;
  LockGuard guard(s.lock);
  s.absorb();
  WindowWatch::Kept* kept = s.watch.follow(s.display, window);
  if (!kept) return false;
  if (kept->minimised) return *kept->minimised;
  ErrorTrap trap(s.display);
  bool minimised = false;
  if (auto p = get_window_property(s.display, window, s.wm_state, s.wm_state)) {
    auto v = longs_of(*p);
    if (!v.empty() && v[0] == IconicState) minimised = true;
  }
  if (auto p = get_window_property(s.display, window, s.net_wm_state, XA_ATOM); p && !minimised) {
    for (unsigned long atom : longs_of(*p)) {
      if (atom == s.net_wm_state_hidden) minimised = true;
    }
  }
  if (!trap.failed_with_reply()) kept->minimised = minimised;
  return minimised;
}

std::optional<std::pair<std::int32_t, std::int32_t>> X11Platform::client_size(WindowHandle window) {
  State& s = *state_;
  if (window == 0) return std::nullopt;
  LockGuard guard(s.lock);
  s.absorb();
  WindowWatch::Kept* kept = s.watch.follow(s.display, window);
  if (!kept) return std::nullopt;
  if (kept->size && kept->size_at == s.watch.moves()) return kept->size;
  ErrorTrap trap(s.display);
  Window root;
  int x, y;
  unsigned width, height, border, depth;
  if (!XGetGeometry(s.display, window, &root, &x, &y, &width, &height, &border, &depth) || trap.failed_with_reply()) {
    return std::nullopt;
  }
  kept->size = std::make_pair(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
  kept->size_at = s.watch.moves();
  return kept->size;
}

std::optional<ScreenPoint> X11Platform::client_origin(WindowHandle window) {
  State& s = *state_;
  if (window == 0) return std::nullopt;
  LockGuard guard(s.lock);
  return s.origin_of(window);
}

std::optional<ScreenPoint> X11Platform::State::origin_of(Window window) {
  absorb();
  WindowWatch::Kept* kept = watch.follow(display, window);
  if (!kept) return std::nullopt;
  if (kept->origin && kept->origin_at == watch.moves()) return kept->origin;
  ErrorTrap trap(display);
  int x = 0, y = 0;
  Window child;
  if (!XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child) || trap.failed_with_reply()) {
    return std::nullopt;
  }
  kept->origin = ScreenPoint{x, y};
  kept->origin_at = watch.moves();
  return kept->origin;
}

bool X11Platform::wait_for_window_news(std::optional<std::chrono::steady_clock::time_point> deadline) {
  State& s = *state_;
  while (true) {
    int connection = -1;
    {
      LockGuard guard(s.lock);
      s.absorb();
      if (s.watch.news() != s.news_taken) {
        s.news_taken = s.watch.news();
        return true;
      }
      // What this thread asked for goes out before it sleeps; what other
      // threads read from here on wakes it through the counter.
      XFlush(s.display);
      s.news_waiter = true;
      connection = ConnectionNumber(s.display);
    }
    int timeout = -1;
    if (deadline) {
      const auto left = *deadline - std::chrono::steady_clock::now();
      if (left <= std::chrono::steady_clock::duration::zero())
        timeout = 0;
      else
        timeout = static_cast<int>(std::min<std::int64_t>(std::chrono::ceil<std::chrono::milliseconds>(left).count(),
                                                          std::numeric_limits<int>::max()));
    }
    pollfd fds[2] = {{connection, POLLIN, 0}, {s.news_wake, POLLIN, 0}};
    const int ready = timeout == 0 ? 0 : ::poll(fds, 2, timeout);
    bool woken = false;
    if (fds[1].revents & POLLIN) {
      std::uint64_t count = 0;
      woken = ::read(s.news_wake, &count, sizeof count) == sizeof count;
    }
    {
      LockGuard guard(s.lock);
      s.news_waiter = false;
      s.absorb();
      if (s.watch.news() != s.news_taken) {
        s.news_taken = s.watch.news();
        return true;
      }
    }
    if (woken || ready == 0 || (deadline && std::chrono::steady_clock::now() >= *deadline)) return false;
    if (fds[0].revents & (POLLHUP | POLLERR)) {
      // The server went away: the connection stays readable and brings no
      // news again, so only a wake or the deadline ends this wait.
      pollfd wake{s.news_wake, POLLIN, 0};
      if (::poll(&wake, 1, timeout) > 0) {
        std::uint64_t count = 0;
        (void)!::read(s.news_wake, &count, sizeof count);
      }
      return false;
    }
  }
}

void X11Platform::wake_window_wait() { state_->ring_news(); }

WindowHandle X11Platform::foreground_window() {
  State& s = *state_;
  LockGuard guard(s.lock);
  s.absorb();
  if (s.watch.active) return *s.watch.active;
  ErrorTrap trap(s.display);
  WindowHandle active = 0;
  if (auto p = get_window_property(s.display, s.root, s.net_active_window, XA_WINDOW)) {
    auto v = longs_of(*p);
    if (!v.empty()) active = v[0];
  }
  if (!trap.failed_with_reply()) s.watch.active = active;
  return active;
}

void X11Platform::bring_to_front(WindowHandle window) {
  State& s = *state_;
  if (window == 0) return;
  LockGuard guard(s.lock);
  ErrorTrap trap(s.display);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = s.net_active_window;
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // from a pager-like tool: window managers obey it
  event.xclient.data.l[1] = CurrentTime;
  event.xclient.data.l[2] = 0;
  XSendEvent(s.display, s.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(s.display);
}

bool X11Platform::wait_for_foreground(WindowHandle window, std::chrono::steady_clock::time_point deadline) {
  State& s = *state_;
  if (window == 0) return false;
  UniqueLock guard(s.clip_lock);
  while (true) {
    // Counted before the property is read: a change after the reading comes
    // as a notice, which the clipboard's thread counts while this one waits.
    const std::uint64_t seen = s.active_changes;
    WindowHandle active = 0;
    {
      State::PumpAtEnd pumped{s};
      ErrorTrap trap(s.clip);
      if (auto p = get_window_property(s.clip, s.root, s.net_active_window, XA_WINDOW)) {
        auto v = longs_of(*p);
        if (!v.empty()) active = v[0];
      }
    }
    if (active == window) return true;
    while (s.active_changes == seen) {
      if (guard.wait_until(s.clip_news, deadline) == std::cv_status::timeout) break;
    }
    if (s.active_changes == seen) return false;
  }
}

namespace {

bool input_shape_contains(Display* d, bool has_shape, Window w, int x, int y) {
  if (!has_shape) return true;
  int count = 0, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(d, w, ShapeInput, &count, &ordering);
  bool inside = false;
  for (int i = 0; i < count; ++i) {
    const XRectangle& r = rects[i];
    if (x >= r.x && y >= r.y && x < r.x + static_cast<int>(r.width) && y < r.y + static_cast<int>(r.height)) {
      inside = true;
      break;
    }
  }
  if (rects) XFree(rects);
  return inside;
}

// Whether the window's input shape is its whole area: one rectangle from its
// corner, of its size.
bool input_shape_whole(Display* d, Window w) {
  Window root;
  int x, y;
  unsigned width, height, border, depth;
  if (!XGetGeometry(d, w, &root, &x, &y, &width, &height, &border, &depth)) return false;
  int count = 0, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(d, w, ShapeInput, &count, &ordering);
  const bool whole = count == 1 && rects[0].x <= 0 && rects[0].y <= 0 &&
                     rects[0].x + static_cast<int>(rects[0].width) >= static_cast<int>(width) &&
                     rects[0].y + static_cast<int>(rects[0].height) >= static_cast<int>(height);
  if (rects) XFree(rects);
  return whole;
}

// The client window at or under `frame` (the window that carries WM_STATE).
Window find_client(Display* d, Window frame, Atom wm_state, int depth = 0) {
  if (auto p = get_window_property(d, frame, wm_state, wm_state)) return frame;
  if (depth > 3) return 0;
  Window root, parent;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, frame, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = count; i-- > 0 && found == 0;) found = find_client(d, children[i], wm_state, depth + 1);
  if (children) XFree(children);
  return found;
}

}  // namespace

WindowHandle X11Platform::window_at(ScreenPoint point) {
  State& s = *state_;
  LockGuard guard(s.lock);
  Display* d = s.display;
  ErrorTrap trap(d);
  Window root, parent;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, s.root, &root, &parent, &children, &count)) return 0;
  WindowHandle found = 0;
  // Children come bottom to top.
  for (unsigned i = count; i-- > 0;) {
    Window w = children[i];
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || a.c_class == InputOnly) continue;
    int lx = point.x - a.x - a.border_width;
    int ly = point.y - a.y - a.border_width;
    if (lx < 0 || ly < 0 || lx >= a.width || ly >= a.height) continue;
    if (!input_shape_contains(d, s.has_shape, w, lx, ly)) continue;
    Window client = find_client(d, w, s.wm_state);
    if (client == 0) client = w;
    if (client != w) {
      int cx = 0, cy = 0;
      Window child;
      XWindowAttributes ca;
      if (XTranslateCoordinates(d, s.root, client, point.x, point.y, &cx, &cy, &child) &&
          XGetWindowAttributes(d, client, &ca) && cx >= 0 && cy >= 0 && cx < ca.width && cy < ca.height &&
          !input_shape_contains(d, s.has_shape, client, cx, cy)) {
        continue;  // the client lets input through here
      }
    }
    found = client;
    break;
  }
  if (children) XFree(children);
  return found;
}

std::optional<ClientCover> X11Platform::client_cover(WindowHandle window, WindowHandle allowed) {
  State& s = *state_;
  if (window == 0) return std::nullopt;
  LockGuard guard(s.lock);
  s.absorb();
  if (const auto& kept = s.watch.cover;
      kept && kept->window == window && kept->allowed == allowed && kept->at == s.watch.moves()) {
    return kept->cover;
  }
  // Only what is read once the window is followed is kept: its own changes
  // then come as notices too.
  const bool followed = s.watch.follow(s.display, window) != nullptr;
  const std::uint64_t at = s.watch.moves();
  std::optional<ClientCover> cover = s.cover_of(window, allowed);
  s.absorb();
  if (cover && followed && s.watch.moves() == at) {
    s.watch.cover = WindowWatch::KeptCover{window, allowed, at, *cover};
  }
  return cover;
}

std::optional<ClientCover> X11Platform::State::cover_of(Window window, Window allowed) {
  if (!xcb_tried) {
    xcb_tried = true;
    xcb = xcb_connect(display_name.c_str(), nullptr);
    if (xcb_connection_has_error(xcb)) {
      xcb_disconnect(xcb);
      xcb = nullptr;
    }
  }
  xcb_connection_t* c = xcb;
  if (!c) return std::nullopt;
  // Errors come with their replies and are dropped there, never queued.
  // The error is taken by address: it is set by the reply call, which may be
  // evaluated after the other argument.
  auto reply = [](auto* got, xcb_generic_error_t** error) {
    std::free(*error);
    *error = nullptr;
    return std::unique_ptr<std::remove_pointer_t<decltype(got)>, decltype(&std::free)>(got, &std::free);
  };

  // The game's position and size, and its top-level window (its own, or the
  // window manager's frame): the chain of parents up to the root.
  auto where = xcb_translate_coordinates(c, window, root, 0, 0);
  auto size = xcb_get_geometry(c, window);
  auto root_tree = xcb_query_tree(c, root);
  xcb_generic_error_t* error = nullptr;
  auto origin = reply(xcb_translate_coordinates_reply(c, where, &error), &error);
  auto geometry = reply(xcb_get_geometry_reply(c, size, &error), &error);
  auto tree = reply(xcb_query_tree_reply(c, root_tree, &error), &error);
  if (!origin || !geometry || !tree) return std::nullopt;
  ClientCover cover;
  cover.client = ScreenRect{origin->dst_x, origin->dst_y, geometry->width, geometry->height};
  cover.screen = ScreenRect{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
  const long left = origin->dst_x, top = origin->dst_y;
  const long right = left + geometry->width, bottom = top + geometry->height;
  xcb_window_t frame = window;
  for (int depth = 0; depth < 8; ++depth) {
    auto up = reply(xcb_query_tree_reply(c, xcb_query_tree(c, frame), &error), &error);
    if (!up) return std::nullopt;
    if (up->parent == root || up->parent == XCB_NONE) break;
    frame = up->parent;
  }

  // Children come bottom to top: only those above the game can cover it.
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());
  int at = -1;
  for (int i = 0; i < count; ++i) {
    if (children[i] == frame) at = i;
  }
  if (at < 0) return std::nullopt;
  std::vector<xcb_get_window_attributes_cookie_t> asked_attributes;
  std::vector<xcb_get_geometry_cookie_t> asked_geometry;
  for (int i = at + 1; i < count; ++i) {
    asked_attributes.push_back(xcb_get_window_attributes(c, children[i]));
    asked_geometry.push_back(xcb_get_geometry(c, children[i]));
  }
  std::vector<std::pair<Window, ScreenRect>> over;
  for (std::size_t k = 0; k < asked_attributes.size(); ++k) {
    auto a = reply(xcb_get_window_attributes_reply(c, asked_attributes[k], &error), &error);
    auto g = reply(xcb_get_geometry_reply(c, asked_geometry[k], &error), &error);
    if (!a || !g || a->map_state != XCB_MAP_STATE_VIEWABLE || a->_class == XCB_WINDOW_CLASS_INPUT_ONLY) continue;
    const long wl = g->x, wt = g->y, ww = g->width + 2L * g->border_width, wh = g->height + 2L * g->border_width;
    if (wl + ww <= left || wt + wh <= top || wl >= right || wt >= bottom) continue;
    over.emplace_back(children[at + 1 + static_cast<int>(k)],
                      ScreenRect{g->x, g->y, static_cast<std::int32_t>(ww), static_cast<std::int32_t>(wh)});
  }
  if (over.empty()) return cover;
  // The allowed window does not count as covering. A window whose input
  // shape (or its client's) leaves holes lets input through them: a point
  // under it is for the window system to tell. A change of a shape comes
  // as a notice that drops the cover.
  Display* d = display;
  ErrorTrap trap(d);
  for (const auto& [w, rect] : over) {
    const Window client = find_client(d, w, wm_state);
    if (allowed != 0 && (w == allowed || client == allowed)) {
      cover.allowed.push_back(rect);
      continue;
    }
    cover.above.push_back(rect);
    if (!has_shape) {
      cover.solid.push_back(rect);
      continue;
    }
    bool solid = true;
    for (Window part : {w, client != w ? client : Window{0}}) {
      if (part == 0) continue;
      XShapeSelectInput(d, part, ShapeNotifyMask);
      solid = solid && input_shape_whole(d, part);
    }
    if (solid) cover.solid.push_back(rect);
  }
  if (trap.failed_with_reply()) return std::nullopt;
  return cover;
}

std::optional<ScreenPoint> X11Platform::cursor_position() {
  State& s = *state_;
  LockGuard guard(s.lock);
  Window root, child;
  int rx, ry, wx, wy;
  unsigned mask;
  if (!XQueryPointer(s.display, s.root, &root, &child, &rx, &ry, &wx, &wy, &mask)) return std::nullopt;
  return ScreenPoint{rx, ry};
}

}  // namespace brindlet
