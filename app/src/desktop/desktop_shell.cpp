#include "desktop/desktop_shell.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <future>
#include <limits>

#include "desktop/app_icon.h"
#include "game/shortcut.h"
#include "helper/auto_status.h"
#include "platform/capture_exclusion.h"
#include "platform/single_instance.h"
#include "shell/assets.h"
#include "shell/quit_steps.h"
#include "shell/second_launch.h"
#include "shell/tray_menu.h"
#include "shell/version.h"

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

// The window as the desktop makes it. The other windows' pages run in the
// main page's web process: one process instead of three, each page still
// with its own bridge.
WebWindowSpec window_spec(const WindowRecord& record, const std::string& icon_svg) {
  WebWindowSpec spec;
  spec.label = std::string(record.label);
  spec.title = std::string(record.title);
  spec.width = static_cast<int>(record.width);
  spec.height = static_cast<int>(record.height);
  if (record.min_width) spec.min_width = static_cast<int>(*record.min_width);
  if (record.min_height) spec.min_height = static_cast<int>(*record.min_height);
  spec.centered = record.centered;
  spec.places_client_area = record.label == kMainWindow;
  spec.decorated = record.decorated;
  spec.transparent = record.transparent;
  spec.keep_above = record.always_on_top;
  spec.skip_taskbar = record.skip_taskbar;
  spec.focusable = record.focusable;
  spec.resizable = record.resizable;
  spec.dark = record.dark;
  if (record.background) {
    spec.background =
        ViewColour{record.background->red, record.background->green, record.background->blue, record.background->alpha};
  }
  spec.icon_svg = icon_svg;
  spec.page_uri = page_uri(record.page);
  if (record.label != kMainWindow) spec.beside = std::string(kMainWindow);
  spec.reports_moves = record.label == kMainWindow;
  return spec;
}

}  // namespace

// The single-instance guard while the loop runs.
struct DesktopShell::Guard {
  SingleInstance instance;
};

DesktopShell::DesktopShell(WebDesktop& desktop)
    : desktop_(desktop), events_(desktop), alive_(std::make_shared<DesktopShell*>(this)) {}

DesktopShell::~DesktopShell() {
  cleanup();
  alive_.reset();
}

int DesktopShell::run(const AppContext& context, AppAssembly& assembly) {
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

  // Named after the product, "Brindlet", whatever the start's program file
  // is called (a link, a renamed copy), so that the windows stay with the
  // menu entry in the dock.
  if (!desktop_.start(kProgramName)) {
    std::fprintf(stderr, "error while running %s: cannot open the display\n", context.product.c_str());
    return kExitFatal;
  }
  command_handler_ = assembly.command_handler;
  second_instance_ = assembly.on_second_instance;
  site_ = page_site(&command_handler_);

  if (guard_) desktop_.watch(guard_->instance.ready_handle(), [this] { accept_second_start(); });
  desktop_.on_stop_request([this] { quit(); });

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

  WindowNews news;
  news.moved = [this](std::string_view label) {
    if (label == kMainWindow) note_main_moved();
  };
  news.maximised = [this](std::string_view label, bool maximised) {
    if (label != kMainWindow || maximised == main_maximized_) return;
    main_maximized_ = maximised;
    note_main_moved();
  };
  news.view_ended = [this](std::string_view label) { note_ended(label); };
  news.view_mapped = [this](std::string_view label) { events_.view_mapped(label); };
  desktop_.open_pages(&site_, std::move(news));
  for (const auto& record : kWindowRecords) make_window(record);

  bool with_game = shared_->settings.app_settings.copy().welcomed && is_fresh_game_launch(assembly.args);
  place_main_window();
  if (!with_game) show_main_window();

  // Window managers here keep windows on screen, so "off screen" cannot hide
  // them: the price window is made and loads its page but stays unmapped
  // until a price check places it, and the overlay stays unmapped until it
  // stands over the game with something to draw (sync_overlay_mapped).
  desktop_.realize(kPriceWindow);
  if (ended_.contains(kOverlayWindow)) {
    // Left out of captures; the point tests count it as part of the game.
    if (WindowHandle overlay = window_handle(kOverlayWindow); set_capture_excluded(overlay, true)) {
      shared_->overlay.overlay_window.store(overlay);
    }
    desktop_.show_view(kOverlayWindow);
    shape_overlay();
  }
  build_tray();
  if (on_ready) {
    desktop_.when_idle([alive = std::weak_ptr<DesktopShell*>(alive_)] {
      if (auto shell = alive.lock(); shell && (*shell)->on_ready) (*shell)->on_ready();
    });
  }

  exit_code_ = kExitOk;
  desktop_.run();
  cleanup();
  return exit_code_;
}

