// Linux rules:
// - The installed Debian package puts the program at /usr/bin/brindlet;
//   "dpkg-query -W -f=${Status} brindlet" answers "install ok installed"
//   for it. Only that place is asked about, so an own copy's start costs no
//   extra process. A program at that place that the package database does
//   not know is never taken for an own copy: the package manager owns that
//   folder, and a copy there is replaced by it, not by us.
// - An own copy is a regular file (not a symbolic link: the kernel's
//   /proc/self/exe has already followed links, so a link here means the
//   probe was given one, and replacing it would replace the link, not the
//   program) owned by the user, in a folder that the user may write and
//   enter (checked with the effective ids, as the rename will be).
// - Keys: the package looks up "linux-x86_64-deb", an own copy
//   "linux-x86_64-binary", both then "linux-x86_64".
#include "platform/this_copy.h"

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/processes.h"

namespace brindlet {

namespace {

bool installed_by_package(const CopyProbe& probe) {
  if (!probe.package_status) return false;
  std::optional<std::string> status = probe.package_status();
  return status && *status == "install ok installed";
}

bool is_own_copy(const std::filesystem::path& program, unsigned long uid) {
  struct stat file {};
  if (::lstat(program.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) return false;
  if (static_cast<unsigned long>(file.st_uid) != uid) return false;
  std::filesystem::path folder = program.parent_path();
  if (folder.empty()) return false;
  struct stat place {};
  if (::stat(folder.c_str(), &place) != 0 || !S_ISDIR(place.st_mode)) return false;
  return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

}  // namespace

CopyProbe CopyProbe::system() {
  CopyProbe probe;
  probe.program = current_exe_path();
  probe.package_program = "/usr/bin/brindlet";
  probe.package_status = []() -> std::optional<std::string> {
    auto end = run_and_wait("/usr/bin/dpkg-query", {"-W", "-f=${Status}", "brindlet"}, ProgramOutput::read);
    if (!end || !end->exited || end->status != 0) return std::nullopt;
    return end->output;
  };
  probe.uid = static_cast<unsigned long>(::geteuid());
  return probe;
}

ThisCopy find_this_copy(const CopyProbe& probe) {
  ThisCopy copy;
  if (!probe.program) return copy;
  if (*probe.program == probe.package_program) {
    if (installed_by_package(probe)) {
      copy.kind = update::CopyKind::debian_package;
      copy.program = *probe.program;
      copy.platform_keys = {"linux-x86_64-deb", "linux-x86_64"};
    }
    return copy;
  }
  if (is_own_copy(*probe.program, probe.uid)) {
    copy.kind = update::CopyKind::own_copy;
    copy.program = *probe.program;
    copy.platform_keys = {"linux-x86_64-binary", "linux-x86_64"};
  }
  return copy;
}

}  // namespace brindlet
