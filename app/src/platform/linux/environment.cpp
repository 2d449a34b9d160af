/*
 * Looks up environment variables and checks values and names before they are used in paths.
 */
#include "platform/environment.h"

#include <cstdlib>

namespace brindlet {

EnvLookup system_env() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    // Building a string from a null pointer is undefined; returning nothing also keeps an unset
    // variable apart from an empty one.
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

std::optional<std::filesystem::path> absolute_path_variable(const EnvLookup& env, const char* name) {
  if (!env) return std::nullopt;
  std::optional<std::string> value = env(name);
  if (!value || value->empty() || (*value)[0] != '/') return std::nullopt;
  return std::filesystem::path(*value);
}

bool is_plain_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace brindlet
