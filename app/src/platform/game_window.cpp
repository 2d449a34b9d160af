/*
 * Follows one game window from call to call and searches for another only when none is followed.
 * Each call re-reads the followed window first; one that is gone or has an empty client area is
 * dropped, and the same call may then search, by process name and after that by title. The point
 * tests turn a region or client point into a screen point and ask the window system which window
 * lies there.
 */
#include "platform/game_window.h"

#include <cmath>
#include <limits>
#include <set>

#include "game/exe_names.h"

namespace brindlet {

namespace {

// Casting a double outside the 32-bit range is undefined, so a non-number and both ends are
// handled before the cast: 2.9 gives 2, -2.9 gives -2 and 3e9 gives 2147483647.
std::int32_t saturate(double v) {
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

// Signed overflow is undefined, so the sum is made unsigned and wraps: 2147483647 + 1 gives
// -2147483648.
std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// The largest qualifying window; on equal areas the one met first (higher up).
WindowHandle largest(const std::vector<TopWindow>& windows, auto&& qualifies) {
  WindowHandle chosen = 0;
  std::int64_t best = 0;
  // Kept apart from the best area so that a first qualifying window of area 0 is still chosen.
  bool any = false;
  for (const TopWindow& w : windows) {
    if (!w.visible || w.owned || !qualifies(w)) continue;
    if (!any || w.area > best) {
      chosen = w.window;
      best = w.area;
      any = true;
    }
  }
  return chosen;
}

}  // namespace

std::optional<GameWindow> game_window_state(WindowSystem& windows, WindowHandle window, std::string_view process_name,
                                            std::uint32_t pid) {
  if (window == 0 || !windows.window_exists(window)) return std::nullopt;
  if (windows.window_minimised(window)) return std::nullopt;
  auto size = windows.client_size(window);
  // Must come before the casts below, which would turn a negative size into a huge unsigned one.
  if (!size || size->first <= 0 || size->second <= 0) return std::nullopt;
  GameWindow found;
  found.process_name = std::string(process_name);
  found.window = window;
  found.width = static_cast<std::uint32_t>(size->first);
  found.height = static_cast<std::uint32_t>(size->second);
  found.focused = windows.foreground_window() == window;
  found.pid = pid;
  return found;
}

// The first scan time is read through now_, so now_ has to stay declared before next_scan_ in the
// class. Starting at the present time lets the first call search at once.
GameWindowTracker::GameWindowTracker(Platform& platform, std::vector<std::string> target_names,
                                     const std::atomic<WindowHandle>* overlay, std::function<Clock::time_point()> now)
    : platform_(platform),
      target_names_(std::move(target_names)),
      overlay_(overlay),
      now_(now ? std::move(now) : std::function<Clock::time_point()>([] { return Clock::now(); })),
      next_scan_(now_()) {}

void GameWindowTracker::set_target_names(std::vector<std::string> names) {
  target_names_ = std::move(names);
  followed_.reset();
}

std::optional<GameWindow> GameWindowTracker::find_game_window() {
  search_owed_.reset();
  if (followed_) {
    const WindowHandle window = followed_->window;
    if (std::optional<GameWindow> state =
            game_window_state(platform_, window, followed_->process_name, followed_->pid)) {
      last_found_ = state;
      minimised_ = false;
      return state;
    }
    last_found_.reset();
    // A minimised window stays followed: no search runs, and a later call reports it again once it
    // is restored.
    if (platform_.window_exists(window) && platform_.window_minimised(window)) {
      minimised_ = true;
      return std::nullopt;
    }
    minimised_ = false;
    followed_.reset();
  }

  Clock::time_point now = now_();
  // With a search at 10.0 s the next may run at 11.0 s; a window lost at 10.4 s gives nothing and
  // leaves 11.0 s as the search owed.
  if (now < next_scan_) {
    last_found_.reset();
    search_owed_ = next_scan_;
    return std::nullopt;
  }
  // Set before the search and whatever it finds, so fruitless searches are spaced out too.
  next_scan_ = now + std::chrono::seconds(1);

  followed_ = search();
  if (!followed_) {
    minimised_ = false;
    last_found_.reset();
    return std::nullopt;
  }
  WindowHandle window = followed_->window;
  // The search does not test for minimised windows, so a window can become followed here while the
  // call still returns nothing.
  minimised_ = platform_.window_exists(window) && platform_.window_minimised(window);
  last_found_ = game_window_state(platform_, window, followed_->process_name, followed_->pid);
  return last_found_;
}

std::optional<GameWindowTracker::Followed> GameWindowTracker::search() {
  // The same name fold as the autostart waiter's.
  std::vector<ProcessEntry> kept;
  if (!target_names_.empty()) {
    for (ProcessEntry& p : platform_.list_processes()) {
      for (const std::string& t : target_names_) {
        if (same_exe_name(p.name, t)) {
          kept.push_back(std::move(p));
          break;
        }
      }
    }
  }

  std::vector<TopWindow> windows;
  // Records that the window list was already fetched, so the title pass can reuse it.
  bool listed = false;
  if (!kept.empty()) {
    // Several running processes can match the names; the largest window among all of them wins.
    std::set<std::uint32_t> pids;
    for (const ProcessEntry& p : kept) pids.insert(p.pid);
    windows = platform_.top_level_windows();
    listed = true;
    WindowHandle chosen = largest(windows, [&](const TopWindow& w) { return pids.count(w.pid) != 0; });
    if (chosen != 0) {
      std::uint32_t pid = 0;
      for (const TopWindow& w : windows) {
        if (w.window == chosen) pid = w.pid;
      }
      std::string name;
      for (const ProcessEntry& p : kept) {
        if (p.pid == pid) {
          name = std::string(cut_exe_suffix(p.name));
          break;
        }
      }
      return Followed{chosen, std::move(name), pid};
    }
  }

  if (!listed) windows = platform_.top_level_windows();
  std::uint32_t own = platform_.own_pid();
  WindowHandle chosen = largest(windows, [&](const TopWindow& w) {
    // This program's own windows are passed over, even if one carries a game title.
    if (w.pid == own) return false;
    for (std::string_view title : kGameTitles) {
      // The whole title must match, so a longer title that merely contains the game's name does
      // not count.
      if (w.title == title) return true;
    }
    return false;
  });
  if (chosen == 0) return std::nullopt;
  std::uint32_t pid = 0;
  for (const TopWindow& w : windows) {
    if (w.window == chosen) pid = w.pid;
  }
  std::string name;
  // With pid 0, or an owner no longer in the process list, the name stays empty and the window is
  // followed all the same.
  if (pid != 0) {
    for (const ProcessEntry& p : platform_.list_processes()) {
      if (p.pid == pid) {
        name = std::string(cut_exe_suffix(p.name));
        break;
      }
    }
  }
  return Followed{chosen, std::move(name), pid};
}

std::optional<CapturedFrame> GameWindowTracker::capture_area(const GameWindow& window, CaptureRect rect) {
  return platform_.capture_client_area(window.window, rect);
}

bool GameWindowTracker::point_on_game_window(const GameWindow& window, const RelativeRegion& region) {
  // Loaded afresh for each test, since the handle can change; 0 stands for no overlay.
  WindowHandle overlay = overlay_ ? overlay_->load() : 0;
  return brindlet::point_on_game_window(platform_, window, region, overlay);
}

bool point_on_game_window(WindowSystem& windows, const GameWindow& window, const RelativeRegion& region,
                          WindowHandle overlay) {
  // For a width of 1920, a region at 0.25 that is 0.5 wide has its centre at 1920 * (0.25 + 0.25)
  // = 960.
  double dx = static_cast<double>(window.width) * (region.x + region.width * 0.5);
  double dy = static_cast<double>(window.height) * (region.y + region.height * 0.5);
  return client_point_shows_game(windows, window, saturate(dx), saturate(dy), overlay);
}

std::int32_t pixel_coordinate(double v) { return saturate(v); }

bool client_point_shows_game(WindowSystem& windows, const GameWindow& window, std::int32_t x, std::int32_t y,
                             WindowHandle overlay) {
  std::optional<ScreenPoint> corner = windows.client_origin(window.window);
  if (!corner) return false;
  ScreenPoint point{wrapping_add(corner->x, x), wrapping_add(corner->y, y)};
  WindowHandle root = windows.window_at(point);
  if (root == window.window) return true;
  if (root == 0) return false;
  return overlay != 0 && root == overlay;
}

}  // namespace brindlet
