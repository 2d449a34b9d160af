// Where the program keeps its files and where the game keeps its documents.
//
// - Data folder: the user's folder for the program's data, named from the
//   program's identifier; without one, the user's private folder in the
//   temporary folder (see below).
// - Trade data folder: a cache, so it lives in the user's cache folder
//   rather than in the data folder; without one, "trade" in the private
//   temporary folder.
// - The private temporary folder is used only when it is a folder that no
//   other user can reach (made so when missing; see make_private_folder),
//   so that no other user can plant files in it; otherwise there is no such
//   folder (no data folder; no trade data folder, so caching is off).
//
// Which variables and folders these are is the platform body's. Every
// function reads its environment from an Environment, so tests can give
// their own; Environment::process() is the running program's.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/environment.h"

namespace brindlet {

struct Environment {
  // The value of an environment variable, or nothing when it is unset.
  EnvLookup get;
  // The system's temporary folder, shared by every user.
  std::filesystem::path temp;
  // The system's number for the user this program runs as: the owner a
  // private folder must have.
  unsigned long uid = 0;

  static Environment process();
};

// The per-user data folder, or nothing when only an unsafe temporary folder
// is left. Nothing is created but the private temporary fallback.
std::optional<std::filesystem::path> data_dir(const Environment& env = Environment::process());

// The trade site's cached data folder, or nothing when caching is off (see
// above). Nothing is created in the normal case; the temporary-folder
// fallback creates its private parent folder.
std::optional<std::filesystem::path> trade_dir(const Environment& env = Environment::process());

// "names-<language>.json" in the trade data folder. Nothing when there is no
// trade data folder or the language code is empty or holds anything but
// ASCII letters, digits, '-' and '_' (the code comes from outside data and
// must never pick another folder).
std::optional<std::filesystem::path> names_cache_path(std::string_view language,
                                                      const Environment& env = Environment::process());

// The game's documents folder ("Documents/My Games/Path of Exile 2"): the
// first that exists of the places where the system's game installs keep it;
// when none exists, the place the first game library found would use;
// nothing when no game library is found either.
std::optional<std::filesystem::path> game_documents_dir(const Environment& env = Environment::process());

// The folder Path of Building keeps its exports in ("Path of Building
// (PoE2)/Builds" of a Documents folder): the first that exists of the
// places the system's Documents folders are; when none exists, the first of
// them; nothing without a home folder. Nothing is created.
std::optional<std::filesystem::path> pob_builds_folder(const Environment& env = Environment::process());

// The player's Downloads folder, where the browser saves files; nothing
// when there is no home to find it in. Not created.
std::optional<std::filesystem::path> downloads_dir(const Environment& env = Environment::process());

// Makes sure `folder` is a private folder of user `uid`: creates it when
// missing, then accepts it only when it is a folder (not a link), owned by
// `uid`, that no other user may read, write or enter. For folders in a
// shared place such as the temporary folder.
bool make_private_folder(const std::filesystem::path& folder, unsigned long uid);

}  // namespace brindlet
