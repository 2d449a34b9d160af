// The desktop shell on Linux: GTK windows with WebKit views, the page bridge
// and events, the tray menu, global keys on X11, the single-instance guard,
// and the main loop.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/mutex.h"

#include "program/app.h"
#include "helper/overlay_focus.h"
#include "overlay/overlay_window.h"
#include "desktop/gtk/web_pages.h"
#include "shell/window_placement.h"
#include "shell/window_records.h"
#include "trade/price_window.h"

typedef struct _AppIndicator AppIndicator;

namespace brindlet {

class X11Keys;

class GtkShell : public WindowShell, public ShellServices, public OverlayWindowShell, public PriceWindowShell,
                 public OverlayWindowControl {
 public:
  GtkShell();
  ~GtkShell() override;

  // True when an X11 display answers (GTK can start on it). On a Wayland
  // desktop that is XWayland's.
  static bool display_available();
  // Why the program runs without windows when a desktop session seems to be
  // there but no X11 display answers; empty when nothing hints at a desktop.
  static std::string no_display_text();

  int run(const AppContext& context, AppAssembly& assembly) override;
  EventSender& events() override { return events_; }
  ShellServices& services() override { return *this; }
  void show_main_window() override;

  Result<void> register_toggle_key(std::string_view text) override;
  Result<void> unregister_shortcut(std::string_view text) override;
  void translate_tray() override;
  Result<void> register_shortcut(std::string_view text, std::function<void()> on_press) override;
  WindowHandle window_handle(std::string_view label) override;
  bool window_shown(std::string_view label) override;
  std::optional<Placement> main_window_placement() override;
  OverlayWindowShell* overlay_window() override { return this; }
  OverlayWindowControl* overlay_focus() override { return this; }
  PriceWindowShell* price_window() override { return this; }
  bool post_to_main(std::function<void()> task) override;
  void show_main_window_soon() override;
  void keep_window_placement() override;
  void release_instance() override;
  bool take_instance_back() override;

  void place_overlay(const OverlayFrame& frame) override;
  void hide_overlay() override;
  void set_overlay_region(const std::vector<PixelEdges>& region) override;
  void set_overlay_passes_clicks(bool passes) override;
  void on_main_thread(std::function<void()> work) override;
  std::optional<WindowHandle> native_handle() override;
  void set_focusable(bool focusable) override;

  WindowHandle price_window_handle() override;
  void place_price_window(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                          double scale) override;
  void set_price_region(double scale, const std::vector<PriceArea>& areas) override;
  void set_price_focusable(bool focusable) override;
  void keep_price_on_top() override;
  void put_price_above_game(WindowHandle game) override;
  void park_price_window() override;

  // The tray menu's items by id; unknown ids do nothing.
  void on_tray_menu(std::string_view id);
  // Raises the shutdown flag, saves the window placement, ends the loop with code 0.
  void quit();

  // The parts of a window that are drawn (without a compositor) and take
  // clicks, in the window's logical pixels; an empty list passes every click.
  void set_clickable_areas(std::string_view label, const std::vector<GdkRectangle>& areas);
  // The same with the clicks taken by another set of areas than those drawn.
  void shape_window(std::string_view label, const std::vector<GdkRectangle>& drawn,
                    const std::vector<GdkRectangle>& clickable);

  // Runs on the main loop once setup has finished and the windows exist.
  std::function<void()> on_ready;

  std::shared_ptr<Shared> state() const { return shared_; }
  GtkWindow* window(std::string_view label) const;
  WebKitWebView* view(std::string_view label) const;
  // The tray items' texts in menu order; empty before the tray exists.
  std::vector<std::string> tray_texts() const;
  GtkMenuItem* tray_item(std::string_view id) const;
  // The tray's icon name and the folder its host is told to look it up in
  // (empty when there is none); both empty before the tray exists.
  struct TrayIcon {
    std::string name;
    std::string theme_path;
  };
  TrayIcon tray_icon() const;

 private:
  struct Window {
    const WindowRecord* record = nullptr;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    bool ended = false;  // its web process ended and it has not come back yet
  };

  void create_window(const WindowRecord& record);
  // Makes the window's view, puts it in the window and loads its page.
  void add_view(Window& made);
  // A view's web process ended without being asked to: the view comes back
  // from the main loop, with every other view of that process.
  void note_ended(WebKitWebView* view);
  void reload_ended_views();
  void place_main_window();
  void build_tray();
  void toggle_armed();
  void note_main_moved();
  Placement main_placement() const;
  // Runs `work` on the main thread and waits for it (at once when called
  // there); answers `fallback` when the loop does not run it in time.
  template <class T>
  T on_main(std::function<T()> work, T fallback);
  void dispatch_keys_soon();
  // Runs `work` on the main thread (at once when called there), unless the
  // shell is gone by then.
  void later(std::function<void(GtkShell&)> work);
  // shape_window's work, with the areas in the window's physical pixels.
  void shape_window_pixels(std::string_view label, const std::vector<PixelEdges>& drawn,
                           const std::vector<PixelEdges>& clickable);
  // The overlay's shapes: drawn where its region is; clickable there too
  // unless it passes clicks.
  void shape_overlay();
  // Lets the labelled window take the keyboard focus, or keeps it from doing so.
  void set_window_focusable(std::string_view label, bool focusable);
  // Maps the overlay while it stands over the game with a region to draw,
  // unmaps it otherwise: an unmapped window can neither cover the game nor
  // cost a frame.
  void sync_overlay_mapped();
  void accept_second_start();
  void cleanup();

  PageEvents events_;
  CommandHandler command_handler_;
  std::function<void(const std::vector<std::string>&, const std::string&)> second_instance_;
  std::shared_ptr<Shared> shared_;
  WebKitWebContext* context_ = nullptr;
  std::map<std::string, Window, std::less<>> windows_;
  AppIndicator* indicator_ = nullptr;
  GtkWidget* tray_menu_ = nullptr;
  std::map<std::string, GtkWidget*, std::less<>> tray_items_;
  std::unique_ptr<X11Keys> keys_;
  std::thread::id main_thread_;
  // Native handles by label, readable from any thread.
  mutable Mutex handles_lock_;
  std::map<std::string, WindowHandle, std::less<>> handles_ GUARDED_BY(handles_lock_);
  std::vector<guint> sources_;
  guint reload_source_ = 0;
  std::optional<std::chrono::steady_clock::time_point> last_reload_;
  bool main_maximized_ = false;
  std::vector<GdkRectangle> overlay_region_;  // logical pixels
  std::optional<GdkRectangle> overlay_area_;  // over the game; none while hidden
  bool overlay_passes_clicks_ = true;
  std::optional<GdkRectangle> price_area_;  // logical pixels, as last placed
  std::optional<Placement> saved_placement_;
  Placement normal_;
  GMainLoop* loop_ = nullptr;
  int exit_code_ = kExitOk;
  struct Guard;
  std::unique_ptr<Guard> guard_;
  std::shared_ptr<GtkShell*> alive_;
};

}  // namespace brindlet
