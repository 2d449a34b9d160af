// The user's Steam libraries, where Steam installs games and their Proton
// prefixes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace brindlet {

// The absolute "path" values of a Steam libraryfolders.vdf text, in file order.
std::vector<std::filesystem::path> vdf_library_paths(const std::string& text);

// The existing Steam libraries of the home folder: the Steam roots
// ~/.local/share/Steam, ~/.steam/steam and ~/.steam/root, then the "path"
// entries of each root's steamapps/libraryfolders.vdf; each real folder once
// (the usual symlinks between the roots are looked at once).
std::vector<std::filesystem::path> steam_libraries(const std::filesystem::path& home);

}  // namespace brindlet
