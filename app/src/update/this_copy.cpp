// Only the package's place is asked about, so an own copy's start costs no
// extra process. A program at that place that the package database does
// not know is never taken for an own copy: the package manager owns that
// folder, and a copy there is replaced by it, not by us.
#include "update/this_copy.h"

#include "platform/processes.h"
#include "platform/system_package.h"

namespace brindlet {

namespace {

bool installed_by_package(const CopyProbe& probe) {
  if (!probe.package_status) return false;
  std::optional<std::string> status = probe.package_status();
  return status && *status == "install ok installed";
}

}  // namespace

CopyProbe CopyProbe::system() {
  CopyProbe probe;
  probe.program = current_exe_path();
  probe.package_program = package_program_path();
  probe.package_status = [] { return brindlet::package_status(); };
  probe.uid = process_user_id();
  return probe;
}

ThisCopy find_this_copy(const CopyProbe& probe) {
  ThisCopy copy;
  if (!probe.program) return copy;
  if (*probe.program == probe.package_program) {
    if (installed_by_package(probe)) {
      copy.kind = update::CopyKind::debian_package;
      copy.program = *probe.program;
      copy.platform_keys = package_copy_keys();
    }
    return copy;
  }
  if (user_may_replace(*probe.program, probe.uid)) {
    copy.kind = update::CopyKind::own_copy;
    copy.program = *probe.program;
    copy.platform_keys = own_copy_keys();
  }
  return copy;
}

}  // namespace brindlet
