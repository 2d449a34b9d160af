#include "account/account_config.h"

#include <string_view>

#include "platform/desktop_open.h"
#include "shell/version.h"

namespace brindlet {

namespace {

std::string without_trailing_slashes(std::string text) {
  while (text.ends_with('/')) text.pop_back();
  return text;
}

// "http://127.0.0.1", with a port or a path or neither; the host must be
// the loopback address itself (no "127.0.0.1.example.com", no user part).
bool loopback_http(std::string_view base) {
  constexpr std::string_view kPrefix = "http://127.0.0.1";
  if (!base.starts_with(kPrefix)) return false;
  std::string_view rest = base.substr(kPrefix.size());
  if (rest.empty() || rest.front() == '/') return true;
  if (rest.front() != ':') return false;
  rest.remove_prefix(1);
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  return digits > 0 && (digits == rest.size() || rest[digits] == '/');
}

std::string chosen_base(const EnvLookup& env, const char* variable, std::string_view built,
                        std::vector<std::string>* refused) {
  std::optional<std::string> value = env(variable);
  if (!value || value->empty()) return std::string(built);
  std::string base = without_trailing_slashes(std::move(*value));
  if (usable_account_base(base)) return base;
  if (refused) {
    refused->push_back(std::string(variable) +
                       " is not an https address, nor an http one on 127.0.0.1; the built-in address is used");
  }
  return std::string(built);
}

}  // namespace

bool usable_account_base(const std::string& base) {
  if (!is_web_address(base) || base.find_first_of("?#") != std::string::npos) return false;
  return base.starts_with("https://") || loopback_http(base);
}

account::AccountConfig account_config(const EnvLookup& env, std::vector<std::string>* refused) {
  account::AccountConfig config;
  config.sign_in_base = chosen_base(env, kAccountSignInVariable, kSignInUrl, refused);
  config.client_id = std::string(kClientId);
  config.service_base = chosen_base(env, kAccountServiceVariable, kServiceUrl, refused);
  return config;
}

}  // namespace brindlet
