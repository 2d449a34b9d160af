// Where the program keeps its files and where the game keeps its documents.
//
// Linux rules:
// - Data folder: $XDG_DATA_HOME/<identifier>, else $HOME/.local/share/<identifier>
//   (a variable that is unset, empty or not an absolute path is ignored), else
//   the private folder "<tmp>/brindlet-<uid>" (see below).
// - Trade data folder: a cache, so it lives under $XDG_CACHE_HOME/brindlet/trade
//   (else $HOME/.cache/brindlet/trade) rather than in the data folder. Without
//   a cache home it is "<tmp>/brindlet-<uid>/trade".
// - The temporary-folder fallbacks are only used when "<tmp>/brindlet-<uid>"
//   is a real folder owned by the user with mode 0700 (made so when missing),
//   so that no other user can plant files in it; otherwise there is no such
//   folder (no data folder; no trade data folder, so caching is off).
// - Game documents: the game runs under Proton or Wine, so its "Documents"
//   folder lies inside a Windows prefix (see game_documents_dir).
//
// Every function reads its environment from an Environment, so tests can give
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
  // The system's temporary folder (honours TMPDIR).
  std::filesystem::path temp;
  // The effective user id.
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
std::optional<std::filesystem::path> names_cache_path(
    std::string_view language, const Environment& env = Environment::process());

// The game's documents folder ("Documents/My Games/Path of Exile 2").
// On Linux the first that exists of:
//  1. in each Steam library, the Proton prefix of the game:
//     steamapps/compatdata/2694490/pfx/drive_c/users/steamuser/Documents/My Games/Path of Exile 2
//     The libraries are the Steam roots ~/.local/share/Steam, ~/.steam/steam
//     and ~/.steam/root, then the "path" entries of each root's
//     steamapps/libraryfolders.vdf (duplicates, e.g. through the usual
//     symlinks, are looked at once);
//  2. the Wine prefix $WINEPREFIX (default ~/.wine):
//     drive_c/users/<$USER>/Documents/My Games/Path of Exile 2.
// When none exists, the Proton path of the first Steam library found; when
// there is no Steam library either, nothing.
std::optional<std::filesystem::path> game_documents_dir(
    const Environment& env = Environment::process());

// Makes sure `folder` is a private folder of user `uid`: creates it with mode
// 0700 when missing, then accepts it only when it is a folder (not a
// symlink), owned by `uid`, with mode 0700. For folders in a shared place
// such as the temporary folder.
bool make_private_folder(const std::filesystem::path& folder, unsigned long uid);

}  // namespace brindlet
