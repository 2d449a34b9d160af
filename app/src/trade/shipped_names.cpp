/*
 * Builds a language's names from files inside the program, reading its rows together with the
 * English stats.
 */
#include "trade/shipped_names.h"

#include <algorithm>

#include "item/names.h"

namespace brindlet {

namespace {

std::optional<std::string> shipped_file(std::string_view language, std::string_view file) {
  const std::string key = std::string(language) + "/" + std::string(file) + ".ndjson";
  auto table = embedded_names_data();
  // A binary search, so the table must be sorted by key; it stops at the first key not below the
  // one asked for, which may be another file's.
  auto it = std::lower_bound(table.begin(), table.end(), key,
                             [](const EmbeddedAsset& a, const std::string& k) { return a.key < k; });
  if (it == table.end() || it->key != key) return std::nullopt;
  return unpacked_bytes(*it);
}

}  // namespace

std::optional<Names> shipped_names(std::string_view language) {
  if (language == "en") return std::nullopt;
  // Looked up first, so a language that is not shipped ends here before any stats are unpacked.
  auto items = shipped_file(language, "items");
  if (!items) return std::nullopt;
  auto stats = shipped_file(language, "stats");
  auto english = shipped_file("en", "stats");
  if (!stats || !english) return std::nullopt;
  auto names = read_names_rows(language, *english, *stats, *items);
  if (!names) return std::nullopt;
  return std::move(*names);
}

}  // namespace brindlet
