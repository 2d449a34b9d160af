#include "trade/names_load.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>

#include "base/store_file.h"
#include "item/names.h"
#include "trade/shipped_names.h"

namespace brindlet {

namespace {

bool plain_code(std::string_view language) {
  if (language.empty()) return false;
  return std::all_of(language.begin(), language.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

std::optional<std::filesystem::path> names_file(const DataLoads& app, std::string_view language) {
  if (!app.folder) return std::nullopt;
  return *app.folder / ("names-" + std::string(language) + ".json");
}

// The names data of the cache file, when it reads and is of the language.
std::optional<Names> cached_names(const std::filesystem::path& path, std::string_view language) {
  auto text = read_file_bytes_at_most(path, kMostNamesCacheBytes);
  if (!text) return std::nullopt;
  auto names = read_names_cache(*text);
  if (!names || names->language != language) return std::nullopt;
  return std::move(*names);
}

// A refresh whose result nobody waits for; without a thread there is none.
void start_refresh(const DataLoads& app, const std::shared_ptr<Shared>& shared, std::string_view language) {
  if (app.names_data.empty()) return;
  try {
    std::thread([app, shared, code = std::string(language)] { (void)read_names_file(app, *shared, code); }).detach();
  } catch (const std::system_error&) {
  }
}

}  // namespace

std::shared_ptr<const Names> names_for_language(const DataLoads& app, std::shared_ptr<Shared> shared,
                                                std::string_view language) {
  if (!plain_code(language)) return nullptr;
  const std::optional<std::filesystem::path> path = names_file(app, language);
  std::shared_ptr<const Names> found;
  std::shared_ptr<const Names> old;  // let go after the lock
  shared->trade.names_cache.with([&](std::shared_ptr<const Names>& cache) {
    if (cache && cache->language == language) {
      found = cache;
      return;
    }
    bool refresh = true;
    if (auto names = path ? cached_names(*path, language) : std::nullopt) {
      found = std::make_shared<const Names>(std::move(*names));
      refresh = !written_within(*path, kNamesFileFresh);
    } else if (auto shipped = shipped_names(language)) {
      found = std::make_shared<const Names>(std::move(*shipped));
    } else {
      return;
    }
    old = std::exchange(cache, found);
    if (refresh) start_refresh(app, shared, language);
  });
  return found;
}

std::shared_ptr<const Names> read_names_file(const DataLoads& app, Shared& shared, std::string_view language) {
  return load_names_file(app, shared, language).names;
}

LoadedNames load_names_file(const DataLoads& app, Shared& shared, std::string_view language) {
  if (!plain_code(language) || app.names_data.empty()) return {nullptr, true};
  // Only the language's own files tell whether the repository has it; a
  // missing English file is the repository's fault, not the language's.
  auto english = download_names_data(app, "en", "stats");
  if (!english) return {};
  auto stats = download_names_data(app, language, "stats");
  if (!stats) return {nullptr, stats.kind() == ErrorKind::not_found};
  auto items = download_names_data(app, language, "items");
  if (!items) return {nullptr, items.kind() == ErrorKind::not_found};
  auto names = read_names_rows(language, *english, *stats, *items);
  if (!names) return {};
  // A download cut short at a line end reads as rows like a whole one, and
  // a short one would stand alone for a week: what it lacks comes from the
  // shipped copy, its own entries winning.
  if (auto shipped = shipped_names(language)) add_missing_names(*names, std::move(*shipped));
  // Nor is data kept that the next start would refuse to read.
  if (names_beyond_bounds(*names)) return {};
  const std::string text = write_names_cache(*names);
  if (text.size() > kMostNamesCacheBytes) return {};
  // Data that can't be kept still serves until the cache moves on.
  if (auto path = names_file(app, language)) (void)write_cache_bytes(*path, text);
  auto built = std::make_shared<const Names>(std::move(*names));
  std::shared_ptr<const Names> old;
  shared.trade.names_cache.with([&](std::shared_ptr<const Names>& cache) { old = std::exchange(cache, built); });
  return {built, false};
}

Result<std::string> download_names_data(const DataLoads& app, std::string_view language, std::string_view file) {
  return download_data_file(app.names_data + std::string(language) + "/" + std::string(file) + ".ndjson", app.stop,
                            kMostNamesFileBytes);
}

}  // namespace brindlet
