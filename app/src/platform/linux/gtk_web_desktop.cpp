#include "platform/linux/gtk_web_desktop.h"

#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <libayatana-appindicator/app-indicator.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "platform/linux/web_views.h"
#include "platform/linux/x11_keys.h"
#include "platform/processes.h"
#include "platform/window_stack.h"

namespace brindlet {

namespace {

// X keeps a rectangle's corner in 16 bits and its sides in 16 bits without a
// sign: each edge is held within that range, so that a rectangle reaching
// past it is cut there instead of wrapping round onto the window. One
// without area (a right edge not past its left, as from a width that is no
// number) gives nothing.
std::optional<XRectangle> x_rectangle(const PixelEdges& edges) {
  auto held = [](std::int32_t v) {
    return std::clamp<std::int32_t>(v, std::numeric_limits<std::int16_t>::min(),
                                    std::numeric_limits<std::int16_t>::max());
  };
  std::int32_t left = held(edges.left), top = held(edges.top);
  std::int32_t right = held(edges.right), bottom = held(edges.bottom);
  if (right <= left || bottom <= top) return std::nullopt;
  return XRectangle{static_cast<short>(left), static_cast<short>(top), static_cast<unsigned short>(right - left),
                    static_cast<unsigned short>(bottom - top)};
}

// The logo at `size` x `size` pixels, or nothing when the system cannot read
// SVG. The caller owns the reference.
GdkPixbuf* draw_pixbuf(std::string_view svg, int size) {
  if (svg.empty()) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_mime_type("image/svg+xml", nullptr);
  if (!loader) return nullptr;
  gdk_pixbuf_loader_set_size(loader, size, size);
  GdkPixbuf* icon = nullptr;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(svg.data()), svg.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    icon = gdk_pixbuf_loader_get_pixbuf(loader);
    if (icon) g_object_ref(icon);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return icon;
}

// A server time for a focus request, so that the window manager does not
// take it for an old one.
guint32 server_time(GtkWidget* widget) {
  GdkWindow* native = gtk_widget_get_window(widget);
  return native && GDK_IS_X11_WINDOW(native) ? gdk_x11_get_server_time(native) : GDK_CURRENT_TIME;
}

// What a view's signals need to tell the shell which window they are about.
struct ViewTag {
  GtkWebDesktop* desktop;
  const WindowNews* news;
  std::string label;
};

// Work for the loop, let go when the desktop is gone by then.
struct LoopJob {
  std::weak_ptr<GtkWebDesktop*> desktop;
  std::function<void()> work;
};

gboolean run_job(gpointer data) {
  auto* job = static_cast<LoopJob*>(data);
  if (job->desktop.lock()) job->work();
  return G_SOURCE_REMOVE;
}

void delete_job(gpointer data) { delete static_cast<LoopJob*>(data); }

}  // namespace

GtkWebDesktop::GtkWebDesktop() : alive_(std::make_shared<GtkWebDesktop*>(this)) {}

GtkWebDesktop::~GtkWebDesktop() {
  close();
  alive_.reset();
}

bool GtkWebDesktop::display_available() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return false;
  // Asked once at start: a name that no server answers to is no display.
  Display* display = XOpenDisplay(name);
  if (!display) return false;
  XCloseDisplay(display);
  return true;
}

std::string GtkWebDesktop::no_display_text() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* x11 = std::getenv("DISPLAY");
  if (x11 && *x11) {
    return std::string("The X display ") + x11 + " doesn't answer, so Brindlet runs without windows.";
  }
  if (wayland && *wayland) {
    return "Brindlet needs XWayland on a Wayland desktop, and none is running, so it runs without windows.";
  }
  return {};
}

