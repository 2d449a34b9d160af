/*
 * Looks a program up along PATH and uses that to start xdg-open on a folder, answering with the
 * ENOENT text when there is no opener.
 */
#include "platform/desktop_open.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/processes.h"

namespace brindlet {

std::optional<std::filesystem::path> find_program(std::string_view name, const EnvLookup& env) {
  std::string path = env ? env("PATH").value_or("/usr/local/bin:/usr/bin:/bin") : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    // The last entry has no colon after it; start then passes path.size() and ends the loop.
    if (end == std::string::npos) end = path.size();
    std::string folder = path.substr(start, end - start);
    start = end + 1;
    if (folder.empty() || folder[0] != '/') continue;  // relative entries are not trusted
    std::filesystem::path candidate = std::filesystem::path(folder) / name;
    // X_OK also succeeds on a folder that may be searched, so folders are ruled out separately.
    if (::access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate)) return candidate;
  }
  return std::nullopt;
}

Result<void> open_folder(const std::filesystem::path& folder) {
  auto opener = find_program("xdg-open");
  if (!opener) return fail(std::strerror(ENOENT));
  return launch_detached(*opener, {folder.string()});
}

}  // namespace brindlet
