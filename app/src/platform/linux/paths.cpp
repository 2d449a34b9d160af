// Linux rules:
// - Data folder: $XDG_DATA_HOME/<identifier>, else $HOME/.local/share/<identifier>
//   (a variable that is unset, empty or not an absolute path is ignored), else
//   the private folder "<tmp>/brindlet-<uid>".
// - Trade data folder: $XDG_CACHE_HOME/brindlet/trade (else
//   $HOME/.cache/brindlet/trade); without a cache home
//   "<tmp>/brindlet-<uid>/trade".
// - <tmp> is the system's temporary folder, which honours TMPDIR; the uid is
//   the effective user id. A private folder is one owned by that uid with
//   mode 0700 exactly.
// - Game documents: the game runs under Proton or Wine, so its "Documents"
//   folder lies inside a Windows prefix. The first that exists of:
//    1. in each Steam library, the Proton prefix of the game:
//       steamapps/compatdata/2694490/pfx/drive_c/users/steamuser/Documents/My Games/Path of Exile 2
//       The libraries are those of steam_libraries (linux/steam.h);
//    2. the Wine prefix $WINEPREFIX (default ~/.wine):
//       drive_c/users/<$USER, else $LOGNAME>/Documents/My Games/Path of Exile 2.
//   When none exists, the Proton path of the first Steam library found; when
//   there is no Steam library either, nothing.
// - Path of Building exports: "Path of Building (PoE2)/Builds" in the first
//   that exists of the user's Documents folder (XDG_DOCUMENTS_DIR of
//   $XDG_CONFIG_HOME/user-dirs.dirs, else $HOME/Documents) and the Wine
//   prefix's drive_c/users/<$USER, else $LOGNAME>/Documents, for the tool run
//   under Wine; when neither exists, the one in the user's Documents folder.
// - Downloads: XDG_DOWNLOAD_DIR of $XDG_CONFIG_HOME/user-dirs.dirs (else
//   ~/.config/user-dirs.dirs), a quoted "$HOME/..." or absolute path; else
//   $HOME/Downloads.
#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/ascii_text.h"
#include "base/store_file.h"
#include "platform/linux/steam.h"

namespace brindlet {

namespace fs = std::filesystem;

namespace {

constexpr const char* kProtonDocuments =
    "steamapps/compatdata/2694490/pfx/drive_c/users/steamuser/Documents/My Games/Path of Exile 2";

bool is_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// The Windows user name inside a Wine prefix: $USER, else $LOGNAME, when it
// is one plain path component.
std::optional<std::string> wine_user(const Environment& env) {
  if (!env.get) return std::nullopt;
  std::optional<std::string> user = env.get("USER");
  if (!user || !is_plain_file_name(*user)) user = env.get("LOGNAME");
  if (user && is_plain_file_name(*user)) return user;
  return std::nullopt;
}

// A folder of the desktop's user-dirs.dirs (`key`="$HOME/Folder" or
// `key`="/absolute/folder"); nothing when the file does not name it so.
std::optional<fs::path> xdg_user_dir(const Environment& env, const fs::path& home, std::string_view key) {
  std::optional<fs::path> config = absolute_path_variable(env.get, "XDG_CONFIG_HOME");
  if (!config) config = home / ".config";
  auto text = read_file_bytes_at_most(*config / "user-dirs.dirs", 1 << 16);
  if (!text) return std::nullopt;
  std::optional<fs::path> found;
  std::string_view rest = *text;
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string_view line = trim_ascii(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.starts_with(key) || !line.substr(key.size()).starts_with("=\"")) continue;
    std::string_view quoted = line.substr(key.size() + 2);
    std::string value;
    bool closed = false;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
      if (quoted[i] == '\\' && i + 1 < quoted.size()) {
        value += quoted[++i];
      } else if (quoted[i] == '"') {
        closed = true;
        break;
      } else {
        value += quoted[i];
      }
    }
    // A NUL would end the path early when it is handed to the system.
    if (!closed || value.find('\0') != std::string::npos) continue;
    // The later line counts, as in the desktop's own reader.
    if (value == "$HOME") {
      found = home;
    } else if (value.starts_with("$HOME/")) {
      found = home / value.substr(6);
    } else if (value.starts_with('/')) {
      found = fs::path(value);
    }
  }
  return found;
}

}  // namespace

