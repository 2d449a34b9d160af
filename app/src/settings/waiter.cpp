#include "settings/waiter.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
  ConfigLoad loaded = load_config(settings_path);
  if (!loaded) return default_target_processes();
  return std::move(loaded).value().target_processes;
}

std::string with_game_argument(std::int64_t unix_seconds) {
  return "--with-game=" + std::to_string(unix_seconds < 0 ? 0 : unix_seconds);
}

std::optional<WaiterLock> WaiterLock::take(std::string_view identifier,
                                           const std::filesystem::path& folder) {
  if (!is_plain_file_name(identifier)) return std::nullopt;
  std::filesystem::path file = folder / (std::string(identifier) + "-waiting");
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::nullopt;
  WaiterLock lock(fd);
  // In a shared temporary folder someone else could have made the file and
  // hold it locked; only a regular file of our own counts.
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
    return std::nullopt;
  }
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return std::nullopt;
  return lock;
}

WaiterLock::WaiterLock(WaiterLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

WaiterLock& WaiterLock::operator=(WaiterLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

WaiterLock::~WaiterLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::filesystem::path waiter_lock_folder(const EnvLookup& env) {
  std::optional<std::string> runtime = env("XDG_RUNTIME_DIR");
  if (runtime && !runtime->empty() && (*runtime)[0] == '/') return *runtime;
  std::error_code ec;
  std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  if (ec) return "/tmp";
  return temp;
}

WaiterDeps WaiterDeps::system() {
  WaiterDeps deps;
  deps.autostart_enabled = [](std::string_view identifier) {
    return brindlet::autostart_enabled(identifier);
  };
  deps.load_targets = load_target_processes;
  deps.list_processes = brindlet::list_processes;
  deps.current_exe = current_exe_path;
  deps.launch = [](const std::filesystem::path& program, const std::string& argument) {
    return launch_detached(program, {argument}).ok();
  };
  deps.now_seconds = unix_seconds_now;
  deps.sleep = [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); };
  deps.lock_folder = waiter_lock_folder(system_env());
  return deps;
}

WaiterEnd wait_for_game(std::string_view identifier, const std::filesystem::path& settings_path,
                        WaiterDeps& deps) {
  std::optional<WaiterLock> lock = WaiterLock::take(identifier, deps.lock_folder);
  if (!lock) return WaiterEnd::lock_unavailable;

  bool was_running = false;
  std::vector<std::string> names;
  while (true) {
    if (!deps.autostart_enabled(identifier)) return WaiterEnd::autostart_off;
    std::vector<std::string> targets = deps.load_targets(settings_path);
    names.clear();
    for (ProcessEntry& process : deps.list_processes()) names.push_back(std::move(process.name));
    bool running = any_target_running(names, targets);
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
