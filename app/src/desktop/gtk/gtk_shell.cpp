#include "desktop/gtk/gtk_shell.h"
// The program's headers before the X headers, whose macros (Status, None)
// would take names in them.
#include "helper/auto_status.h"

#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <libayatana-appindicator/app-indicator.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <future>
#include <limits>

#include "desktop/gtk/app_icon.h"
#include "platform/capture_exclusion.h"
#include "platform/processes.h"
#include "platform/single_instance.h"
#include "platform/window_stack.h"
#include "platform/linux/x11_keys.h"
#include "shell/quit_steps.h"
#include "shell/second_launch.h"
#include "shell/tray_menu.h"
#include "shell/version.h"
#include "game/shortcut.h"

namespace brindlet {

namespace {

// How long a call from another thread waits for the main loop.
constexpr auto kMainLoopWait = std::chrono::seconds(5);

// The pages come back after their web process ends, unless it ended again
// this soon after they last came back: a page that takes its process down
// as it loads would otherwise restart it without end. A crash at load comes
// within a few seconds; crashes further apart each get their reload.
constexpr auto kReloadGap = std::chrono::seconds(30);

// A pixel edge worked out in 64 bits, held within the 32 bits of PixelEdges.
std::int32_t held_edge(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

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

}  // namespace

// The single-instance guard while the loop runs.
struct GtkShell::Guard {
  SingleInstance instance;
};

GtkShell::GtkShell() : alive_(std::make_shared<GtkShell*>(this)) {}

GtkShell::~GtkShell() {
  cleanup();
  alive_.reset();
}

bool GtkShell::display_available() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return false;
  // Asked once at start: a name that no server answers to is no display.
  Display* display = XOpenDisplay(name);
  if (!display) return false;
  XCloseDisplay(display);
  return true;
}

std::string GtkShell::no_display_text() {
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

int GtkShell::run(const AppContext& context, AppAssembly& assembly) {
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
  });
  HandOver mine{current_folder(), assembly.args};
  if (auto socket = instance_socket_path(context.identifier)) {
    SingleInstance instance = SingleInstance::acquire(*socket, mine);
    if (instance.role() == SingleInstance::Role::handed_over) return kExitOk;
    if (instance.role() == SingleInstance::Role::refused) {
      std::fprintf(stderr, "error while running %s: %s\n", context.product.c_str(), instance.problem().c_str());
      return kExitFatal;
    }
    guard_ = std::make_unique<Guard>(Guard{std::move(instance)});
  }

  // GLib would name the windows after the start's argv[0] (a link, a
  // renamed copy), which would part them from the menu entry in the dock.
  // GDK makes the class from the name with its first letter capitalised:
  // "Brindlet", the product's name.
  g_set_prgname(std::string(kProgramName).c_str());
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "error while running %s: cannot open the display\n", context.product.c_str());
    return kExitFatal;
  }
  main_thread_ = std::this_thread::get_id();
  command_handler_ = assembly.command_handler;
  second_instance_ = assembly.on_second_instance;

  GdkDisplay* display = gdk_display_get_default();
  if (GDK_IS_X11_DISPLAY(display)) keys_ = X11Keys::open(gdk_display_get_name(display));
  if (keys_) {
    sources_.push_back(g_unix_fd_add(
        keys_->connection_fd(), G_IO_IN,
        [](gint, GIOCondition, gpointer self) -> gboolean {
          static_cast<GtkShell*>(self)->keys_->dispatch_pending();
          return G_SOURCE_CONTINUE;
        },
        this));
  }
  if (guard_ && guard_->instance.ready_handle() >= 0) {
    sources_.push_back(g_unix_fd_add(
        static_cast<int>(guard_->instance.ready_handle()), G_IO_IN,
        [](gint, GIOCondition, gpointer self) -> gboolean {
          static_cast<GtkShell*>(self)->accept_second_start();
          return G_SOURCE_CONTINUE;
        },
        this));
  }
  for (int signal : {SIGINT, SIGTERM}) {
    sources_.push_back(g_unix_signal_add(
        signal,
        [](gpointer self) -> gboolean {
          static_cast<GtkShell*>(self)->quit();
          return G_SOURCE_CONTINUE;
        },
        this));
  }

  auto ready = assembly.setup();
  if (!ready) {
    std::fprintf(stderr, "error while running %s: %s\n", context.product.c_str(), ready.error().c_str());
    cleanup();
    return kExitFatal;
  }
  shared_ = assembly.state ? assembly.state() : nullptr;
  if (!shared_) {
    std::fprintf(stderr, "error while running %s: setup built no state\n", context.product.c_str());
    cleanup();
    return kExitFatal;
  }

  context_ = new_page_context();
  for (const auto& record : kWindowRecords) create_window(record);

  bool with_game = shared_->settings.app_settings.copy().welcomed && is_fresh_game_launch(assembly.args);
  place_main_window();
  if (!with_game) show_main_window();

  // Window managers here keep windows on screen, so "off screen" cannot hide
  // them: the price window is made and loads its page but stays unmapped
  // until a price check places it, and the overlay stays unmapped until it
  // stands over the game with something to draw (sync_overlay_mapped).
  if (auto it = windows_.find(kPriceWindow); it != windows_.end()) gtk_widget_realize(it->second.window);
  if (auto it = windows_.find(kOverlayWindow); it != windows_.end()) {
    // Left out of captures; the point tests count it as part of the game.
    if (WindowHandle overlay = window_handle(kOverlayWindow); set_capture_excluded(overlay, true)) {
      shared_->overlay.overlay_window.store(overlay);
    }
    gtk_widget_show(GTK_WIDGET(it->second.view));
    shape_overlay();
  }
  build_tray();
  if (on_ready) {
    g_idle_add(
        [](gpointer self) -> gboolean {
          auto* shell = static_cast<GtkShell*>(self);
          if (shell->on_ready) shell->on_ready();
          return G_SOURCE_REMOVE;
        },
        this);
  }

  exit_code_ = kExitOk;
  gtk_main();
  cleanup();
  return exit_code_;
}

