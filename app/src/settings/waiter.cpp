/*
 * Watches for the game from a background process and launches the program each time the game
 * appears. wait_for_game takes the lock, then loops over check, list, compare and sleep, reaching
 * the system only through WaiterDeps.
 */
#include "settings/waiter.h"

#include <cerrno>
#include <thread>

#include "platform/autostart.h"
#include "settings/settings_load.h"

#include "game/exe_names.h"

namespace brindlet {

bool is_waiter_command_line(const std::vector<std::string>& args) {
  return args.size() == 4 && args[1] == "--wait-for-game";
}

std::vector<std::string> load_target_processes(const std::filesystem::path& settings_path) {
  Result<AppConfig> loaded = load_config(settings_path);
  // A file that can't be loaded does not stop the waiter; it goes on with the default names.
  if (!loaded) return default_target_processes();
  return std::move(loaded).value().target_processes;
}

std::string with_game_argument(std::int64_t unix_seconds) {
  // 90 gives "--with-game=90", and -5 gives "--with-game=0".
  return "--with-game=" + std::to_string(unix_seconds < 0 ? 0 : unix_seconds);
}

WaiterDeps WaiterDeps::system() {
  WaiterDeps deps;
  deps.autostart_enabled = [](std::string_view identifier) { return brindlet::autostart_enabled(identifier); };
  deps.load_targets = load_target_processes;
  deps.list_processes = brindlet::list_processes;
  deps.current_exe = current_exe_path;
  deps.launch = [](const std::filesystem::path& program, const std::string& argument) {
    return launch_detached(program, {argument}).ok();
  };
  deps.now_seconds = unix_seconds_now;
  deps.sleep = [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); };
  deps.lock_folder = waiter_lock_folder();
  return deps;
}

WaiterEnd wait_for_game(std::string_view identifier, const std::filesystem::path& settings_path, WaiterDeps& deps,
                        std::string* why) {
  if (!deps.lock_folder) {
    if (why) *why = "no private folder for its lock";
    return WaiterEnd::lock_unusable;
  }
  // This local holds the lock attempt until the function returns, so it spans the whole loop.
  WaiterLockAttempt lock = attempt_waiter_lock(identifier, *deps.lock_folder);
  if (!lock.lock) {
    // No lock and no problem text means another waiter has it; only a real problem fills `why`.
    if (lock.problem.empty()) return WaiterEnd::lock_unavailable;
    if (why) *why = lock.problem;
    return WaiterEnd::lock_unusable;
  }

  // Starts false, so a game already running at the first poll also causes a launch.
  bool was_running = false;
  std::vector<std::string> names;
  while (true) {
    // Checked first in each round, so once the entry is off no further launch follows.
    if (!deps.autostart_enabled(identifier)) return WaiterEnd::autostart_off;
    // Read again in each round, so edited game names count from the next poll.
    std::vector<std::string> targets = deps.load_targets(settings_path);
    names.clear();
    for (ProcessEntry& process : deps.list_processes()) names.push_back(std::move(process.name));
    bool running = any_target_running(names, targets);
    // Only the step from absent to present launches: polls of no, yes, yes, no, yes give two
    // launches.
    if (running && !was_running) {
      if (std::optional<std::filesystem::path> program = deps.current_exe()) {
        deps.launch(*program, with_game_argument(deps.now_seconds()));
      }
    }
    was_running = running;
    deps.sleep(kWaiterPollInterval);
  }
}

}  // namespace brindlet
