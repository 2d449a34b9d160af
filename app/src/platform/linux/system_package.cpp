// Linux rules:
// - The installed Debian package puts the program at /usr/bin/brindlet;
//   "dpkg-query -W -f=${Status} brindlet" answers "install ok installed"
//   for it.
// - A file the user may replace is a regular file (not a symbolic link: the
//   kernel's /proc/self/exe has already followed links, so a link here means
//   the probe was given one, and replacing it would replace the link, not
//   the program) owned by the user, in a folder that the user may write and
//   enter (checked with the effective ids, as the rename will be).
// - Keys: the package looks up "linux-x86_64-deb", an own copy
//   "linux-x86_64-binary", both then "linux-x86_64".
#include "platform/system_package.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/processes.h"

namespace brindlet {

std::filesystem::path package_program_path() { return "/usr/bin/brindlet"; }

std::optional<std::string> package_status() {
  auto end = run_and_wait("/usr/bin/dpkg-query", {"-W", "-f=${Status}", "brindlet"}, ProgramOutput::read);
  if (!end || !end->exited || end->status != 0) return std::nullopt;
  return end->output;
}

std::vector<std::string> package_copy_keys() { return {"linux-x86_64-deb", "linux-x86_64"}; }

std::vector<std::string> own_copy_keys() { return {"linux-x86_64-binary", "linux-x86_64"}; }

unsigned long process_user_id() { return static_cast<unsigned long>(::geteuid()); }

bool user_may_replace(const std::filesystem::path& program, unsigned long uid) {
  struct stat file {};
  if (::lstat(program.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) return false;
  if (static_cast<unsigned long>(file.st_uid) != uid) return false;
  std::filesystem::path folder = program.parent_path();
  if (folder.empty()) return false;
  struct stat place {};
  if (::stat(folder.c_str(), &place) != 0 || !S_ISDIR(place.st_mode)) return false;
  return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

}  // namespace brindlet