void GtkShell::cleanup() {
  for (guint source : sources_) g_source_remove(source);
  sources_.clear();
  // The key connection stays until the shell goes: worker threads may still
  // release keys until the application has joined them.
  {
    LockGuard guard(handles_lock_);
    handles_.clear();
  }
  if (indicator_) {
    g_object_unref(indicator_);
    indicator_ = nullptr;
  }
  if (tray_menu_) {
    gtk_widget_destroy(tray_menu_);
    tray_menu_ = nullptr;
  }
  tray_items_.clear();
  for (auto& [label, window] : windows_) {
    events_.attach(label, nullptr);
    gtk_widget_destroy(window.window);
  }
  windows_.clear();
  if (reload_source_) {
    g_source_remove(reload_source_);
    reload_source_ = 0;
  }
  if (context_) {
    g_object_unref(context_);
    context_ = nullptr;
  }
  guard_.reset();
}

void GtkShell::create_window(const WindowRecord& record) {
  Window& made = windows_[std::string(record.label)];
  made.record = &record;
  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  made.window = widget;
  GtkWindow* window = GTK_WINDOW(widget);
  std::string title(record.title);
  gtk_window_set_title(window, title.c_str());
  int width = static_cast<int>(record.width);
  int height = static_cast<int>(record.height);
  gtk_window_set_default_size(window, width, height);
  if (record.min_width && record.min_height) {
    GdkGeometry hints{};
    hints.min_width = static_cast<int>(*record.min_width);
    hints.min_height = static_cast<int>(*record.min_height);
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  if (record.centered) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  // Positions are those of the client area, whatever frame the window manager adds.
  if (record.label == kMainWindow) gtk_window_set_gravity(window, GDK_GRAVITY_STATIC);
  gtk_window_set_decorated(window, record.decorated);
  gtk_window_set_keep_above(window, record.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, record.skip_taskbar);
  gtk_window_set_skip_pager_hint(window, record.skip_taskbar);
  gtk_window_set_accept_focus(window, record.focusable);
  gtk_window_set_focus_on_map(window, record.focusable);
  gtk_window_set_resizable(window, record.resizable);
  if (record.dark) {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
  }
  if (GdkPixbuf* icon = load_icon(128)) {
    gtk_window_set_icon(window, icon);
    g_object_unref(icon);
  }

  if (record.transparent) {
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
  if (record.label == kMainWindow) {
    g_signal_connect(widget, "configure-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                       static_cast<GtkShell*>(self)->note_main_moved();
                       return FALSE;
                     }),
                     this);
    g_signal_connect(widget, "window-state-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer self) -> gboolean {
                       auto* shell = static_cast<GtkShell*>(self);
                       bool maximized = event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
                       if (maximized != shell->main_maximized_) {
                         shell->main_maximized_ = maximized;
                         shell->note_main_moved();
                       }
                       return FALSE;
                     }),
                     this);
  }
  gtk_widget_realize(widget);
  if (GdkWindow* native = gtk_widget_get_window(widget); native && GDK_IS_X11_WINDOW(native)) {
    LockGuard guard(handles_lock_);
    handles_[std::string(record.label)] = gdk_x11_window_get_xid(native);
  }
}

