#include "recap/game_log.h"
#include "base/ascii_text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "base/json.h"
#include "platform/steam.h"
#include "base/store_file.h"

namespace brindlet {

namespace fs = std::filesystem;

namespace {

constexpr const char* kGameFolderName = "Path of Exile 2";

bool is_log_file(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool has_control_character(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) < 0x20) return true;
  }
  return false;
}

std::optional<std::string> read_proc_text(std::uint32_t pid, const char* name) {
  ReadResult read = read_file_bytes(fs::path("/proc") / std::to_string(pid) / name);
  if (!read.ok()) return std::nullopt;
  return std::move(read).value();
}

// A variable of a NUL-separated environment block.
std::optional<std::string> environ_value(std::string_view block, std::string_view name) {
  while (!block.empty()) {
    std::size_t end = block.find('\0');
    std::string_view entry = block.substr(0, end);
    block = end == std::string_view::npos ? std::string_view{} : block.substr(end + 1);
    if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=') {
      return std::string(entry.substr(name.size() + 1));
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> client_log_path(const fs::path& folder) {
  for (const char* name : {"Client.txt", "LatestClient.txt"}) {
    fs::path candidate = folder / "logs" / name;
    if (is_log_file(candidate)) return candidate;
  }
  return std::nullopt;
}

fs::path game_folder_file(const fs::path& settings_path) {
  return settings_path.parent_path() / kGameFolderFile;
}

std::optional<fs::path> read_game_folder_file(const fs::path& file) {
  ReadResult read = read_file_bytes(file);
  if (!read.ok()) return std::nullopt;
  const std::string& bytes = read.value();
  if (lossy_utf8(bytes) != bytes) return std::nullopt;  // not UTF-8
  std::string_view text = trim_ascii(bytes);
  if (text.empty() || has_control_character(text)) return std::nullopt;
  fs::path folder(text);
  if (!folder.is_absolute()) return std::nullopt;
  return folder;
}

std::optional<fs::path> installed_game_log(const Environment& env) {
  std::optional<fs::path> home = absolute_path_variable(env.get, "HOME");
  if (home) {
    for (const fs::path& library : steam_libraries(*home)) {
      if (auto log = client_log_path(library / "steamapps" / "common" / kGameFolderName)) return log;
    }
  }
  std::optional<fs::path> prefix = absolute_path_variable(env.get, "WINEPREFIX");
  if (!prefix && home) prefix = *home / ".wine";
  if (!prefix) return std::nullopt;
  for (const char* programs : {"Program Files (x86)", "Program Files"}) {
    fs::path base = *prefix / "drive_c" / programs;
    for (const fs::path& folder : {base / "Grinding Gear Games" / kGameFolderName,
                                   base / "Steam" / "steamapps" / "common" / kGameFolderName}) {
      if (auto log = client_log_path(folder)) return log;
    }
  }
  return std::nullopt;
}

std::optional<fs::path> wine_unix_path(std::string_view windows_path, const fs::path& prefix) {
  if (windows_path.size() < 3 || windows_path[1] != ':' || (windows_path[2] != '\\' && windows_path[2] != '/')) {
    return std::nullopt;
  }
  char drive = windows_path[0];
  if (drive >= 'A' && drive <= 'Z') drive = static_cast<char>(drive - 'A' + 'a');
  if (drive < 'a' || drive > 'z') return std::nullopt;
  fs::path path = prefix / "dosdevices" / (std::string(1, drive) + ":");
  std::string_view rest = windows_path.substr(3);
  while (!rest.empty()) {
    std::size_t cut = rest.find_first_of("\\/");
    std::string_view part = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
    if (part.empty() || part == ".") continue;
    path /= std::string(part);
  }
  return path;
}

std::optional<fs::path> game_exe_path(std::uint32_t pid) {
  if (std::optional<std::string> cmdline = read_proc_text(pid, "cmdline")) {
    std::string argv0 = cmdline->substr(0, cmdline->find('\0'));
    if (!argv0.empty() && argv0[0] == '/') return fs::path(argv0);
    std::optional<std::string> environ = read_proc_text(pid, "environ");
    std::optional<fs::path> prefix;
    if (environ) {
      if (auto wine = environ_value(*environ, "WINEPREFIX"); wine && !wine->empty() && (*wine)[0] == '/') {
        prefix = fs::path(*wine);
      } else if (auto compat = environ_value(*environ, "STEAM_COMPAT_DATA_PATH");
                 compat && !compat->empty() && (*compat)[0] == '/') {
        prefix = fs::path(*compat) / "pfx";
      } else if (auto home = environ_value(*environ, "HOME"); home && !home->empty() && (*home)[0] == '/') {
        prefix = fs::path(*home) / ".wine";
      }
    }
    if (prefix) {
      if (auto path = wine_unix_path(argv0, *prefix)) {
        // Through the drive links to the real folder, which is what gets
        // written to game-folder.txt.
        std::error_code ec;
        fs::path real = fs::weakly_canonical(*path, ec);
        return ec ? *path : real;
      }
    }
  }
  std::error_code ec;
  fs::path exe = fs::read_symlink(fs::path("/proc") / std::to_string(pid) / "exe", ec);
  if (ec || exe.empty()) return std::nullopt;
  return exe;
}

std::optional<RunningGame> tracked_game(Shared& shared) {
  std::optional<GameWindow> window = shared.game_window.copy();
  if (!window || window->pid == 0) return std::nullopt;
  return RunningGame{window->window, window->pid};
}

GameLogSources GameLogSources::system(Shared& shared) {
  GameLogSources sources;
  sources.running_game = [&shared] { return tracked_game(shared); };
  sources.game_exe = game_exe_path;
  sources.installed_log = [] { return installed_game_log(Environment::process()); };
  sources.now = [] { return std::chrono::steady_clock::now(); };
  return sources;
}

GameLogFollower::GameLogFollower(Shared& shared, EventSender& events, GameLogSources sources)
    : shared_(shared),
      events_(events),
      sources_(std::move(sources)),
      folder_file_(game_folder_file(shared.settings_path)) {
  if (auto folder = read_game_folder_file(folder_file_)) candidate_ = client_log_path(*folder);
  last_folder_read_ = sources_.now();
}

void GameLogFollower::examine_running_game() {
  if (!sources_.running_game) return;
  std::optional<RunningGame> game = sources_.running_game();
  if (!game || examined_window_ == game->window) return;
  // Each game window is looked at once, whatever comes of it.
  examined_window_ = game->window;
  if (!sources_.game_exe) return;
  std::optional<fs::path> exe = sources_.game_exe(game->pid);
  if (!exe) return;
  fs::path folder = exe->parent_path();
  std::optional<fs::path> log = client_log_path(folder);
  if (!log || (candidate_ && *candidate_ == *log)) return;
  // A failed write is of no consequence: the new candidate is used all the same.
  (void)write_store_bytes(folder_file_, folder.string(), "txt.tmp", false);
  candidate_ = std::move(log);
}

void GameLogFollower::pass() {
  if (retry_due_ && sources_.now() - last_folder_read_ >= kGameFolderRetry) {
    retry_due_ = false;
    last_folder_read_ = sources_.now();
    examined_window_.reset();
    if (!candidate_) {
      if (auto folder = read_game_folder_file(folder_file_)) candidate_ = client_log_path(*folder);
    }
  }
  examine_running_game();
  if (!candidate_ && sources_.installed_log) candidate_ = sources_.installed_log();

  LogPass result;
  bool looked_before = false;
  shared_.log_state.with([&](GameLog& log) {
    result = read_log_pass(log, candidate_);
    looked_before = log.looked;
    log.looked = true;
  });
  if (result.outcome == LogPassOutcome::failed) {
    candidate_.reset();
    retry_due_ = true;
  }
  if (!looked_before || result.recognised) (void)emit(events_, "log");
}

void follow_game_log(Shared& shared, EventSender& events, GameLogSources sources) {
  GameLogFollower follower(shared, events, std::move(sources));
  constexpr std::chrono::milliseconds kStep{50};
  while (!shared.quitting.load()) {
    follower.pass();
    // Sleeps in short steps so that a quit ends the thread at once.
    for (auto slept = std::chrono::milliseconds{0}; slept < kLogPassInterval && !shared.quitting.load();
         slept += kStep) {
      std::this_thread::sleep_for(kStep);
    }
  }
}

}  // namespace brindlet
