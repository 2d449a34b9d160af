/*
 * Lists files by extension, reads one as checked text and turns its path into a key. Listing opens
 * no file, so what it finds may still be refused by read_text_file: a link, a file over the size
 * limit or one that is not UTF-8.
 */
#include "builds/file_walk.h"

#include <algorithm>
#include <system_error>

#include "base/ascii_text.h"
#include "base/json.h"
#include "base/store_file.h"
#include "base/unicode_text.h"

namespace brindlet {

namespace fs = std::filesystem;

namespace {

// The extension is given without its dot: for "build", "a.BUILD" matches and ".build" does not.
bool has_extension(const fs::path& path, std::string_view extension) {
  const std::string name = path.filename().string();
  if (name == "..") return false;
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  return equals_ascii_nocase(std::string_view(name).substr(dot + 1), extension);
}

void walk(const fs::path& folder, std::string_view extension, int depth, std::vector<fs::path>& found) {
  std::vector<fs::path> entries;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    entries.push_back(it->path());
  }
  // A failed step turns the iterator into the end one, so the loop stops as if complete; this
  // check is what drops the partial listing.
  if (ec) return;
  // Directory order is unspecified; sorting makes the cut at the file limit fall predictably.
  std::sort(entries.begin(), entries.end());

  for (const fs::path& entry : entries) {
    if (found.size() >= kMostListedFiles) return;
    std::error_code status_ec;
    // Links are not followed, so a link back to a parent folder cannot make the walk go round.
    const fs::file_status status = fs::symlink_status(entry, status_ec);
    if (!status_ec && fs::is_directory(status)) {
      if (depth > 1) walk(entry, extension, depth - 1, found);
      continue;
    }
    if (has_extension(entry, extension)) found.push_back(entry);
  }
}

bool is_utf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (next_code_point(text, pos) < 0) return false;
  }
  return true;
}

}  // namespace

std::vector<fs::path> list_files(const fs::path& folder, std::string_view extension, int depth) {
  std::vector<fs::path> found;
  walk(folder, extension, depth, found);
  return found;
}

std::optional<std::string> read_text_file(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(path, ec)) || ec) return std::nullopt;
  Result<std::string> bytes = read_file_bytes_at_most(path, kBuildFileBytes);
  if (!bytes || !is_utf8(*bytes)) return std::nullopt;
  return std::move(*bytes);
}

// For the folder /a and the file /a/b/c.build the key is b/c.build.
std::string file_key(const fs::path& folder, const fs::path& path) {
  fs::path relative = path.lexically_relative(folder);
  if (relative.empty() || *relative.begin() == "..") return lossy_utf8(path.string());
  std::string key;
  for (const fs::path& part : relative) {
    if (!key.empty()) key += '/';
    key += part.string();
  }
  return lossy_utf8(key);
}

std::string file_stem_text(const fs::path& path) { return lossy_utf8(path.stem().string()); }

}  // namespace brindlet