void GtkShell::add_view(Window& made) {
  const WindowRecord& record = *made.record;
  std::string label(record.label);
  // The other windows' pages run in the main page's web process: one
  // process instead of three, each page still with its own bridge.
  WebKitWebView* main_view = record.label == kMainWindow ? nullptr : view(kMainWindow);
  made.view = main_view ? new_bridged_view(main_view, label, &command_handler_)
                        : new_bridged_view(context_, label, &command_handler_);
  guard_navigation(made.view);
  if (!record.resizable) {
    gtk_widget_set_size_request(GTK_WIDGET(made.view), static_cast<int>(record.width),
                                static_cast<int>(record.height));
  }
  if (record.transparent) {
    // Only a window with an alpha channel can be seen through. Without one
    // (no compositor when it was made) a clear background paints nothing,
    // and each frame would be drawn over what the last one left: a black
    // backdrop makes every frame replace the one before.
    GtkWidget* window = GTK_WIDGET(made.window);
    const bool alpha = gtk_widget_get_visual(window) == gdk_screen_get_rgba_visual(gtk_widget_get_screen(window));
    GdkRGBA backdrop{0, 0, 0, alpha ? 0.0 : 1.0};
    webkit_web_view_set_background_color(made.view, &backdrop);
  } else if (record.background) {
    GdkRGBA background{record.background->red / 255.0, record.background->green / 255.0,
                       record.background->blue / 255.0, record.background->alpha / 255.0};
    webkit_web_view_set_background_color(made.view, &background);
  }
  gtk_container_add(GTK_CONTAINER(made.window), GTK_WIDGET(made.view));
  events_.attach(record.label, made.view);
  g_signal_connect(made.view, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self) {
                     if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API) static_cast<GtkShell*>(self)->note_ended(view);
                   }),
                   this);
  webkit_web_view_load_uri(made.view, page_uri(record.page).c_str());
}

void GtkShell::note_ended(WebKitWebView* ended) {
  for (auto& [label, window] : windows_) {
    if (window.view == ended) window.ended = true;
  }
  // The views of one process hear of its end one after another: they come
  // back together once all have heard.
  if (reload_source_) return;
  reload_source_ = g_idle_add(
      [](gpointer self) -> gboolean {
        auto* shell = static_cast<GtkShell*>(self);
        shell->reload_source_ = 0;
        shell->reload_ended_views();
        return G_SOURCE_REMOVE;
      },
      this);
}

void GtkShell::reload_ended_views() {
  const auto now = std::chrono::steady_clock::now();
  if (last_reload_ && now - *last_reload_ < kReloadGap) {
    std::fprintf(stderr, "The pages' web process ended again right after they came back; they stay as they are.\n");
    return;
  }
  last_reload_ = now;
  // The main page reloads in a new process of its own; the others are made
  // anew beside it, since a view that reloads would not share it.
  if (auto main = windows_.find(kMainWindow); main != windows_.end() && main->second.ended) {
    main->second.ended = false;
    webkit_web_view_load_uri(main->second.view, page_uri(main->second.record->page).c_str());
  }
  for (auto& [label, window] : windows_) {
    if (!window.ended) continue;
    window.ended = false;
    WebKitWebView* old = window.view;
    int width = -1, height = -1;
    gtk_widget_get_size_request(GTK_WIDGET(old), &width, &height);
    const double zoom = webkit_web_view_get_zoom_level(old);
    const bool shown = gtk_widget_get_visible(GTK_WIDGET(old));
    // The events forget a view before it goes.
    events_.attach(label, nullptr);
    gtk_widget_destroy(GTK_WIDGET(old));
    add_view(window);
    gtk_widget_set_size_request(GTK_WIDGET(window.view), width, height);
    webkit_web_view_set_zoom_level(window.view, zoom);
    if (shown) gtk_widget_show(GTK_WIDGET(window.view));
  }
}

