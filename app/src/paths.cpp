/*
 * Works out where the program keeps its data and trade cache, and where the game's documents
 * folder lies under Steam's Proton or a Wine prefix. The answers come from an Environment
 * (variable lookup, temporary folder, user id) and from what is on the disk. data_dir and
 * trade_dir try their XDG variable, then HOME, then a private folder in the temporary folder, and
 * names_cache_path builds on trade_dir. Only that private folder is created here; the other paths
 * may name folders that do not exist yet.
 */
#include "paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "store_file.h"

namespace brindlet {

namespace fs = std::filesystem;

namespace {

// Relative to a library folder. It must not begin with a slash, since joining an absolute path
// with the / operator would discard the library.
constexpr const char* kProtonDocuments =
    "steamapps/compatdata/2694490/pfx/drive_c/users/steamuser/Documents/My Games/Path of Exile 2";


bool is_folder(const fs::path& path) {
  // The error_code overload does not throw on a file system error, so a path that cannot be
  // examined counts as no folder.
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// One quoted VDF token starting at `pos` (a '"'); moves `pos` past it.
std::optional<std::string> quoted_token(std::string_view line, size_t& pos) {
  if (pos >= line.size() || line[pos] != '"') return std::nullopt;
  std::string token;
  for (++pos; pos < line.size(); ++pos) {
    char c = line[pos];
    if (c == '"') {
      ++pos;
      return token;
    }
    if (c == '\\' && pos + 1 < line.size()) {
      // The escaped character is consumed here, so an escaped quote does not end the token: "a\"b"
      // gives a"b.
      char next = line[++pos];
      if (next == 'n') token += '\n';
      else if (next == 't') token += '\t';
      else token += next;  // \\ and \" stand for themselves
      continue;
    }
    token += c;
  }
  return std::nullopt;  // unterminated
}

void skip_blanks(std::string_view line, size_t& pos) {
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\r')) ++pos;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Folds ASCII letters only, whatever the locale; other bytes must match exactly.
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The absolute "path" values of a Steam libraryfolders.vdf, in file order.
std::vector<fs::path> vdf_library_paths(const std::string& text) {
  std::vector<fs::path> paths;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a newline runs to the end of the text; start then becomes size + 1 and
    // the loop ends.
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;

    size_t pos = 0;
    skip_blanks(line, pos);
    std::optional<std::string> key = quoted_token(line, pos);
    // Braces and other keys drop out here. For a line holding "path" and "/mnt/games", pos stands
    // just past the first closing quote, and the second token is the value.
    if (!key || !equals_ignoring_case(*key, "path")) continue;
    skip_blanks(line, pos);
    std::optional<std::string> value = quoted_token(line, pos);
    if (!value || value->empty()) continue;
    fs::path path(*value);
    if (path.is_absolute()) paths.push_back(path);
  }
  return paths;
}

// The existing Steam libraries, roots first, each real folder once.
std::vector<fs::path> steam_libraries(const fs::path& home) {
  const fs::path roots[] = {home / ".local/share/Steam", home / ".steam/steam",
                            home / ".steam/root"};
  std::vector<fs::path> candidates;
  for (const fs::path& root : roots) {
    if (is_folder(root)) candidates.push_back(root);
  }
  // Fixed before the loop appends to the same vector, so only the roots' own lists are read, not
  // those of the libraries found. The loop uses an index because push_back may move the elements.
  const size_t root_count = candidates.size();
  for (size_t i = 0; i < root_count; ++i) {
    ReadResult vdf = read_file_bytes(candidates[i] / "steamapps/libraryfolders.vdf");
    if (!vdf.ok()) continue;
    for (fs::path& library : vdf_library_paths(vdf.value())) {
      if (is_folder(library)) candidates.push_back(std::move(library));
    }
  }

  std::vector<fs::path> libraries;
  std::vector<fs::path> seen;
  for (const fs::path& candidate : candidates) {
    std::error_code ec;
    // Resolves symbolic links, so if ~/.steam/steam links to ~/.local/share/Steam the two count as
    // one. The list keeps the first spelling, not the resolved path.
    fs::path real = fs::weakly_canonical(candidate, ec);
    if (ec) real = candidate.lexically_normal();
    bool duplicate = false;
    for (const fs::path& s : seen) duplicate = duplicate || s == real;
    if (duplicate) continue;
    seen.push_back(real);
    libraries.push_back(candidate);
  }
  return libraries;
}

// A user name that is a single path component.

}  // namespace

Environment Environment::process() {
  Environment env;
  env.get = system_env();
  std::error_code ec;
  env.temp = fs::temp_directory_path(ec);
  // Covers a temporary folder setting that names no existing folder.
  if (ec || env.temp.empty()) env.temp = "/tmp";
  // The effective id, because that is the owner mkdir gives a new folder and make_private_folder
  // compares the two.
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
  // Creating first and looking afterwards leaves no gap between a check and the creation. A folder
  // that already exists goes on to the checks below and its mode is not repaired: one with 0755 is
  // refused.
  if (::mkdir(folder.c_str(), 0700) == 0) {
    // The umask may have taken bits away; the folder is ours, so set them.
    if (::chmod(folder.c_str(), 0700) != 0) return false;
  } else if (errno != EEXIST) {
    return false;
  }
  struct stat info {};
  // lstat does not follow a symbolic link, so a link under this name fails the S_ISDIR test even
  // when it leads to a folder.
  if (::lstat(folder.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && static_cast<unsigned long>(info.st_uid) == uid &&
         (info.st_mode & 07777) == 0700;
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
    // With neither slash nor dot allowed, the name stays inside the trade folder: pt-BR gives
    // names-pt-BR.json, while ../x gives nothing.
    bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '-' || c == '_';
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
  // The first library that holds the documents folder wins, so the order from steam_libraries
  // decides between several.
  for (const fs::path& library : libraries) {
    fs::path documents = library / kProtonDocuments;
    if (is_folder(documents)) return documents;
  }

  std::optional<fs::path> prefix = absolute_path_variable(env.get, "WINEPREFIX");
  if (!prefix && home) prefix = *home / ".wine";
  // Calling an empty std::function throws, hence the test of env.get. USER gives way to LOGNAME
  // when it is unset or could not serve as a single folder name.
  if (prefix && env.get) {
    std::optional<std::string> user = env.get("USER");
    if (!user || !is_plain_file_name(*user)) user = env.get("LOGNAME");
    if (user && is_plain_file_name(*user)) {
      fs::path documents =
          *prefix / "drive_c" / "users" / *user / "Documents" / "My Games" / "Path of Exile 2";
      if (is_folder(documents)) return documents;
    }
  }

  // Nothing was found on the disk, so this names the expected place in the first library. Callers
  // can therefore get a path that does not exist.
  if (!libraries.empty()) return libraries.front() / kProtonDocuments;
  return std::nullopt;
}

}  // namespace brindlet