void DesktopShell::cleanup() {
  {
    LockGuard guard(handles_lock_);
    handles_.clear();
  }
  // The events forget the views before they go.
  for (const auto& [label, ended] : ended_) events_.attach(label, false);
  ended_.clear();
  desktop_.close();
  guard_.reset();
}

void DesktopShell::make_window(const WindowRecord& record) {
  static const std::string icon = logo_svg();
  desktop_.make_window(window_spec(record, icon));
  ended_[std::string(record.label)] = false;
  events_.attach(record.label, true);
  if (WindowHandle handle = desktop_.native_handle(record.label)) {
    LockGuard guard(handles_lock_);
    handles_[std::string(record.label)] = handle;
  }
}

void DesktopShell::note_ended(std::string_view label) {
  if (auto it = ended_.find(label); it != ended_.end()) it->second = true;
  // The views of one process hear of its end one after another: they come
  // back together once all have heard.
  if (reload_asked_) return;
  reload_asked_ = true;
  desktop_.when_idle([alive = std::weak_ptr<DesktopShell*>(alive_)] {
    if (auto shell = alive.lock()) {
      (*shell)->reload_asked_ = false;
      (*shell)->reload_ended_views();
    }
  });
}

void DesktopShell::reload_ended_views() {
  const auto now = std::chrono::steady_clock::now();
  if (last_reload_ && now - *last_reload_ < kReloadGap) {
    std::fprintf(stderr, "The pages' web process ended again right after they came back; they stay as they are.\n");
    return;
  }
  last_reload_ = now;
  // The main page reloads in a new process of its own; the others are made
  // anew beside it, since a view that reloads would not share it.
  if (auto main = ended_.find(kMainWindow); main != ended_.end() && main->second) {
    main->second = false;
    desktop_.reload_page(kMainWindow);
  }
  for (auto& [label, ended] : ended_) {
    if (!ended) continue;
    ended = false;
    // The events forget a view before it goes.
    events_.attach(label, false);
    desktop_.reload_page(label);
    events_.attach(label, true);
  }
}

void DesktopShell::place_main_window() {
  const WindowRecord& record = kWindowRecords[0];
  if (!ended_.contains(kMainWindow)) return;
  normal_ = Placement{{0, 0, static_cast<int>(record.width), static_cast<int>(record.height)}, false};
  auto placement = read_placement(placement_path(shared_->settings.settings_path));
  if (!placement || !placement->has_area()) return;
  desktop_.restore_area(kMainWindow,
                        WindowArea{placement->area[0], placement->area[1], placement->area[2] - placement->area[0],
                                   placement->area[3] - placement->area[1]});
  normal_ = Placement{placement->area, false};
  saved_placement_ = *placement;
  shared_->restore_maximized.store(placement->maximized);
}

void DesktopShell::show_main_window() {
  if (!ended_.contains(kMainWindow)) return;
  desktop_.show(kMainWindow);
  if (shared_ && shared_->restore_maximized.exchange(false)) desktop_.maximise(kMainWindow);
  desktop_.present(kMainWindow);
  if (!saved_placement_) saved_placement_ = main_placement();
}

Placement DesktopShell::main_placement() const {
  Placement out = normal_;
  out.maximized = main_maximized_;
  return out;
}

void DesktopShell::note_main_moved() {
  if (!shared_ || !desktop_.visible(kMainWindow)) return;
  if (!main_maximized_) {
    if (auto area = desktop_.area(kMainWindow)) {
      normal_.area = {area->x, area->y, area->x + area->width, area->y + area->height};
    }
  }
  shared_->placement_dirty.store(true);
}

void DesktopShell::set_clickable_areas(std::string_view label, const std::vector<WindowArea>& areas) {
  shape_window(label, areas, areas);
}

