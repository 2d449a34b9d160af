// The desktop on Linux: GTK windows with WebKit views, the tray through
// AppIndicator, global keys and window shapes on X11, and GLib's main loop
// with its signal and handle watches.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/web_desktop.h"

typedef struct _AppIndicator AppIndicator;

namespace brindlet {

class X11Keys;

class GtkWebDesktop : public WebDesktop {
 public:
  GtkWebDesktop();
  ~GtkWebDesktop() override;
  GtkWebDesktop(const GtkWebDesktop&) = delete;
  GtkWebDesktop& operator=(const GtkWebDesktop&) = delete;

  // True when an X11 display answers (GTK can start on it). On a Wayland
  // desktop that is XWayland's.
  static bool display_available();
  // Why the program runs without windows when a desktop session seems to be
  // there but no X11 display answers; empty when nothing hints at a desktop.
  static std::string no_display_text();

  bool start(std::string_view program_name) override;
  void open_pages(const PageSite* site, WindowNews news) override;
  void close() override;

  void run() override;
  void quit() override;
  bool on_loop_thread() const override;
  void invoke(std::function<void()> task) override;
  void post(std::function<void()> task) override;
  void when_idle(std::function<void()> task) override;
  void watch(std::intptr_t handle, std::function<void()> on_ready) override;
  void on_stop_request(std::function<void()> on_stop) override;

  bool has_keys() const override { return keys_ != nullptr; }
  Result<void> grab_key(const Shortcut& key, std::function<void()> on_press) override;
  void release_key(const Shortcut& key) override;

  void make_window(const WebWindowSpec& spec) override;
  WindowHandle native_handle(std::string_view label) override;
  void realize(std::string_view label) override;
  void show(std::string_view label) override;
  void show_view(std::string_view label) override;
  void hide(std::string_view label) override;
  void present(std::string_view label) override;
  void maximise(std::string_view label) override;
  bool visible(std::string_view label) override;
  bool minimised(std::string_view label) override;
  std::optional<WindowArea> area(std::string_view label) override;
  void restore_area(std::string_view label, const WindowArea& area) override;
  void move(std::string_view label, int x, int y) override;
  void resize(std::string_view label, int width, int height, bool exact) override;
  void set_keep_above(std::string_view label, bool above) override;
  void stack_above(std::string_view label, WindowHandle other) override;
  void set_focusable(std::string_view label, bool focusable) override;
  void shape(std::string_view label, const std::vector<PixelEdges>& drawn,
             const std::vector<PixelEdges>& clickable) override;
  int window_scale(std::string_view label) override;
  int monitor_scale_at(int x, int y) override;

  double zoom(std::string_view label) override;
  void set_zoom(std::string_view label, double zoom) override;
  void run_script(std::string_view label, const std::string& script) override;
  bool view_mapped(std::string_view label) override;
  void reload_page(std::string_view label) override;

  void make_tray(TraySpec spec) override;
  void set_tray_text(std::string_view id, const std::string& text) override;
  std::vector<std::string> tray_texts() override;

  std::optional<std::string> draw_icon(std::string_view svg, int size) override;

  // For the tests, which drive the real widgets.
  GtkWindow* window(std::string_view label) const;
  WebKitWebView* view(std::string_view label) const;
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
    WebWindowSpec spec;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    bool maximised = false;
  };

  Window* find(std::string_view label);
  // Makes the window's view, puts it in the window and loads its page.
  void add_view(Window& made);
  void dispatch_keys_soon();

  const PageSite* site_ = nullptr;
  WindowNews news_;
  WebKitWebContext* context_ = nullptr;
  std::map<std::string, Window, std::less<>> windows_;
  AppIndicator* indicator_ = nullptr;
  GtkWidget* tray_menu_ = nullptr;
  TraySpec tray_;
  std::map<std::string, GtkWidget*, std::less<>> tray_items_;
  std::unique_ptr<X11Keys> keys_;
  std::thread::id loop_thread_;
  std::vector<guint> sources_;
  std::vector<std::unique_ptr<std::function<void()>>> watched_;
  // Lets work the loop runs after the desktop is gone do nothing.
  std::shared_ptr<GtkWebDesktop*> alive_;
};

}  // namespace brindlet
