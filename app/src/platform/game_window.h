// Finding the game's window: by the game's process names, else by its
// window titles, refreshed on every call and searched for at most once a
// second.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "rules/meter_settings.h"

namespace brindlet {

// Window titles the game's windows carry, tried when no game process has a
// usable window.
inline constexpr std::string_view kGameTitles[] = {"Path of Exile 2", "Path of Exile"};

// The window as a GameWindow, or nullopt when it is gone, minimised or has
// an empty client area.
std::optional<GameWindow> game_window_state(WindowSystem& windows, WindowHandle window, std::string_view process_name,
                                            std::uint32_t pid);

// What the frame analyser needs of the game: the window, pictures of it and
// whether a point of it shows the game.
class GameWindowSource {
 public:
  virtual ~GameWindowSource() = default;
  virtual std::optional<GameWindow> find_game_window() = 0;
  virtual std::optional<CapturedFrame> capture_area(const GameWindow& window, CaptureRect rect) = 0;
  virtual bool point_on_game_window(const GameWindow& window, const RelativeRegion& region) = 0;
};

class GameWindowTracker : public GameWindowSource {
 public:
  using Clock = std::chrono::steady_clock;

  // `overlay` is the program's own overlay window handle, read at each point
  // test; the overlay counts as part of the game there. `now` tells the time
  // the searches are spaced by (none: the steady clock).
  GameWindowTracker(Platform& platform, std::vector<std::string> target_names,
                    const std::atomic<WindowHandle>* overlay = nullptr, std::function<Clock::time_point()> now = {});

  std::optional<GameWindow> find_game_window() override;
  std::optional<CapturedFrame> capture_area(const GameWindow& window, CaptureRect rect) override;
  bool point_on_game_window(const GameWindow& window, const RelativeRegion& region) override;

  const std::vector<std::string>& target_names() const { return target_names_; }
  // Replaces the names and forgets the followed window; the next search
  // stays at its time.
  void set_target_names(std::vector<std::string> names);

  const std::optional<GameWindow>& last_found() const { return last_found_; }
  // The followed window was minimised at the latest call.
  bool minimised() const { return minimised_; }
  bool following() const { return followed_.has_value(); }
  // When the search that the latest call left out, for it came within a
  // second of the last one, may run; none when that call searched or
  // followed a window.
  std::optional<Clock::time_point> search_owed() const { return search_owed_; }
  // The earliest time the next search may run.
  Clock::time_point next_search() const { return next_scan_; }

 private:
  // The window followed between searches, with what the search learnt of its owner.
  struct Followed {
    WindowHandle window = 0;
    std::string process_name;
    std::uint32_t pid = 0;
  };

  std::optional<Followed> search();

  Platform& platform_;
  std::vector<std::string> target_names_;
  const std::atomic<WindowHandle>* overlay_;
  std::function<Clock::time_point()> now_;
  std::optional<GameWindow> last_found_;
  std::optional<Followed> followed_;
  Clock::time_point next_scan_;
  std::optional<Clock::time_point> search_owed_;
  bool minimised_ = false;
};

// Whether the centre of the region (fractions of the client area) shows the
// game: the window taking input there is the game, or the overlay when one
// is given (non-zero).
bool point_on_game_window(WindowSystem& windows, const GameWindow& window, const RelativeRegion& region,
                          WindowHandle overlay);

// A pixel coordinate cut toward zero into the signed 32-bit range; a
// non-number gives 0.
std::int32_t pixel_coordinate(double v);

// Whether the client point (x, y), in pixels, shows the game: the window
// taking input there is the game, or the overlay when one is given.
bool client_point_shows_game(WindowSystem& windows, const GameWindow& window, std::int32_t x, std::int32_t y,
                             WindowHandle overlay);

}  // namespace brindlet
