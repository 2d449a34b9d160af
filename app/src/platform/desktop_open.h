// Opening web addresses in the player's browser and folders in the desktop's
// file manager.
//
// The desktop's opener is started with the address or path as its only
// argument, never through a shell, and not waited for.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "platform/environment.h"

namespace brindlet {

// The answer of every address that cannot be opened. The pages translate it
// by its English words, so each system's wording is a key of the translation
// tables; the platform's body gives the wording of the system it runs on.
std::string_view browser_failed_text();

// True for an absolute http or https address with a host (the scheme in any
// case), without white space or control characters. Anything else (file:,
// javascript:, data:, mailto:, "http:/x", "http:///x") is refused.
bool is_web_address(std::string_view url);

// Opens the address in the default browser. Success once the opener
// started; browser_failed_text() when the address is refused or no opener
// could be started.
Result<void> open_in_browser(std::string_view url);

// Starts the file manager on the folder. Success once the opener started;
// otherwise the system's description of why it could not be started.
Result<void> open_folder(const std::filesystem::path& folder);

// The first executable `name` in the folders of the PATH variable.
std::optional<std::filesystem::path> find_program(std::string_view name, const EnvLookup& env = system_env());

}  // namespace brindlet