Environment Environment::process() {
  Environment env;
  env.get = system_env();
  std::error_code ec;
  env.temp = fs::temp_directory_path(ec);
  if (ec || env.temp.empty()) env.temp = "/tmp";
  env.uid = ::geteuid();
  return env;
}

namespace {

// The private folder of this user in the temporary folder, or nothing when it
// is not (or cannot be made) a folder only this user can reach.
std::optional<fs::path> private_temp_folder(const Environment& env) {
  fs::path base = env.temp / ("brindlet-" + std::to_string(env.uid));
  if (!make_private_folder(base, env.uid)) return std::nullopt;
  return base;
}

}  // namespace

std::optional<fs::path> data_dir(const Environment& env) {
  if (auto xdg = absolute_path_variable(env.get, "XDG_DATA_HOME")) return *xdg / BRINDLET_IDENTIFIER;
  if (auto home = absolute_path_variable(env.get, "HOME")) {
    return *home / ".local" / "share" / BRINDLET_IDENTIFIER;
  }
  return private_temp_folder(env);
}

bool make_private_folder(const fs::path& folder, unsigned long uid) {
  if (::mkdir(folder.c_str(), 0700) == 0) {
    // The umask may have taken bits away; the folder is ours, so set them.
    if (::chmod(folder.c_str(), 0700) != 0) return false;
  } else if (errno != EEXIST) {
    return false;
  }
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && static_cast<unsigned long>(info.st_uid) == uid && (info.st_mode & 07777) == 0700;
}

std::optional<fs::path> trade_dir(const Environment& env) {
  if (auto xdg = absolute_path_variable(env.get, "XDG_CACHE_HOME")) return *xdg / "brindlet" / "trade";
  if (auto home = absolute_path_variable(env.get, "HOME")) return *home / ".cache" / "brindlet" / "trade";
  auto base = private_temp_folder(env);
  if (!base) return std::nullopt;
  return *base / "trade";
}

std::optional<fs::path> names_cache_path(std::string_view language, const Environment& env) {
  if (language.empty()) return std::nullopt;
  for (char c : language) {
    bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!allowed) return std::nullopt;
  }
  std::optional<fs::path> trade = trade_dir(env);
  if (!trade) return std::nullopt;
  return *trade / ("names-" + std::string(language) + ".json");
}

std::optional<fs::path> game_documents_dir(const Environment& env) {
  std::optional<fs::path> home = absolute_path_variable(env.get, "HOME");

  std::vector<fs::path> libraries;
  if (home) libraries = steam_libraries(*home);
  for (const fs::path& library : libraries) {
    fs::path documents = library / kProtonDocuments;
    if (is_folder(documents)) return documents;
  }

  std::optional<fs::path> prefix = absolute_path_variable(env.get, "WINEPREFIX");
  if (!prefix && home) prefix = *home / ".wine";
  if (prefix) {
    if (std::optional<std::string> user = wine_user(env)) {
      fs::path documents = *prefix / "drive_c" / "users" / *user / "Documents" / "My Games" / "Path of Exile 2";
      if (is_folder(documents)) return documents;
    }
  }

  if (!libraries.empty()) return libraries.front() / kProtonDocuments;
  return std::nullopt;
}

std::optional<fs::path> pob_builds_folder(const Environment& env) {
  std::optional<fs::path> home = absolute_path_variable(env.get, "HOME");
  if (!home) return std::nullopt;
  const fs::path builds = fs::path("Path of Building (PoE2)") / "Builds";

  std::optional<fs::path> documents = xdg_user_dir(env, *home, "XDG_DOCUMENTS_DIR");
  fs::path own = (documents ? *documents : *home / "Documents") / builds;
  if (is_folder(own)) return own;

  std::optional<fs::path> prefix = absolute_path_variable(env.get, "WINEPREFIX");
  if (!prefix) prefix = *home / ".wine";
  if (std::optional<std::string> user = wine_user(env)) {
    fs::path wine = *prefix / "drive_c" / "users" / *user / "Documents" / builds;
    if (is_folder(wine)) return wine;
  }
  return own;
}

std::optional<fs::path> downloads_dir(const Environment& env) {
  std::optional<fs::path> home = absolute_path_variable(env.get, "HOME");
  if (!home) return std::nullopt;
  if (auto named = xdg_user_dir(env, *home, "XDG_DOWNLOAD_DIR")) return named;
  return *home / "Downloads";
}

}  // namespace brindlet
