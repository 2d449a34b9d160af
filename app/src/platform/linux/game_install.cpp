// Where the game lies on Linux, and where a running game's program is.
//
// installed_game_log: in each Steam library (see steam_libraries)
// "steamapps/common/Path of Exile 2", then in the Wine prefix $WINEPREFIX
// (default ~/.wine) the folders "Program Files (x86)" and "Program Files"
// under "Grinding Gear Games/Path of Exile 2" and under
// "Steam/steamapps/common/Path of Exile 2".
//
// game_exe_path: a game under Wine or Proton shows its Windows path as
// argv[0] (/proc/<pid>/cmdline); it is mapped through the process's own
// prefix ($WINEPREFIX, else $STEAM_COMPAT_DATA_PATH/pfx, else $HOME/.wine of
// the process, from /proc/<pid>/environ) and the drive links resolved. An
// absolute argv[0] is taken as it is; otherwise the /proc/<pid>/exe link.
#include "platform/game_install.h"
#include "platform/linux/wine_prefix.h"

#include "base/store_file.h"
#include "platform/linux/steam.h"

namespace brindlet {

namespace fs = std::filesystem;

namespace {

constexpr const char* kGameFolderName = "Path of Exile 2";

std::optional<std::string> read_proc_text(std::uint32_t pid, const char* name) {
  Result<std::string> read = read_file_bytes(fs::path("/proc") / std::to_string(pid) / name);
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
    for (const fs::path& folder :
         {base / "Grinding Gear Games" / kGameFolderName, base / "Steam" / "steamapps" / "common" / kGameFolderName}) {
      if (auto log = client_log_path(folder)) return log;
    }
  }
  return std::nullopt;
}

std::optional<fs::path> wine_prefix_path(std::string_view windows_path, const fs::path& prefix) {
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
      if (auto path = wine_prefix_path(argv0, *prefix)) {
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

}  // namespace brindlet
