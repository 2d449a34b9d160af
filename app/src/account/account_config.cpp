/*
 * Picks the base addresses of the sign-in service and the account service. Each variable is looked
 * up, trimmed and checked on its own, so one may be replaced while the other keeps the built-in
 * address. The client id has no variable and comes from the build alone.
 */
#include "account/account_config.h"

#include <string_view>

#include "account/sign_in_parts.h"
#include "platform/desktop_open.h"
#include "shell/version.h"

namespace brindlet {

namespace {

#ifdef BRINDLET_LOOPBACK_SIGN_IN
// A build with tests talks plain http to stand-in services on this PC; a
// build without them sends the player's tokens over https only.
constexpr bool kLoopbackServices = true;
#else
constexpr bool kLoopbackServices = false;
#endif

std::string without_trailing_slashes(std::string text) {
  while (text.ends_with('/')) text.pop_back();
  return text;
}

std::string chosen_base(const EnvLookup& env, const char* variable, std::string_view built,
                        std::vector<std::string>* refused) {
  std::optional<std::string> value = env(variable);
  // Unset and empty are treated alike: the built-in address, with no line in `refused`.
  if (!value || value->empty()) return std::string(built);
  std::string base = without_trailing_slashes(std::move(*value));
  // The check comes after the trimming, since an address still ending in "/" would be refused.
  if (usable_account_base(base)) return base;
  // `refused` may be null; the fallback is then silent.
  if (refused) {
    refused->push_back(
        std::string(variable) +
        (kLoopbackServices ? " is not an https address, nor an http one on 127.0.0.1" : " is not an https address") +
        "; the built-in address is used");
  }
  return std::string(built);
}

}  // namespace

bool usable_account_base(const std::string& base) {
  return is_web_address(base) && account::usable_sign_in_base(base, kLoopbackServices);
}

account::AccountConfig account_config(const EnvLookup& env, std::vector<std::string>* refused) {
  account::AccountConfig config;
  config.sign_in_base = chosen_base(env, kAccountSignInVariable, kSignInUrl, refused);
  config.client_id = std::string(kClientId);
  config.service_base = chosen_base(env, kAccountServiceVariable, kServiceUrl, refused);
  return config;
}

}  // namespace brindlet