void GtkShell::place_main_window() {
  auto it = windows_.find(kMainWindow);
  if (it == windows_.end()) return;
  GtkWindow* window = GTK_WINDOW(it->second.window);
  normal_ = Placement{{0, 0, static_cast<int>(it->second.record->width), static_cast<int>(it->second.record->height)},
                      false};
  auto placement = read_placement(placement_path(shared_->settings.settings_path));
  if (!placement || !placement->has_area()) return;
  gtk_window_set_position(window, GTK_WIN_POS_NONE);
  gtk_window_move(window, placement->area[0], placement->area[1]);
  gtk_window_resize(window, placement->area[2] - placement->area[0], placement->area[3] - placement->area[1]);
  normal_ = Placement{placement->area, false};
  saved_placement_ = *placement;
  shared_->restore_maximized.store(placement->maximized);
}

void GtkShell::show_main_window() {
  auto it = windows_.find(kMainWindow);
  if (it == windows_.end()) return;
  GtkWindow* window = GTK_WINDOW(it->second.window);
  gtk_widget_show_all(it->second.window);
  if (shared_ && shared_->restore_maximized.exchange(false)) gtk_window_maximize(window);
  gtk_window_deiconify(window);
  GdkWindow* native = gtk_widget_get_window(it->second.window);
  guint32 now = native && GDK_IS_X11_WINDOW(native) ? gdk_x11_get_server_time(native) : GDK_CURRENT_TIME;
  gtk_window_present_with_time(window, now);
  if (!saved_placement_) saved_placement_ = main_placement();
}

Placement GtkShell::main_placement() const {
  Placement out = normal_;
  out.maximized = main_maximized_;
  return out;
}

void GtkShell::note_main_moved() {
  auto it = windows_.find(kMainWindow);
  if (it == windows_.end() || !shared_ || !gtk_widget_get_visible(it->second.window)) return;
  GtkWindow* window = GTK_WINDOW(it->second.window);
  if (!main_maximized_) {
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(window, &x, &y);
    gtk_window_get_size(window, &width, &height);
    normal_.area = {x, y, x + width, y + height};
  }
  shared_->placement_dirty.store(true);
}

void GtkShell::set_clickable_areas(std::string_view label, const std::vector<GdkRectangle>& areas) {
  shape_window(label, areas, areas);
}

void GtkShell::shape_window(std::string_view label, const std::vector<GdkRectangle>& drawn,
                            const std::vector<GdkRectangle>& clickable) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  const std::int64_t scale = std::max(1, gtk_widget_get_scale_factor(it->second.window));
  auto pixels_of = [scale](const std::vector<GdkRectangle>& areas) {
    std::vector<PixelEdges> out;
    for (const auto& a : areas) {
      std::int64_t left = a.x * scale, top = a.y * scale;
      std::int64_t right = (static_cast<std::int64_t>(a.x) + a.width) * scale;
      std::int64_t bottom = (static_cast<std::int64_t>(a.y) + a.height) * scale;
      out.push_back(PixelEdges{held_edge(left), held_edge(top), held_edge(right), held_edge(bottom)});
    }
    return out;
  };
  shape_window_pixels(label, pixels_of(drawn), pixels_of(clickable));
}

void GtkShell::shape_window_pixels(std::string_view label, const std::vector<PixelEdges>& drawn,
                                   const std::vector<PixelEdges>& clickable) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  GtkWidget* widget = it->second.window;
  gtk_widget_realize(widget);
  GdkWindow* native = gtk_widget_get_window(widget);
  if (!native) return;
  // The display is always an X display (run() allows GDK no other backend).
  // The drawn shape is set with a compositor too: a window made before the
  // compositor started has no alpha, a page may paint a background, and a
  // compositor may stop at any time. Only the shape keeps the game visible
  // around the drawn parts in every case. Straight to the X server: GDK
  // keeps an earlier bounding shape when handed an empty one.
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
  auto shape = rects_of(drawn);
  XShapeCombineRectangles(display, xid, ShapeBounding, 0, 0, shape.data(), static_cast<int>(shape.size()), ShapeSet,
                          Unsorted);
  XFlush(display);
}

