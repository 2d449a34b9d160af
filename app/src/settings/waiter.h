// The start-with-game waiter: a window-less process started by the autostart
// entry. It polls the running processes every two seconds and launches the
// program with "--with-game=<unix seconds>" each time the game starts, until
// the autostart entry is removed or disabled.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/processes.h"
#include "platform/waiter_lock.h"

namespace brindlet {

// True for the waiter's command line: exactly four entries (program, option,
// identifier, settings path) with entry 1 exactly "--wait-for-game".
bool is_waiter_command_line(const std::vector<std::string>& args);

// The game's executable names from the settings file, loaded as at start-up;
// the default list when the file cannot be loaded.
std::vector<std::string> load_target_processes(const std::filesystem::path& settings_path);

// The argument a launch carries: "--with-game=" and the seconds, 0 for a time
// before 1970.
std::string with_game_argument(std::int64_t unix_seconds);

// Everything the waiter does to the outside world.
struct WaiterDeps {
  std::function<bool(std::string_view identifier)> autostart_enabled;
  std::function<std::vector<std::string>(const std::filesystem::path& settings_path)> load_targets;
  std::function<std::vector<ProcessEntry>()> list_processes;
  std::function<std::optional<std::filesystem::path>()> current_exe;
  // Starts the program with one argument; true when it started.
  std::function<bool(const std::filesystem::path& program, const std::string& argument)> launch;
  std::function<std::int64_t()> now_seconds;
  std::function<void(std::chrono::milliseconds)> sleep;
  std::optional<std::filesystem::path> lock_folder;  // none: no folder for the lock

  // The real pieces: the system's process list, the start-with-game entry,
  // the settings file, a detached launch, the wall clock and a real sleep.
  static WaiterDeps system();
};

inline constexpr std::chrono::milliseconds kWaiterPollInterval{2000};

enum class WaiterEnd {
  lock_unavailable,  // another waiter runs for the identifier
  lock_unusable,     // the lock cannot be used: this waiter cannot run
  autostart_off,     // the autostart entry was removed or disabled
};

// The waiter loop, given the identifier and the settings path from the
// command line. Returns when the waiter ends; `why` then says, for
// lock_unusable, what is wrong with the lock (the process ends with a
// failure status for that end only).
WaiterEnd wait_for_game(std::string_view identifier, const std::filesystem::path& settings_path, WaiterDeps& deps,
                        std::string* why = nullptr);

}  // namespace brindlet
