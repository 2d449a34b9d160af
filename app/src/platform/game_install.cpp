/*
 * Tries two log file names in a fixed order, taking a failed file test as absent through the error
 * code.
 */
#include "platform/game_install.h"

namespace brindlet {

namespace fs = std::filesystem;

std::optional<fs::path> client_log_path(const fs::path& folder) {
  for (const char* name : {"Client.txt", "LatestClient.txt"}) {
    fs::path candidate = folder / "logs" / name;
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

}  // namespace brindlet
