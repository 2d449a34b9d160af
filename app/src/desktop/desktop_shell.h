// The desktop shell: the program's three windows and their pages over a
// desktop (platform/web_desktop.h), the page bridge and events, the tray
// menu, the global keys, the overlay's and the price window's placing and
// shapes, the main window's placement, the single-instance guard with its
// hand-over, and the main loop.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/mutex.h"

#include "desktop/page_events.h"
#include "desktop/page_site.h"
#include "helper/overlay_focus.h"
#include "overlay/overlay_window.h"
#include "platform/web_desktop.h"
#include "program/app.h"
#include "shell/window_placement.h"
#include "shell/window_records.h"
#include "trade/price_window.h"

namespace brindlet {

class DesktopShell : public WindowShell,
                     public ShellServices,
                     public OverlayWindowShell,
                     public PriceWindowShell,
                     public OverlayWindowControl {
 public:
  // `desktop` must outlive the shell.
  explicit DesktopShell(WebDesktop& desktop);
  ~DesktopShell() override;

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
  void set_clickable_areas(std::string_view label, const std::vector<WindowArea>& areas);
  // The same with the clicks taken by another set of areas than those drawn.
  void shape_window(std::string_view label, const std::vector<WindowArea>& drawn,
                    const std::vector<WindowArea>& clickable);

  // Runs on the main loop once setup has finished and the windows exist.
  std::function<void()> on_ready;

  std::shared_ptr<Shared> state() const { return shared_; }
  // The tray items' texts in menu order; empty before the tray exists.
  std::vector<std::string> tray_texts() const { return desktop_.tray_texts(); }

 private:
  void make_window(const WindowRecord& record);
  // A view's web process ended without being asked to: the view comes back
  // once the loop is idle, with every other view of that process.
  void note_ended(std::string_view label);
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
  // Runs `work` on the main thread (at once when called there), unless the
  // shell is gone by then.
  void later(std::function<void(DesktopShell&)> work);
  // The overlay's shapes: drawn where its region is; clickable there too
  // unless it passes clicks.
  void shape_overlay();
  // Maps the overlay while it stands over the game with a region to draw,
  // unmaps it otherwise: an unmapped window can neither cover the game nor
  // cost a frame.
  void sync_overlay_mapped();
  void accept_second_start();
  void cleanup();

  WebDesktop& desktop_;
  PageEvents events_;
  CommandHandler command_handler_;
  PageSite site_;
  std::function<void(const std::vector<std::string>&, const std::string&)> second_instance_;
  std::shared_ptr<Shared> shared_;
  // The windows made, by label, each with whether its web process ended and
  // it has not come back yet.
  std::map<std::string, bool, std::less<>> ended_;
  // Native handles by label, readable from any thread.
  mutable Mutex handles_lock_;
  std::map<std::string, WindowHandle, std::less<>> handles_ GUARDED_BY(handles_lock_);
  bool reload_asked_ = false;
  std::optional<std::chrono::steady_clock::time_point> last_reload_;
  bool main_maximized_ = false;
  std::vector<WindowArea> overlay_region_;  // logical pixels
  std::optional<WindowArea> overlay_area_;  // over the game; none while hidden
  bool overlay_passes_clicks_ = true;
  std::optional<WindowArea> price_area_;  // logical pixels, as last placed
  std::optional<Placement> saved_placement_;
  Placement normal_;
  int exit_code_ = kExitOk;
  struct Guard;
  std::unique_ptr<Guard> guard_;
  std::shared_ptr<DesktopShell*> alive_;
};

}  // namespace brindlet