void GtkShell::build_tray() {
  tray_menu_ = gtk_menu_new();
  g_object_ref_sink(tray_menu_);
  for (const auto& item : kTrayItems) {
    GtkWidget* entry = gtk_menu_item_new_with_label(std::string(item.english).c_str());
    g_object_set_data(G_OBJECT(entry), "brindlet-id", const_cast<char*>(item.id.data()));
    g_signal_connect(entry, "activate", G_CALLBACK(+[](GtkMenuItem* entry, gpointer self) {
                       auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(entry), "brindlet-id"));
                       static_cast<GtkShell*>(self)->on_tray_menu(id);
                     }),
                     this);
    gtk_menu_shell_append(GTK_MENU_SHELL(tray_menu_), entry);
    tray_items_[std::string(item.id)] = entry;
  }
  gtk_widget_show_all(tray_menu_);
  translate_tray();
  // Tray hosts are handed a name to look up, with the program's own theme
  // folder; when that folder cannot be written, the name may still be found
  // in the icon themes, where the package installs it (or, for a built tree,
  // tools/install-desktop-entry.sh in the user's).
  const std::string icon(kIconName);
  indicator_ = app_indicator_new("main", icon.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  const std::filesystem::path theme = icon_theme_folder(shared_->settings.settings_path.parent_path());
  if (write_icon_theme(theme)) {
    // The indicator's stand-in icon, used while no tray host answers, looks
    // for the folder in the default theme's folder list and reads past the
    // list's end when it is not there. Put on the list first, it is found,
    // and the stand-in can find the icon too.
    gtk_icon_theme_append_search_path(gtk_icon_theme_get_default(), theme.c_str());
    app_indicator_set_icon_theme_path(indicator_, theme.c_str());
  }
  app_indicator_set_title(indicator_, "Brindlet");
  app_indicator_set_menu(indicator_, GTK_MENU(tray_menu_));
  app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
}

void GtkShell::translate_tray() {
  later([](GtkShell& shell) {
    if (!shell.shared_) return;
    std::vector<std::string> texts = tray_item_texts(*shell.shared_);
    for (std::size_t i = 0; i < kTrayItems.size(); ++i) {
      auto it = shell.tray_items_.find(kTrayItems[i].id);
      if (it != shell.tray_items_.end()) gtk_menu_item_set_label(GTK_MENU_ITEM(it->second), texts[i].c_str());
    }
  });
}

std::vector<std::string> GtkShell::tray_texts() const {
  std::vector<std::string> out;
  for (const auto& item : kTrayItems) {
    auto it = tray_items_.find(item.id);
    if (it != tray_items_.end()) out.emplace_back(gtk_menu_item_get_label(GTK_MENU_ITEM(it->second)));
  }
  return out;
}

GtkShell::TrayIcon GtkShell::tray_icon() const {
  if (!indicator_) return {};
  const char* name = app_indicator_get_icon(indicator_);
  const char* theme = app_indicator_get_icon_theme_path(indicator_);
  return TrayIcon{name ? name : "", theme ? theme : ""};
}

GtkMenuItem* GtkShell::tray_item(std::string_view id) const {
  auto it = tray_items_.find(id);
  return it == tray_items_.end() ? nullptr : GTK_MENU_ITEM(it->second);
}

void GtkShell::on_tray_menu(std::string_view id) {
  std::optional<TrayAction> action = tray_action(id);
  if (!action) return;
  switch (*action) {
    case TrayAction::show_main_window: show_main_window(); break;
    case TrayAction::toggle_helper: toggle_armed(); break;
    case TrayAction::quit: quit(); break;
  }
}

void GtkShell::toggle_armed() {
  if (!shared_) return;
  // The status sent here leaves the globe cover test to the engine's next
  // status pass, 200 ms later at most.
  on_toggle_shortcut(AutoHelper{*shared_, events_, nullptr});
}

void GtkShell::quit() {
  if (shared_) keep_for_quit(*shared_, [this] { return std::optional<Placement>(main_placement()); }, saved_placement_);
  exit_code_ = kExitOk;
  if (gtk_main_level() > 0) gtk_main_quit();
}

void GtkShell::keep_window_placement() {
  // The window's place is read on the main thread, where GTK lives.
  (void)on_main<bool>(
      [this] {
        if (shared_) keep_placement(*shared_, [this] { return std::optional<Placement>(main_placement()); },
                                    saved_placement_);
        return true;
      },
      false);
}

void GtkShell::release_instance() {
  if (guard_) guard_->instance.release();
}

bool GtkShell::take_instance_back() { return !guard_ || guard_->instance.take_back(); }