void DesktopShell::shape_window(std::string_view label, const std::vector<WindowArea>& drawn,
                                const std::vector<WindowArea>& clickable) {
  if (!ended_.contains(label)) return;
  const std::int64_t scale = desktop_.window_scale(label);
  auto pixels_of = [scale](const std::vector<WindowArea>& areas) {
    std::vector<PixelEdges> out;
    for (const auto& a : areas) {
      std::int64_t left = a.x * scale, top = a.y * scale;
      std::int64_t right = (static_cast<std::int64_t>(a.x) + a.width) * scale;
      std::int64_t bottom = (static_cast<std::int64_t>(a.y) + a.height) * scale;
      out.push_back(PixelEdges{held_edge(left), held_edge(top), held_edge(right), held_edge(bottom)});
    }
    return out;
  };
  desktop_.shape(label, pixels_of(drawn), pixels_of(clickable));
}

void DesktopShell::build_tray() {
  TraySpec tray;
  tray.icon_name = std::string(kIconName);
  tray.title = "Brindlet";
  std::vector<std::string> texts = tray_item_texts(*shared_);
  for (std::size_t i = 0; i < kTrayItems.size(); ++i) {
    tray.items.push_back(
        TrayEntry{std::string(kTrayItems[i].id), i < texts.size() ? texts[i] : std::string(kTrayItems[i].english)});
  }
  tray.on_click = [this](std::string_view id) { on_tray_menu(id); };
  // Tray hosts are handed a name to look up, with the program's own theme
  // folder; when that folder cannot be written, the name may still be found
  // in the icon themes, where the package installs it (or, for a built tree,
  // tools/install-desktop-entry.sh in the user's).
  const std::filesystem::path theme = icon_theme_folder(shared_->settings.settings_path.parent_path());
  if (write_icon_theme(theme, desktop_)) tray.theme_folder = theme.string();
  desktop_.make_tray(std::move(tray));
}

void DesktopShell::translate_tray() {
  later([](DesktopShell& shell) {
    if (!shell.shared_) return;
    std::vector<std::string> texts = tray_item_texts(*shell.shared_);
    for (std::size_t i = 0; i < kTrayItems.size() && i < texts.size(); ++i) {
      shell.desktop_.set_tray_text(kTrayItems[i].id, texts[i]);
    }
  });
}

void DesktopShell::on_tray_menu(std::string_view id) {
  std::optional<TrayAction> action = tray_action(id);
  if (!action) return;
  switch (*action) {
    case TrayAction::show_main_window:
      show_main_window();
      break;
    case TrayAction::toggle_helper:
      toggle_armed();
      break;
    case TrayAction::quit:
      quit();
      break;
  }
}

void DesktopShell::toggle_armed() {
  if (!shared_) return;
  // The status sent here leaves the globe cover test to the engine's next
  // status pass, 200 ms later at most.
  on_toggle_shortcut(AutoHelper{*shared_, events_, nullptr});
}

void DesktopShell::quit() {
  if (shared_)
    keep_for_quit(
        *shared_, [this] { return std::optional<Placement>(main_placement()); }, saved_placement_);
  exit_code_ = kExitOk;
  desktop_.quit();
}

void DesktopShell::keep_window_placement() {
  // The window's place is read on the main thread, where the windows live.
  (void)on_main<bool>(
      [this] {
        if (shared_)
          keep_placement(
              *shared_, [this] { return std::optional<Placement>(main_placement()); }, saved_placement_);
        return true;
      },
      false);
}

void DesktopShell::release_instance() {
  if (guard_) guard_->instance.release();
}

bool DesktopShell::take_instance_back() { return !guard_ || guard_->instance.take_back(); }

Result<void> DesktopShell::register_toggle_key(std::string_view text) {
  // Straight from the calling thread, which may hold the settings lock: the
  // desktop takes key grabs from any thread.
  auto key = parse_shortcut(text);
  if (!key || !desktop_.has_keys()) return fail(toggle_key_refused_text(text));
  if (!desktop_.grab_key(*key, [this] { toggle_armed(); })) return fail(toggle_key_refused_text(text));
  return {};
}

Result<void> DesktopShell::register_shortcut(std::string_view text, std::function<void()> on_press) {
  auto key = parse_shortcut(text);
  if (!key) return std::move(key).take_error();
  const Shortcut shortcut = *key;
  std::function<Result<void>()> grab = [this, shortcut, on_press = std::move(on_press)]() -> Result<void> {
    return desktop_.grab_key(shortcut, on_press);
  };
  return on_main<Result<void>>(std::move(grab), fail("the desktop did not answer"));
}

