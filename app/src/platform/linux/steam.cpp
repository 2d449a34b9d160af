#include "platform/linux/steam.h"

#include <optional>
#include <string_view>

#include "base/store_file.h"

namespace brindlet {

namespace fs = std::filesystem;

namespace {

bool is_folder(const fs::path& path) {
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
      char next = line[++pos];
      if (next == 'n')
        token += '\n';
      else if (next == 't')
        token += '\t';
      else
        token += next;  // \\ and \" stand for themselves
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
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::vector<fs::path> vdf_library_paths(const std::string& text) {
  std::vector<fs::path> paths;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;

    size_t pos = 0;
    skip_blanks(line, pos);
    std::optional<std::string> key = quoted_token(line, pos);
    if (!key || !equals_ignoring_case(*key, "path")) continue;
    skip_blanks(line, pos);
    std::optional<std::string> value = quoted_token(line, pos);
    if (!value || value->empty()) continue;
    fs::path path(*value);
    if (path.is_absolute()) paths.push_back(path);
  }
  return paths;
}

std::vector<fs::path> steam_libraries(const fs::path& home) {
  const fs::path roots[] = {home / ".local/share/Steam", home / ".steam/steam", home / ".steam/root"};
  std::vector<fs::path> candidates;
  for (const fs::path& root : roots) {
    if (is_folder(root)) candidates.push_back(root);
  }
  const size_t root_count = candidates.size();
  for (size_t i = 0; i < root_count; ++i) {
    Result<std::string> vdf = read_file_bytes(candidates[i] / "steamapps/libraryfolders.vdf");
    if (!vdf.ok()) continue;
    for (fs::path& library : vdf_library_paths(vdf.value())) {
      if (is_folder(library)) candidates.push_back(std::move(library));
    }
  }

  std::vector<fs::path> libraries;
  std::vector<fs::path> seen;
  for (const fs::path& candidate : candidates) {
    std::error_code ec;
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

}  // namespace brindlet