Result<void> GtkShell::register_toggle_key(std::string_view text) {
  // Straight from the calling thread, which may hold the settings lock: the
  // key connection takes calls from any thread.
  auto key = parse_shortcut(text);
  if (!key || !keys_) return fail(toggle_key_refused_text(text));
  if (!keys_->grab(*key, [this] { toggle_armed(); })) return fail(toggle_key_refused_text(text));
  dispatch_keys_soon();
  return {};
}

Result<void> GtkShell::register_shortcut(std::string_view text, std::function<void()> on_press) {
  auto key = parse_shortcut(text);
  if (!key) return std::move(key).take_error();
  const Shortcut shortcut = *key;
  std::function<Result<void>()> grab = [this, shortcut, on_press = std::move(on_press)]() -> Result<void> {
    if (!keys_) return fail("no global keys on this desktop");
    auto grabbed = keys_->grab(shortcut, on_press);
    dispatch_keys_soon();
    return grabbed;
  };
  return on_main<Result<void>>(std::move(grab), fail("the desktop did not answer"));
}

Result<void> GtkShell::unregister_shortcut(std::string_view text) {
  auto key = parse_shortcut(text);
  if (!key) return std::move(key).take_error();
  if (keys_) keys_->release(*key);
  dispatch_keys_soon();
  return {};
}

WindowHandle GtkShell::window_handle(std::string_view label) {
  LockGuard guard(handles_lock_);
  auto it = handles_.find(label);
  return it == handles_.end() ? 0 : it->second;
}

bool GtkShell::window_shown(std::string_view label) {
  std::string name(label);
  return on_main<bool>(
      [this, name] {
        GtkWindow* shown = window(name);
        if (!shown || !gtk_widget_get_visible(GTK_WIDGET(shown))) return false;
        GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(shown));
        return !native || !(gdk_window_get_state(native) & GDK_WINDOW_STATE_ICONIFIED);
      },
      false);
}

std::optional<Placement> GtkShell::main_window_placement() {
  return on_main<std::optional<Placement>>(
      [this]() -> std::optional<Placement> {
        GtkWindow* main = window(kMainWindow);
        if (!main || !gtk_widget_get_visible(GTK_WIDGET(main))) return std::nullopt;
        return main_placement();
      },
      std::nullopt);
}

template <class T>
T GtkShell::on_main(std::function<T()> work, T fallback) {
  if (main_thread_ == std::thread::id() || std::this_thread::get_id() == main_thread_) return work();
  struct Job {
    std::weak_ptr<GtkShell*> shell;
    std::function<T()> work;
    std::promise<T> answer;
  };
  auto* job = new Job{alive_, std::move(work), {}};
  std::future<T> answer = job->answer.get_future();
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* job = static_cast<Job*>(data);
        if (job->shell.lock()) job->answer.set_value(job->work());
        return G_SOURCE_REMOVE;
      },
      job, [](gpointer data) { delete static_cast<Job*>(data); });
  // Waits in steps, so that a quit does not wait for a loop that has ended.
  const auto give_up = std::chrono::steady_clock::now() + kMainLoopWait;
  while (answer.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    if (std::chrono::steady_clock::now() >= give_up || (shared_ && shared_->quitting.load())) return fallback;
  }
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return fallback;
  }
}

// Key events that the connection read while it waited for a reply are
// already queued and would not wake the loop; this picks them up.
void GtkShell::dispatch_keys_soon() {
  later([](GtkShell& shell) {
    if (shell.keys_) shell.keys_->dispatch_pending();
  });
}

void GtkShell::later(std::function<void(GtkShell&)> work) {
  struct Job {
    std::weak_ptr<GtkShell*> shell;
    std::function<void(GtkShell&)> work;
  };
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* job = static_cast<Job*>(data);
        if (auto shell = job->shell.lock()) job->work(**shell);
        return G_SOURCE_REMOVE;
      },
      new Job{alive_, std::move(work)}, [](gpointer data) { delete static_cast<Job*>(data); });
}

bool GtkShell::post_to_main(std::function<void()> task) {
  later([task = std::move(task)](GtkShell&) { task(); });
  return true;
}

void GtkShell::show_main_window_soon() {
  later([](GtkShell& shell) { shell.show_main_window(); });
}

void GtkShell::on_main_thread(std::function<void()> work) {
  later([work = std::move(work)](GtkShell&) { work(); });
}

