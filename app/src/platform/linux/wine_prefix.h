// The game's own drive paths inside a Wine or Proton prefix, the folder
// that holds the drives of the Windows system the game runs in on Linux.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace brindlet {

// A Windows drive path ("C:\\Games\\PathOfExile.exe" or with "/") as a path
// of this system: the drive's link in "<prefix>/dosdevices" followed by the
// rest of the path. Nothing for a text that is no drive path.
std::optional<std::filesystem::path> wine_prefix_path(std::string_view windows_path,
                                                      const std::filesystem::path& prefix);

}  // namespace brindlet