bool GtkWebDesktop::start(std::string_view program_name) {
  // The game runs under Wine or Proton, an X11 client: on a Wayland desktop
  // it is an XWayland window. Our windows must be X11 windows on that same
  // server, or they could neither be placed over the game nor found by the
  // window code, which speaks X11 only. GDK would pick Wayland by itself,
  // and so would the web views' processes, which take it from the
  // environment; the player's own programs that we open keep theirs.
  // Once a process: GDK keeps a copy of the list for good.
  static std::once_flag x11_only;
  std::call_once(x11_only, [] {
    const char* players_backend = std::getenv("GDK_BACKEND");
    keep_from_launched_programs("GDK_BACKEND",
                                players_backend ? std::optional<std::string>(players_backend) : std::nullopt);
    setenv("GDK_BACKEND", "x11", 1);
    gdk_set_allowed_backends("x11");
    // Overlay scrollbars show when a scroll area appears or moves and then
    // fade out: WebKit paints the whole view again for each step of the
    // fade, which costs a third of a core for three seconds each time the
    // Market or Tools tab shows or a list scrolls. Classic scrollbars are
    // painted once. The web processes read it from the environment too.
    const char* players_scrolling = std::getenv("GTK_OVERLAY_SCROLLING");
    keep_from_launched_programs("GTK_OVERLAY_SCROLLING",
                                players_scrolling ? std::optional<std::string>(players_scrolling) : std::nullopt);
    setenv("GTK_OVERLAY_SCROLLING", "0", 1);
    // The pages of the see-through windows (the overlay and the price check
    // under a compositor) are composited (web_views.cpp). Their layers are
    // painted on the processor, as every other page is: painted on the GPU
    // they take the GPU from the game, and painted in a software GL (no GPU)
    // they took twice the processor time and 50 MB more.
    const char* players_rendering = std::getenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING");
    keep_from_launched_programs("WEBKIT_SKIA_ENABLE_CPU_RENDERING",
                                players_rendering ? std::optional<std::string>(players_rendering) : std::nullopt);
    setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", 1);
  });
  // GLib would name the windows after the start's argv[0] (a link, a
  // renamed copy), which would part them from the menu entry in the dock.
  // GDK makes the class from the name with its first letter capitalised.
  g_set_prgname(std::string(program_name).c_str());
  if (!gtk_init_check(nullptr, nullptr)) return false;
  loop_thread_ = std::this_thread::get_id();

  GdkDisplay* display = gdk_display_get_default();
  if (GDK_IS_X11_DISPLAY(display)) keys_ = X11Keys::open(gdk_display_get_name(display));
  if (keys_) {
    watch(keys_->connection_fd(), [this] { keys_->dispatch_pending(); });
  }
  return true;
}

void GtkWebDesktop::open_pages(const PageSite* site, WindowNews news) {
  site_ = site;
  news_ = std::move(news);
  if (!context_) context_ = new_page_context(site_);
}

void GtkWebDesktop::close() {
  for (guint source : sources_) g_source_remove(source);
  sources_.clear();
  watched_.clear();
  // The key connection stays until the desktop goes: worker threads may
  // still release keys until the application has joined them.
  if (indicator_) {
    g_object_unref(indicator_);
    indicator_ = nullptr;
  }
  if (tray_menu_) {
    gtk_widget_destroy(tray_menu_);
    tray_menu_ = nullptr;
  }
  tray_items_.clear();
  for (auto& [label, window] : windows_) gtk_widget_destroy(window.window);
  windows_.clear();
  if (context_) {
    g_object_unref(context_);
    context_ = nullptr;
  }
}

void GtkWebDesktop::run() { gtk_main(); }

void GtkWebDesktop::quit() {
  if (gtk_main_level() > 0) gtk_main_quit();
}

bool GtkWebDesktop::on_loop_thread() const {
  return loop_thread_ == std::thread::id() || std::this_thread::get_id() == loop_thread_;
}

void GtkWebDesktop::invoke(std::function<void()> task) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_job, new LoopJob{alive_, std::move(task)}, delete_job);
}

void GtkWebDesktop::post(std::function<void()> task) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_job, new LoopJob{alive_, std::move(task)}, delete_job);
}

void GtkWebDesktop::when_idle(std::function<void()> task) {
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, run_job, new LoopJob{alive_, std::move(task)}, delete_job);
}

void GtkWebDesktop::watch(std::intptr_t handle, std::function<void()> on_ready) {
  if (handle < 0) return;
  auto& held = watched_.emplace_back(std::make_unique<std::function<void()>>(std::move(on_ready)));
  sources_.push_back(g_unix_fd_add(
      static_cast<int>(handle), G_IO_IN,
      [](gint, GIOCondition, gpointer work) -> gboolean {
        (*static_cast<std::function<void()>*>(work))();
        return G_SOURCE_CONTINUE;
      },
      held.get()));
}

void GtkWebDesktop::on_stop_request(std::function<void()> on_stop) {
  auto& held = watched_.emplace_back(std::make_unique<std::function<void()>>(std::move(on_stop)));
  for (int signal : {SIGINT, SIGTERM}) {
    sources_.push_back(g_unix_signal_add(
        signal,
        [](gpointer work) -> gboolean {
          (*static_cast<std::function<void()>*>(work))();
          return G_SOURCE_CONTINUE;
        },
        held.get()));
  }
}