void GtkShell::place_overlay(const OverlayFrame& frame) {
  later([frame](GtkShell& shell) {
    auto it = shell.windows_.find(kOverlayWindow);
    if (it == shell.windows_.end()) return;
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_monitor_at_point(display, frame.x, frame.y) : nullptr;
    int scale = monitor ? std::max(1, gdk_monitor_get_scale_factor(monitor)) : 1;
    webkit_web_view_set_zoom_level(it->second.view, frame.zoom / scale);
    const GdkRectangle area{frame.x / scale, frame.y / scale, frame.width / scale, frame.height / scale};
    const bool moved = !shell.overlay_area_ || shell.overlay_area_->x != area.x || shell.overlay_area_->y != area.y ||
                       shell.overlay_area_->width != area.width || shell.overlay_area_->height != area.height;
    shell.overlay_area_ = area;
    if (moved) {
      // Moved while unmapped, so that it is first shown where it belongs:
      // the X server and the window manager then never hold a stale copy of
      // its earlier place or shape.
      GtkWindow* window = GTK_WINDOW(it->second.window);
      gtk_widget_hide(it->second.window);
      gtk_window_move(window, area.x, area.y);
      // The overlay is not resizable: its size follows the view's request.
      gtk_widget_set_size_request(GTK_WIDGET(it->second.view), area.width, area.height);
      gtk_window_resize(window, area.width, area.height);
    }
    shell.sync_overlay_mapped();
  });
}

void GtkShell::hide_overlay() {
  later([](GtkShell& shell) {
    shell.overlay_area_.reset();
    shell.overlay_region_.clear();
    shell.shape_overlay();
    shell.sync_overlay_mapped();
  });
}

void GtkShell::set_overlay_region(const std::vector<PixelEdges>& region) {
  later([region](GtkShell& shell) {
    auto it = shell.windows_.find(kOverlayWindow);
    if (it == shell.windows_.end()) return;
    int scale = std::max(1, gtk_widget_get_scale_factor(it->second.window));
    shell.overlay_region_.clear();
    for (const auto& edges : region) {
      if (edges.right <= edges.left || edges.bottom <= edges.top) continue;
      int left = edges.left / scale, top = edges.top / scale;
      // In 64 bits: from one end of the range to the other is more than an int.
      shell.overlay_region_.push_back(GdkRectangle{left, top, held_edge(std::int64_t{edges.right / scale} - left),
                                                   held_edge(std::int64_t{edges.bottom / scale} - top)});
    }
    shell.shape_overlay();
    shell.sync_overlay_mapped();
  });
}

void GtkShell::set_overlay_passes_clicks(bool passes) {
  later([passes](GtkShell& shell) {
    shell.overlay_passes_clicks_ = passes;
    shell.shape_overlay();
  });
}

void GtkShell::shape_overlay() {
  shape_window(kOverlayWindow, overlay_region_,
               overlay_passes_clicks_ ? std::vector<GdkRectangle>{} : overlay_region_);
}

void GtkShell::sync_overlay_mapped() {
  auto it = windows_.find(kOverlayWindow);
  if (it == windows_.end()) return;
  GtkWidget* widget = it->second.window;
  const bool wanted = overlay_area_ && !overlay_region_.empty();
  if (wanted == static_cast<bool>(gtk_widget_get_visible(widget))) return;
  if (wanted) {
    // Shaped before it is mapped: it never shows a whole window's worth
    // of background over the game, not even for one frame.
    shape_overlay();
    gtk_widget_show(widget);
  } else {
    gtk_widget_hide(widget);
  }
}

WindowHandle GtkShell::price_window_handle() { return window_handle(kPriceWindow); }