Result<void> DesktopShell::unregister_shortcut(std::string_view text) {
  auto key = parse_shortcut(text);
  if (!key) return std::move(key).take_error();
  desktop_.release_key(*key);
  return {};
}

WindowHandle DesktopShell::window_handle(std::string_view label) {
  LockGuard guard(handles_lock_);
  auto it = handles_.find(label);
  return it == handles_.end() ? 0 : it->second;
}

bool DesktopShell::window_shown(std::string_view label) {
  std::string name(label);
  return on_main<bool>([this, name] { return desktop_.visible(name) && !desktop_.minimised(name); }, false);
}

std::optional<Placement> DesktopShell::main_window_placement() {
  return on_main<std::optional<Placement>>(
      [this]() -> std::optional<Placement> {
        if (!desktop_.visible(kMainWindow)) return std::nullopt;
        return main_placement();
      },
      std::nullopt);
}

template <class T>
T DesktopShell::on_main(std::function<T()> work, T fallback) {
  if (desktop_.on_loop_thread()) return work();
  std::promise<T> promise;
  std::future<T> answer = promise.get_future();
  // The promise goes with the task: a task the loop lets go unrun breaks it,
  // and the wait below ends.
  desktop_.post([alive = std::weak_ptr<DesktopShell*>(alive_), work = std::move(work),
                 promise = std::make_shared<std::promise<T>>(std::move(promise))] {
    if (alive.lock()) promise->set_value(work());
  });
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

void DesktopShell::later(std::function<void(DesktopShell&)> work) {
  desktop_.invoke([alive = std::weak_ptr<DesktopShell*>(alive_), work = std::move(work)] {
    if (auto shell = alive.lock()) work(**shell);
  });
}

bool DesktopShell::post_to_main(std::function<void()> task) {
  later([task = std::move(task)](DesktopShell&) { task(); });
  return true;
}

void DesktopShell::show_main_window_soon() {
  later([](DesktopShell& shell) { shell.show_main_window(); });
}

void DesktopShell::on_main_thread(std::function<void()> work) {
  later([work = std::move(work)](DesktopShell&) { work(); });
}

void DesktopShell::place_overlay(const OverlayFrame& frame) {
  later([frame](DesktopShell& shell) {
    if (!shell.ended_.contains(kOverlayWindow)) return;
    WebDesktop& desktop = shell.desktop_;
    int scale = desktop.monitor_scale_at(frame.x, frame.y);
    desktop.set_zoom(kOverlayWindow, frame.zoom / scale);
    const WindowArea area{frame.x / scale, frame.y / scale, frame.width / scale, frame.height / scale};
    const bool moved = !shell.overlay_area_ || *shell.overlay_area_ != area;
    shell.overlay_area_ = area;
    if (moved) {
      // Moved while unmapped, so that it is first shown where it belongs:
      // the X server and the window manager then never hold a stale copy of
      // its earlier place or shape.
      desktop.hide(kOverlayWindow);
      desktop.move(kOverlayWindow, area.x, area.y);
      desktop.resize(kOverlayWindow, area.width, area.height, false);
    }
    shell.sync_overlay_mapped();
  });
}

void DesktopShell::hide_overlay() {
  later([](DesktopShell& shell) {
    shell.overlay_area_.reset();
    shell.overlay_region_.clear();
    shell.shape_overlay();
    shell.sync_overlay_mapped();
  });
}

void DesktopShell::set_overlay_region(const std::vector<PixelEdges>& region) {
  later([region](DesktopShell& shell) {
    if (!shell.ended_.contains(kOverlayWindow)) return;
    int scale = shell.desktop_.window_scale(kOverlayWindow);
    shell.overlay_region_.clear();
    for (const auto& edges : region) {
      if (edges.right <= edges.left || edges.bottom <= edges.top) continue;
      int left = edges.left / scale, top = edges.top / scale;
      // In 64 bits: from one end of the range to the other is more than an int.
      shell.overlay_region_.push_back(WindowArea{left, top, held_edge(std::int64_t{edges.right / scale} - left),
                                                 held_edge(std::int64_t{edges.bottom / scale} - top)});
    }
    shell.shape_overlay();
    shell.sync_overlay_mapped();
  });
}

void DesktopShell::set_overlay_passes_clicks(bool passes) {
  later([passes](DesktopShell& shell) {
    shell.overlay_passes_clicks_ = passes;
    shell.shape_overlay();
  });
}

void DesktopShell::shape_overlay() {
  shape_window(kOverlayWindow, overlay_region_, overlay_passes_clicks_ ? std::vector<WindowArea>{} : overlay_region_);
}

void DesktopShell::sync_overlay_mapped() {
  if (!ended_.contains(kOverlayWindow)) return;
  const bool wanted = overlay_area_ && !overlay_region_.empty();
  if (wanted == desktop_.visible(kOverlayWindow)) return;
  if (wanted) {
    // Shaped before it is mapped: it never shows a whole window's worth
    // of background over the game, not even for one frame.
    shape_overlay();
    desktop_.show(kOverlayWindow);
  } else {
    desktop_.hide(kOverlayWindow);
  }
}

WindowHandle DesktopShell::price_window_handle() { return window_handle(kPriceWindow); }

void DesktopShell::place_price_window(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                      double scale) {
  later([x, y, width, height, scale](DesktopShell& shell) {
    if (!shell.ended_.contains(kPriceWindow)) return;
    WebDesktop& desktop = shell.desktop_;
    int monitor_scale = desktop.monitor_scale_at(x, y);
    // A zoom that is no positive number would leave the page unreadable:
    // the page keeps the zoom it had.
    if (std::isfinite(scale) && scale > 0) desktop.set_zoom(kPriceWindow, scale / monitor_scale);
    // The window system takes no empty window.
    const WindowArea area{x / monitor_scale, y / monitor_scale, std::max(1, width / monitor_scale),
                          std::max(1, height / monitor_scale)};
    const bool moved = !shell.price_area_ || *shell.price_area_ != area;
    shell.price_area_ = area;
    // Moved while unmapped, as the overlay is, so that it is first shown
    // where it belongs. The desktop may forget a hidden window's place, so
    // the move is made at every showing.
    if (moved) desktop.hide(kPriceWindow);
    desktop.move(kPriceWindow, area.x, area.y);
    desktop.resize(kPriceWindow, area.width, area.height, true);
    desktop.show(kPriceWindow);
    // Shown again soon after being parked, the window can be mapped while
    // the window manager still holds it from before, and is then put back
    // at its former place; a move of the mapped window reaches the window
    // manager after the map and sets the place asked for.
    if (moved) desktop.move(kPriceWindow, area.x, area.y);
  });
}

void DesktopShell::set_price_region(double scale, const std::vector<PriceArea>& areas) {
  later(
      [edges = region_edges(scale, areas)](DesktopShell& shell) { shell.desktop_.shape(kPriceWindow, edges, edges); });
}

void DesktopShell::set_price_focusable(bool focusable) {
  later([focusable](DesktopShell& shell) { shell.desktop_.set_focusable(kPriceWindow, focusable); });
}

std::optional<WindowHandle> DesktopShell::native_handle() {
  WindowHandle handle = window_handle(kOverlayWindow);
  if (handle == 0) return std::nullopt;
  return handle;
}

void DesktopShell::set_focusable(bool focusable) {
  later([focusable](DesktopShell& shell) { shell.desktop_.set_focusable(kOverlayWindow, focusable); });
}

void DesktopShell::keep_price_on_top() {
  later([](DesktopShell& shell) { shell.desktop_.set_keep_above(kPriceWindow, true); });
}

void DesktopShell::put_price_above_game(WindowHandle game) {
  later([game](DesktopShell& shell) {
    if (!shell.ended_.contains(kPriceWindow)) return;
    shell.desktop_.set_keep_above(kPriceWindow, false);
    shell.desktop_.stack_above(kPriceWindow, game);
  });
}

void DesktopShell::park_price_window() {
  // Window managers here keep windows on screen, so the far-off corner that
  // parks a window elsewhere would bring it back to the screen's edge:
  // unmapped instead, until the next placement maps it.
  later([](DesktopShell& shell) { shell.desktop_.hide(kPriceWindow); });
}

void DesktopShell::accept_second_start() {
  if (!guard_) return;
  for (const HandOver& hand_over : guard_->instance.serve()) {
    if (second_instance_) second_instance_(hand_over.args, hand_over.cwd);
  }
}

}  // namespace brindlet