Result<void> GtkWebDesktop::grab_key(const Shortcut& key, std::function<void()> on_press) {
  if (!keys_) return fail("no global keys on this desktop");
  auto grabbed = keys_->grab(key, std::move(on_press));
  dispatch_keys_soon();
  return grabbed;
}

void GtkWebDesktop::release_key(const Shortcut& key) {
  if (keys_) keys_->release(key);
  dispatch_keys_soon();
}

// Key events that the connection read while it waited for a reply are
// already queued and would not wake the loop; this picks them up.
void GtkWebDesktop::dispatch_keys_soon() {
  invoke([this] {
    if (keys_) keys_->dispatch_pending();
  });
}

GtkWebDesktop::Window* GtkWebDesktop::find(std::string_view label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : &it->second;
}

void GtkWebDesktop::make_window(const WebWindowSpec& spec) {
  Window& made = windows_[spec.label];
  made.spec = spec;
  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  made.window = widget;
  GtkWindow* window = GTK_WINDOW(widget);
  gtk_window_set_title(window, spec.title.c_str());
  gtk_window_set_default_size(window, spec.width, spec.height);
  if (spec.min_width && spec.min_height) {
    GdkGeometry hints{};
    hints.min_width = *spec.min_width;
    hints.min_height = *spec.min_height;
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  if (spec.centered) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  // Positions are those of the client area, whatever frame the window manager adds.
  if (spec.places_client_area) gtk_window_set_gravity(window, GDK_GRAVITY_STATIC);
  gtk_window_set_decorated(window, spec.decorated);
  gtk_window_set_keep_above(window, spec.keep_above);
  gtk_window_set_skip_taskbar_hint(window, spec.skip_taskbar);
  gtk_window_set_skip_pager_hint(window, spec.skip_taskbar);
  gtk_window_set_accept_focus(window, spec.focusable);
  gtk_window_set_focus_on_map(window, spec.focusable);
  gtk_window_set_resizable(window, spec.resizable);
  if (spec.dark) {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
  }
  if (GdkPixbuf* icon = draw_pixbuf(spec.icon_svg, 128)) {
    gtk_window_set_icon(window, icon);
    g_object_unref(icon);
  }

  if (spec.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(widget);
    GdkVisual* rgba = gdk_screen_get_rgba_visual(screen);
    if (rgba && gdk_screen_is_composited(screen)) {
      gtk_widget_set_visual(widget, rgba);
      gtk_widget_set_app_paintable(widget, TRUE);
    }
  }
  add_view(made);

  // Closing only hides; the windows live as long as the program.
  g_signal_connect(widget, "delete-event", G_CALLBACK(+[](GtkWidget* w, GdkEvent*, gpointer) -> gboolean {
                     gtk_widget_hide(w);
                     return TRUE;
                   }),
                   nullptr);
  if (spec.reports_moves) {
    auto* tag = new ViewTag{this, &news_, spec.label};
    g_object_set_data_full(G_OBJECT(widget), "brindlet-window", tag,
                           [](gpointer data) { delete static_cast<ViewTag*>(data); });
    g_signal_connect(widget, "configure-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                       auto* tag = static_cast<ViewTag*>(data);
                       if (tag->news->moved) tag->news->moved(tag->label);
                       return FALSE;
                     }),
                     tag);
    g_signal_connect(widget, "window-state-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer data) -> gboolean {
                       auto* tag = static_cast<ViewTag*>(data);
                       Window* window = tag->desktop->find(tag->label);
                       bool maximised = event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
                       if (window && maximised != window->maximised) {
                         window->maximised = maximised;
                         if (tag->news->maximised) tag->news->maximised(tag->label, maximised);
                       }
                       return FALSE;
                     }),
                     tag);
  }
  gtk_widget_realize(widget);
}

