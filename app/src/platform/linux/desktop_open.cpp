// The desktop's opener is xdg-open, looked for in $PATH and started through
// launch_detached.
#include "platform/desktop_open.h"

#include "base/ascii_text.h"
#include "platform/linux/texts.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/processes.h"

namespace brindlet {

std::optional<std::filesystem::path> find_program(std::string_view name, const EnvLookup& env) {
  // The first fallback covers an unset PATH, the shorter one a missing lookup function. A PATH
  // that is set but empty finds nothing.
  std::string path = env ? env("PATH").value_or("/usr/local/bin:/usr/bin:/bin") : "/usr/bin:/bin";
  std::size_t start = 0;
  // For "/usr/bin", 8 characters long, the only entry ends at 8 and start becomes 9, which ends
  // the loop.
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string folder = path.substr(start, end - start);
    start = end + 1;
    if (folder.empty() || folder[0] != '/') continue;  // relative entries are not trusted
    std::filesystem::path candidate = std::filesystem::path(folder) / name;
    // Execute permission on a directory means it can be searched, so access alone would accept a
    // folder of that name.
    if (::access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate)) return candidate;
  }
  return std::nullopt;
}

namespace {

bool is_scheme_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

}  // namespace

bool is_web_address(std::string_view url) {
  for (char c : url) {
    unsigned char u = static_cast<unsigned char>(c);
    // Spaces and control characters are refused anywhere in the address; bytes from 0x80 up pass.
    if (u <= 0x20 || u == 0x7F) return false;
  }
  std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string_view scheme = url.substr(0, colon);
  for (char c : scheme) {
    if (!is_scheme_char(c)) return false;
  }
  if (!equals_ascii_nocase(scheme, "http") && !equals_ascii_nocase(scheme, "https")) return false;
  std::string_view rest = url.substr(colon + 1);
  if (!rest.starts_with("//")) return false;
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // Drops the user part up to the last at sign, so "name@host:80" leaves "host:80" and the name is
  // not taken for the host.
  if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host;
  std::string_view port;
  // A bracketed host holds colons of its own, so the port is looked for after the bracket:
  // "[a:b]:80" gives host "a:b" and port "80".
  if (authority.starts_with('[')) {
    std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return false;
    host = authority.substr(1, close - 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return false;
      port = after.substr(1);
    }
  } else {
    std::size_t port_colon = authority.find(':');
    host = authority.substr(0, port_colon);
    if (port_colon != std::string_view::npos) port = authority.substr(port_colon + 1);
  }
  if (host.empty()) return false;
  // An empty port passes, as the loop then has nothing to refuse.
  for (char c : port) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string_view browser_failed_text() { return kBrowserFailedLinuxText; }

Result<void> open_in_browser(std::string_view url) {
  const std::string failed(browser_failed_text());
  // An address that passes begins with http or https in some letter case, so the opener cannot
  // take it for an option.
  if (!is_web_address(url)) return fail(failed);
  auto opener = find_program("xdg-open");
  if (!opener) return fail(failed);
  if (!launch_detached(*opener, {std::string(url)})) return fail(failed);
  return {};
}

Result<void> open_folder(const std::filesystem::path& folder) {
  auto opener = find_program("xdg-open");
  // Gives the system's "no such file" message, as no launch was tried that could supply one.
  if (!opener) return fail(std::strerror(ENOENT));
  return launch_detached(*opener, {folder.string()});
}

}  // namespace brindlet