void GtkShell::place_price_window(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                  double scale) {
  later([x, y, width, height, scale](GtkShell& shell) {
    auto it = shell.windows_.find(kPriceWindow);
    if (it == shell.windows_.end()) return;
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_monitor_at_point(display, x, y) : nullptr;
    int monitor_scale = monitor ? std::max(1, gdk_monitor_get_scale_factor(monitor)) : 1;
    // A zoom that is no positive number would leave the page unreadable:
    // the page keeps the zoom it had.
    if (std::isfinite(scale) && scale > 0) webkit_web_view_set_zoom_level(it->second.view, scale / monitor_scale);
    // The window system takes no empty window.
    const GdkRectangle area{x / monitor_scale, y / monitor_scale, std::max(1, width / monitor_scale),
                            std::max(1, height / monitor_scale)};
    GtkWidget* widget = it->second.window;
    GtkWindow* window = GTK_WINDOW(widget);
    const bool moved = !shell.price_area_ || !gdk_rectangle_equal(&*shell.price_area_, &area);
    shell.price_area_ = area;
    // Moved while unmapped, as the overlay is, so that it is first shown
    // where it belongs. GTK forgets a hidden window's place, so the move is
    // made at every showing.
    if (moved) gtk_widget_hide(widget);
    gtk_window_move(window, area.x, area.y);
    // GTK gives a window that is not resizable the size its view would like,
    // the size of the page as laid out at the last placement, so it could
    // never shrink. Resizable for GTK instead, and held at the size asked for
    // by its hints, which keep the window manager and the player from
    // resizing it as well.
    gtk_window_set_resizable(window, TRUE);
    GdkGeometry exact{};
    exact.min_width = exact.max_width = area.width;
    exact.min_height = exact.max_height = area.height;
    gtk_window_set_geometry_hints(window, nullptr, &exact,
                                  static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
    gtk_widget_set_size_request(GTK_WIDGET(it->second.view), area.width, area.height);
    gtk_window_resize(window, area.width, area.height);
    gtk_widget_show(GTK_WIDGET(it->second.view));
    gtk_widget_show(widget);
    // Shown again soon after being parked, the window can be mapped while
    // the window manager still holds it from before, and is then put back
    // at its former place; a move of the mapped window reaches the window
    // manager after the map and sets the place asked for.
    if (moved) gtk_window_move(window, area.x, area.y);
  });
}

void GtkShell::set_price_region(double scale, const std::vector<PriceArea>& areas) {
  later([edges = region_edges(scale, areas)](GtkShell& shell) {
    shell.shape_window_pixels(kPriceWindow, edges, edges);
  });
}

void GtkShell::set_price_focusable(bool focusable) { set_window_focusable(kPriceWindow, focusable); }

std::optional<WindowHandle> GtkShell::native_handle() {
  WindowHandle handle = window_handle(kOverlayWindow);
  if (handle == 0) return std::nullopt;
  return handle;
}

void GtkShell::set_focusable(bool focusable) { set_window_focusable(kOverlayWindow, focusable); }

void GtkShell::set_window_focusable(std::string_view label, bool focusable) {
  later([label, focusable](GtkShell& shell) {
    GtkWindow* window = shell.window(label);
    if (!window) return;
    // A showing never gives it the focus; only this does.
    gtk_window_set_accept_focus(window, focusable);
    if (!focusable || !gtk_widget_get_mapped(GTK_WIDGET(window))) return;
    // The window manager refuses the focus to a window whose hints say it
    // takes none, and a caller's request on another connection may reach it
    // before the new hints do: the request is made again here, after them.
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
    guint32 now = native && GDK_IS_X11_WINDOW(native) ? gdk_x11_get_server_time(native) : GDK_CURRENT_TIME;
    gtk_window_present_with_time(window, now);
  });
}

void GtkShell::keep_price_on_top() {
  later([](GtkShell& shell) {
    if (GtkWindow* window = shell.window(kPriceWindow)) gtk_window_set_keep_above(window, TRUE);
  });
}

void GtkShell::put_price_above_game(WindowHandle game) {
  later([game](GtkShell& shell) {
    GtkWindow* window = shell.window(kPriceWindow);
    if (!window) return;
    gtk_window_set_keep_above(window, FALSE);
    stack_just_above(shell.window_handle(kPriceWindow), game);
  });
}

void GtkShell::park_price_window() {
  // Window managers here keep windows on screen, so the far-off corner that
  // parks a window elsewhere would bring it back to the screen's edge:
  // unmapped instead, until the next placement maps it.
  later([](GtkShell& shell) {
    if (GtkWindow* window = shell.window(kPriceWindow)) gtk_widget_hide(GTK_WIDGET(window));
  });
}

void GtkShell::accept_second_start() {
  if (!guard_) return;
  for (const HandOver& hand_over : guard_->instance.serve()) {
    if (second_instance_) second_instance_(hand_over.args, hand_over.cwd);
  }
}

GtkWindow* GtkShell::window(std::string_view label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : GTK_WINDOW(it->second.window);
}

WebKitWebView* GtkShell::view(std::string_view label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.view;
}

}  // namespace brindlet