void GtkWebDesktop::add_view(Window& made) {
  const WebWindowSpec& spec = made.spec;
  // A view beside another runs in that view's web process.
  WebKitWebView* beside = spec.beside.empty() ? nullptr : view(spec.beside);
  // Only a window with an alpha channel can be seen through. Without one (no
  // compositor when it was made) a clear background paints nothing, and each
  // frame would be drawn over what the last one left: a black backdrop makes
  // every frame replace the one before.
  GtkWidget* window = GTK_WIDGET(made.window);
  const bool alpha =
      spec.transparent && gtk_widget_get_visual(window) == gdk_screen_get_rgba_visual(gtk_widget_get_screen(window));
  const ViewDrawing drawing = alpha ? ViewDrawing::see_through : ViewDrawing::plain;
  made.view = beside ? new_bridged_view(beside, spec.label, site_, drawing)
                     : new_bridged_view(context_, spec.label, site_, drawing);
  guard_navigation(made.view, site_);
  if (!spec.resizable) gtk_widget_set_size_request(GTK_WIDGET(made.view), spec.width, spec.height);
  if (spec.transparent) {
    GdkRGBA backdrop{0, 0, 0, alpha ? 0.0 : 1.0};
    webkit_web_view_set_background_color(made.view, &backdrop);
  } else if (spec.background) {
    GdkRGBA background{spec.background->red / 255.0, spec.background->green / 255.0, spec.background->blue / 255.0,
                       spec.background->alpha / 255.0};
    webkit_web_view_set_background_color(made.view, &background);
  }
  gtk_container_add(GTK_CONTAINER(made.window), GTK_WIDGET(made.view));
  auto* tag = new ViewTag{this, &news_, spec.label};
  g_object_set_data_full(G_OBJECT(made.view), "brindlet-view", tag,
                         [](gpointer data) { delete static_cast<ViewTag*>(data); });
  g_signal_connect(made.view, "map", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* tag = static_cast<ViewTag*>(data);
                     if (tag->news->view_mapped) tag->news->view_mapped(tag->label);
                   }),
                   tag);
  g_signal_connect(made.view, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
                     auto* tag = static_cast<ViewTag*>(data);
                     if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API && tag->news->view_ended) {
                       tag->news->view_ended(tag->label);
                     }
                   }),
                   tag);
  webkit_web_view_load_uri(made.view, spec.page_uri.c_str());
}

void GtkWebDesktop::reload_page(std::string_view label) {
  Window* window = find(label);
  if (!window) return;
  // A view of a process of its own reloads in a new one; a view beside
  // another is made anew beside it, since a view that reloads would not
  // share that one's process.
  if (window->spec.beside.empty()) {
    webkit_web_view_load_uri(window->view, window->spec.page_uri.c_str());
    return;
  }
  WebKitWebView* old = window->view;
  int width = -1, height = -1;
  gtk_widget_get_size_request(GTK_WIDGET(old), &width, &height);
  const double zoom = webkit_web_view_get_zoom_level(old);
  const bool shown = gtk_widget_get_visible(GTK_WIDGET(old));
  gtk_widget_destroy(GTK_WIDGET(old));
  add_view(*window);
  gtk_widget_set_size_request(GTK_WIDGET(window->view), width, height);
  webkit_web_view_set_zoom_level(window->view, zoom);
  if (shown) gtk_widget_show(GTK_WIDGET(window->view));
}

WindowHandle GtkWebDesktop::native_handle(std::string_view label) {
  Window* window = find(label);
  if (!window) return 0;
  GdkWindow* native = gtk_widget_get_window(window->window);
  return native && GDK_IS_X11_WINDOW(native) ? gdk_x11_window_get_xid(native) : 0;
}

void GtkWebDesktop::realize(std::string_view label) {
  if (Window* window = find(label)) gtk_widget_realize(window->window);
}

void GtkWebDesktop::show(std::string_view label) {
  if (Window* window = find(label)) gtk_widget_show_all(window->window);
}

void GtkWebDesktop::show_view(std::string_view label) {
  if (Window* window = find(label)) gtk_widget_show(GTK_WIDGET(window->view));
}

void GtkWebDesktop::hide(std::string_view label) {
  if (Window* window = find(label)) gtk_widget_hide(window->window);
}

void GtkWebDesktop::present(std::string_view label) {
  Window* window = find(label);
  if (!window) return;
  gtk_window_deiconify(GTK_WINDOW(window->window));
  gtk_window_present_with_time(GTK_WINDOW(window->window), server_time(window->window));
}

void GtkWebDesktop::maximise(std::string_view label) {
  if (Window* window = find(label)) gtk_window_maximize(GTK_WINDOW(window->window));
}

bool GtkWebDesktop::visible(std::string_view label) {
  Window* window = find(label);
  return window && gtk_widget_get_visible(window->window);
}

bool GtkWebDesktop::minimised(std::string_view label) {
  Window* window = find(label);
  if (!window) return false;
  GdkWindow* native = gtk_widget_get_window(window->window);
  return native && (gdk_window_get_state(native) & GDK_WINDOW_STATE_ICONIFIED);
}

