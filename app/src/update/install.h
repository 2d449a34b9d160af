// Installing the downloaded release: the command install_update takes it
// out of the slot, checks its signature once more, keeps the runs and the
// window's place, and puts it in place by this copy's kind: the Debian
// package through the system's privilege prompt, or the user's own copy by
// renaming the new file over it. Then the new program is started with this
// start's arguments and this process ends; on any failure the program goes
// on running as it was and the player sees one sentence.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/environment.h"
#include "platform/processes.h"
#include "shell/commands.h"
#include "shell/shared.h"
#include "shell/shell_services.h"
#include "update/update_check.h"

namespace brindlet {

// What the install asks of the system, so that a test can stand in for the
// privilege prompt, the start of the new program and the end of this one.
struct InstallSystem {
  // The program the Debian package installs, started once it is in place.
  std::filesystem::path package_program = "/usr/bin/brindlet";
  // The privilege prompt and the installer's arguments; the package file's
  // path is added last.
  std::filesystem::path prompt = "/usr/bin/pkexec";
  std::vector<std::string> prompt_args = {"/usr/bin/apt-get", "install", "-y"};
  // The folder the package file is written under, in a new private folder.
  std::function<std::optional<std::filesystem::path>()> cache_folder;
  std::function<Result<ProgramEnd>(const std::filesystem::path&, const std::vector<std::string>&)> run;
  std::function<Result<void>(const std::filesystem::path&, const std::vector<std::string>&)> launch;
  // Ends the process with the status; a stand-in returns, and the install
  // then answers as if it had ended.
  std::function<void(int)> end_process;

  // The running program's: the user's cache folder, run_and_wait,
  // launch_detached and end_process_now.
  static InstallSystem real();
  // The running program's, except that in a build with tests the file named
  // by BRINDLET_UPDATE_END_RECORD gets the process's end status as a line
  // and the process goes on (the whole-program test watches the install
  // without losing its own process).
  static InstallSystem for_this_run(const EnvLookup& env);
};

// The install's steps, in order (see the file's head). Fails with a text
// for the log; the player only ever sees kUpdateFailedText. Returns only
// when it failed or when `system.end_process` returned.
Result<void> install_ready(Shared& shared, ShellServices& shell, const InstallSystem& system);

// install_update: synchronous in the table; since the privilege prompt may
// wait a minute on the player while the command runs on the main thread,
// the install runs on the task pool and answers from there.
std::span<const CommandEntry> install_commands();

}  // namespace brindlet
