// Getting the names data of a game language for the price check: from
// memory when the last one held is of that language, else from its cache
// file "names-<code>.json" in the trade data folder, else from the names
// data shipped in the program, and by downloading its rows from the
// community names repository (kNamesDataBase, or BRINDLET_NAMES_DATA). A
// cache file a week old or more, or shipped data, is used at once while a
// thread downloads a new file. A download that does not read never replaces
// the file there is.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "item/language.h"
#include "shell/shared.h"
#include "trade/data_loads.h"

namespace brindlet {

// A cache file written this long ago or earlier gets a refresh.
inline constexpr std::chrono::seconds kNamesFileFresh{604'800};

// The names data of `language` without a download on the calling thread;
// null when there is none. Holds the `names_cache` lock for the whole call,
// so a second caller for the same language finds what the first one read.
// A language code of anything but ASCII letters, digits, '-' and '_' gets
// null: the code comes from item text and must never pick a file or path.
std::shared_ptr<const Names> names_for_language(const DataLoads& app, std::shared_ptr<Shared> shared,
                                                std::string_view language);

// What a blocking load gives: the names data, or none. `lacking`: none
// because the names data has no such language (no repository to ask beyond
// the shipped data, or the repository has no files of the language), which
// another try will not change; otherwise the downloads failed this time.
struct LoadedNames {
  std::shared_ptr<const Names> names;
  bool lacking = false;
};

// read_names_file, with why it gave nothing.
LoadedNames load_names_file(const DataLoads& app, Shared& shared, std::string_view language);

// Downloads the English stats, the language's stats and its items, in that
// order (the first failure ends the call), builds the names data, adds what
// the shipped data of the language has and the download lacks, writes the
// cache file (a failed write is ignored) and puts the data in
// `names_cache`. Null when there is no repository address, a download fails
// or is over kMostNamesFileBytes, the rows give nothing or the data would
// be beyond its bounds (item/names.h); then nothing is written. Blocks for
// the downloads, with no lock held.
std::shared_ptr<const Names> read_names_file(const DataLoads& app, Shared& shared, std::string_view language);

// The body of "<code>/<file>.ndjson" below the repository's address.
Result<std::string> download_names_data(const DataLoads& app, std::string_view language, std::string_view file);

}  // namespace brindlet