std::optional<WindowArea> GtkWebDesktop::area(std::string_view label) {
  Window* window = find(label);
  if (!window) return std::nullopt;
  WindowArea out;
  gtk_window_get_position(GTK_WINDOW(window->window), &out.x, &out.y);
  gtk_window_get_size(GTK_WINDOW(window->window), &out.width, &out.height);
  return out;
}

void GtkWebDesktop::restore_area(std::string_view label, const WindowArea& area) {
  Window* window = find(label);
  if (!window) return;
  gtk_window_set_position(GTK_WINDOW(window->window), GTK_WIN_POS_NONE);
  gtk_window_move(GTK_WINDOW(window->window), area.x, area.y);
  gtk_window_resize(GTK_WINDOW(window->window), area.width, area.height);
}

void GtkWebDesktop::move(std::string_view label, int x, int y) {
  if (Window* window = find(label)) gtk_window_move(GTK_WINDOW(window->window), x, y);
}

void GtkWebDesktop::resize(std::string_view label, int width, int height, bool exact) {
  Window* made = find(label);
  if (!made) return;
  GtkWindow* window = GTK_WINDOW(made->window);
  if (exact) {
    // GTK gives a window that is not resizable the size its view would
    // like, the size of the page as laid out before, so it could never
    // shrink. Resizable for GTK instead, and held at the size asked for by
    // its hints, which keep the window manager and the player from resizing
    // it as well.
    gtk_window_set_resizable(window, TRUE);
    GdkGeometry hints{};
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    gtk_window_set_geometry_hints(window, nullptr, &hints,
                                  static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  }
  // A window that is not resizable takes its size from the view's request.
  gtk_widget_set_size_request(GTK_WIDGET(made->view), width, height);
  gtk_window_resize(window, width, height);
}

void GtkWebDesktop::set_keep_above(std::string_view label, bool above) {
  if (Window* window = find(label)) gtk_window_set_keep_above(GTK_WINDOW(window->window), above);
}

void GtkWebDesktop::stack_above(std::string_view label, WindowHandle other) {
  if (WindowHandle handle = native_handle(label)) stack_just_above(handle, other);
}

void GtkWebDesktop::set_focusable(std::string_view label, bool focusable) {
  Window* made = find(label);
  if (!made) return;
  GtkWindow* window = GTK_WINDOW(made->window);
  // A showing never gives it the focus; only this does.
  gtk_window_set_accept_focus(window, focusable);
  if (!focusable || !gtk_widget_get_mapped(made->window)) return;
  // The window manager refuses the focus to a window whose hints say it
  // takes none, and a caller's request on another connection may reach it
  // before the new hints do: the request is made again here, after them.
  gtk_window_present_with_time(window, server_time(made->window));
}

void GtkWebDesktop::shape(std::string_view label, const std::vector<PixelEdges>& drawn,
                          const std::vector<PixelEdges>& clickable) {
  Window* window = find(label);
  if (!window) return;
  GtkWidget* widget = window->window;
  gtk_widget_realize(widget);
  GdkWindow* native = gtk_widget_get_window(widget);
  if (!native) return;
  // The display is always an X display (start() allows GDK no other
  // backend). The drawn shape is set with a compositor too: a window made
  // before the compositor started has no alpha, a page may paint a
  // background, and a compositor may stop at any time. Only the shape keeps
  // the game visible around the drawn parts in every case. Straight to the X
  // server: GDK keeps an earlier bounding shape when handed an empty one.
  auto rects_of = [](const std::vector<PixelEdges>& areas) {
    std::vector<XRectangle> out;
    for (const auto& a : areas) {
      if (auto rect = x_rectangle(a)) out.push_back(*rect);
    }
    return out;
  };
  Display* display = GDK_WINDOW_XDISPLAY(native);
  ::Window xid = gdk_x11_window_get_xid(native);
  auto input = rects_of(clickable);
  XShapeCombineRectangles(display, xid, ShapeInput, 0, 0, input.data(), static_cast<int>(input.size()), ShapeSet,
                          Unsorted);
  auto bounding = rects_of(drawn);
  XShapeCombineRectangles(display, xid, ShapeBounding, 0, 0, bounding.data(), static_cast<int>(bounding.size()),
                          ShapeSet, Unsorted);
  XFlush(display);
}

int GtkWebDesktop::window_scale(std::string_view label) {
  Window* window = find(label);
  return window ? std::max(1, gtk_widget_get_scale_factor(window->window)) : 1;
}

int GtkWebDesktop::monitor_scale_at(int x, int y) {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = display ? gdk_display_get_monitor_at_point(display, x, y) : nullptr;
  return monitor ? std::max(1, gdk_monitor_get_scale_factor(monitor)) : 1;
}

double GtkWebDesktop::zoom(std::string_view label) {
  Window* window = find(label);
  return window ? webkit_web_view_get_zoom_level(window->view) : 1.0;
}

void GtkWebDesktop::set_zoom(std::string_view label, double zoom) {
  if (Window* window = find(label)) webkit_web_view_set_zoom_level(window->view, zoom);
}

void GtkWebDesktop::run_script(std::string_view label, const std::string& script) {
  if (Window* window = find(label)) {
    webkit_web_view_evaluate_javascript(window->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  }
}

bool GtkWebDesktop::view_mapped(std::string_view label) {
  Window* window = find(label);
  return window && gtk_widget_get_mapped(GTK_WIDGET(window->view));
}

void GtkWebDesktop::make_tray(TraySpec spec) {
  tray_ = std::move(spec);
  tray_menu_ = gtk_menu_new();
  g_object_ref_sink(tray_menu_);
  for (const TrayEntry& item : tray_.items) {
    GtkWidget* entry = gtk_menu_item_new_with_label(item.text.c_str());
    g_object_set_data(G_OBJECT(entry), "brindlet-id", const_cast<char*>(item.id.c_str()));
    g_signal_connect(entry, "activate", G_CALLBACK(+[](GtkMenuItem* entry, gpointer self) {
                       auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(entry), "brindlet-id"));
                       auto* desktop = static_cast<GtkWebDesktop*>(self);
                       if (desktop->tray_.on_click) desktop->tray_.on_click(id);
                     }),
                     this);
    gtk_menu_shell_append(GTK_MENU_SHELL(tray_menu_), entry);
    tray_items_[item.id] = entry;
  }
  gtk_widget_show_all(tray_menu_);
  indicator_ = app_indicator_new("main", tray_.icon_name.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (!tray_.theme_folder.empty()) {
    // The indicator's stand-in icon, used while no tray host answers, looks
    // for the folder in the default theme's folder list and reads past the
    // list's end when it is not there. Put on the list first, it is found,
    // and the stand-in can find the icon too.
    gtk_icon_theme_append_search_path(gtk_icon_theme_get_default(), tray_.theme_folder.c_str());
    app_indicator_set_icon_theme_path(indicator_, tray_.theme_folder.c_str());
  }
  app_indicator_set_title(indicator_, tray_.title.c_str());
  app_indicator_set_menu(indicator_, GTK_MENU(tray_menu_));
  app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
}

void GtkWebDesktop::set_tray_text(std::string_view id, const std::string& text) {
  auto it = tray_items_.find(id);
  if (it != tray_items_.end()) gtk_menu_item_set_label(GTK_MENU_ITEM(it->second), text.c_str());
}

std::vector<std::string> GtkWebDesktop::tray_texts() {
  std::vector<std::string> out;
  for (const TrayEntry& item : tray_.items) {
    auto it = tray_items_.find(item.id);
    if (it != tray_items_.end()) out.emplace_back(gtk_menu_item_get_label(GTK_MENU_ITEM(it->second)));
  }
  return out;
}

std::optional<std::string> GtkWebDesktop::draw_icon(std::string_view svg, int size) {
  GdkPixbuf* icon = draw_pixbuf(svg, size);
  if (!icon) return std::nullopt;
  gchar* buffer = nullptr;
  gsize length = 0;
  bool saved = gdk_pixbuf_save_to_buffer(icon, &buffer, &length, "png", nullptr, nullptr);
  g_object_unref(icon);
  if (!saved) return std::nullopt;
  std::string bytes(buffer, length);
  g_free(buffer);
  return bytes;
}

GtkWindow* GtkWebDesktop::window(std::string_view label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : GTK_WINDOW(it->second.window);
}

WebKitWebView* GtkWebDesktop::view(std::string_view label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.view;
}

GtkMenuItem* GtkWebDesktop::tray_item(std::string_view id) const {
  auto it = tray_items_.find(id);
  return it == tray_items_.end() ? nullptr : GTK_MENU_ITEM(it->second);
}

GtkWebDesktop::TrayIcon GtkWebDesktop::tray_icon() const {
  if (!indicator_) return {};
  const char* name = app_indicator_get_icon(indicator_);
  const char* theme = app_indicator_get_icon_theme_path(indicator_);
  return TrayIcon{name ? name : "", theme ? theme : ""};
}

}  // namespace brindlet
