// Opening folders in the desktop's file manager.
//
// On Linux the desktop's opener (xdg-open) is started with the path as its
// only argument, never through a shell, and not waited for.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/environment.h"
#include "result.h"

namespace brindlet {

// Starts the file manager on the folder. Success once the opener started;
// otherwise the system's description of why it could not be started.
Result<void> open_folder(const std::filesystem::path& folder);

// The first executable `name` in the folders of $PATH.
std::optional<std::filesystem::path> find_program(std::string_view name, const EnvLookup& env = system_env());

}  // namespace brindlet
