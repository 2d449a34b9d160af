#include "update/install.h"

#include <array>
#include <cstdio>
#include <utility>

#include "base/store_file.h"
#include "platform/self_install.h"
#include "shell/quit_steps.h"
#include "update/update_setup.h"
#include "update/updater_config.h"

namespace brindlet {

namespace {

constexpr std::string_view kDebianStart = "!<arch>\ndebian-binary";
constexpr std::string_view kElfStart =
    "\x7f"
    "ELF";

// This start's arguments without the program path, for the new program.
std::vector<std::string> former_args(const update::UpdatePart& part) {
  if (part.start_args.empty()) return {};
  return {part.start_args.begin() + 1, part.start_args.end()};
}

// Hands the single instance to the new program and ends this process once
// it has started; when it could not start, the guard comes back and the
// program goes on.
Result<void> start_and_end(ShellServices& shell, const InstallSystem& system, const std::filesystem::path& program,
                           const std::vector<std::string>& args) {
  shell.release_instance();
  Result<void> started = system.launch(program, args);
  if (!started) {
    (void)shell.take_instance_back();
    return fail("the new program didn't start: " + started.error());
  }
  system.end_process(0);
  return {};
}

Result<void> install_package(const update::Downloaded& download, update::UpdatePart& part, ShellServices& shell,
                             const InstallSystem& system) {
  if (!download.bytes.starts_with(kDebianStart)) return fail("the download is no Debian package");
  std::optional<std::filesystem::path> cache = system.cache_folder ? system.cache_folder() : std::nullopt;
  if (!cache) return fail("no cache folder to put the package in");
  std::error_code error;
  std::filesystem::create_directories(*cache, error);
  if (error) return fail("the cache folder can't be made: " + error.message());
  auto folder = make_new_folder(*cache, "update-");
  if (!folder) return fail("no folder for the package: " + folder.error());
  // The version is one parse_version took: digits, letters, '-', '.' and
  // '+', so the name stays inside the folder.
  const std::filesystem::path file = *folder / ("brindlet_" + version_text(download.release.version) + "_amd64.deb");
  Result<ProgramEnd> ended = fail("not started");
  if (auto written = write_new_file(file, download.bytes, 0600); !written) {
    ended = fail("the package can't be written: " + written.error());
  } else {
    std::vector<std::string> args = system.prompt_args;
    args.push_back(file.string());
    ended = system.run(system.prompt, args);
  }
  // Whatever the installer did, its copy of the package is not kept.
  remove_folder(*folder);
  if (!ended) return fail("the installer didn't run: " + ended.error());
  if (!ended->exited || ended->status != 0) {
    return fail("the installer ended with status " + std::to_string(ended->status));
  }
  return start_and_end(shell, system, system.package_program, former_args(part));
}

Result<void> install_own_copy(const update::Downloaded& download, update::UpdatePart& part, ShellServices& shell,
                              const InstallSystem& system) {
  if (!download.bytes.starts_with(kElfStart)) return fail("the download is no program");
  const std::filesystem::path& copy = part.copy_path;
  if (copy.empty() || copy.filename().empty()) return fail("this copy's place is unknown");
  // Beside the copy, not in the temporary folder: only a rename within one
  // file system replaces the copy in one step.
  auto folder = make_new_folder(copy.parent_path(), "Brindlet-" + version_text(download.release.version) + "-updater-");
  if (!folder) return fail("no folder beside the copy: " + folder.error());
  const std::filesystem::path file = *folder / copy.filename();
  if (auto written = write_new_file(file, download.bytes, 0755); !written) {
    remove_folder(*folder);
    return fail("the new program can't be written: " + written.error());
  }
  Result<void> renamed = rename_over(file, copy);
  remove_folder(*folder);
  if (!renamed) return fail("the copy can't be replaced: " + renamed.error());
  // From here the new version is in place, for this start or the next.
  return start_and_end(shell, system, copy, former_args(part));
}

}  // namespace

InstallSystem InstallSystem::real() {
  InstallSystem system;
  system.cache_folder = [] { return program_cache_dir(); };
  system.run = [](const std::filesystem::path& program, const std::vector<std::string>& args) {
    return run_and_wait(program, args);
  };
  system.launch = [](const std::filesystem::path& program, const std::vector<std::string>& args) {
    return launch_detached(program, args);
  };
  system.end_process = [](int status) { end_process_now(status); };
  return system;
}

InstallSystem InstallSystem::for_this_run(const EnvLookup& env) {
  InstallSystem system = real();
  if (!updater_build().with_tests) return system;
  if (auto record = absolute_path_variable(env, kUpdateEndVariable)) {
    system.end_process = [record = std::move(*record)](int status) {
      (void)write_store_bytes(record, std::to_string(status) + "\n", ".new", false);
    };
  }
  return system;
}

Result<void> install_ready(Shared& shared, ShellServices& shell, const InstallSystem& system) {
  update::UpdatePart& part = shared.update;
  if (!part.updater || !part.ready) return fail("this copy has no updater");
  // Taken out whatever comes next: a failed install needs a new download.
  std::optional<update::Downloaded> download =
      part.ready->with([](std::optional<update::Downloaded>& slot) { return std::exchange(slot, std::nullopt); });
  if (!download) return fail("nothing downloaded");
  if (part.copy == update::CopyKind::other) return fail("this copy can't update itself");
  if (auto checked = verify_download(*part.updater, download->release, download->bytes); !checked) {
    return fail("the signature no longer holds: " + checked.error());
  }
  // Kept before anything is started: the install ends this process without
  // the quit's steps, and a failed one leaves it running, not quitting.
  keep_runs(shared);
  shell.keep_window_placement();
  if (part.copy == update::CopyKind::debian_package) return install_package(*download, part, shell, system);
  return install_own_copy(*download, part, shell, system);
}

namespace {

CommandAnswer install_update_command(CommandHost& host, const CommandCall& call) {
  auto state = command_state(host, call);
  if (!state) return CommandAnswer::error(std::string(kUpdateFailedText));
  auto run = [&host, shared = std::move(*state)] {
    Result<void> installed = install_ready(*shared, host.shell(), InstallSystem::for_this_run(system_env()));
    if (!installed) {
      std::fprintf(stderr, "update not installed: %s\n", installed.error().c_str());
      return CommandAnswer::error(std::string(kUpdateFailedText));
    }
    return CommandAnswer::null();
  };
  if (!call.respond) return run();
  // Off the main thread: the privilege prompt waits on the player, and the
  // window must go on drawing meanwhile.
  host.tasks().spawn([run = std::move(run), respond = call.respond]() mutable { respond(run()); });
  return CommandAnswer::later();
}

}  // namespace

std::span<const CommandEntry> install_commands() {
  static constexpr std::array kEntries{
      CommandEntry{{"install_update", CommandKind::sync}, install_update_command},
  };
  return kEntries;
}

}  // namespace brindlet
