// The process environment as the platform code reads it, behind a lookup
// function so that tests can give their own.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brindlet {

// Looks up an environment variable; nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The process environment.
EnvLookup system_env();

// The variable as an absolute path; nullopt when it is unset, empty or relative.
std::optional<std::filesystem::path> absolute_path_variable(const EnvLookup& env, const char* name);

// True for a name that can be used as one file name inside a folder: not
// empty, not "." or "..", and without '/' or NUL.
bool is_plain_file_name(std::string_view name);

}  // namespace brindlet
