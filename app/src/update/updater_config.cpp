/*
 * Decides which address and key self-update works with, or that there are none. In a build with
 * tests a usable pair from the environment wins; otherwise the build's own pair is tried, and both
 * go through the same address and key check. The overloads with fewer arguments fill in this
 * build's values and call the full forms.
 */
#include "update/updater_config.h"

#include "platform/desktop_open.h"
#include "update/signature.h"

namespace brindlet {

namespace {

#ifdef BRINDLET_LOOPBACK_SIGN_IN
// A build with tests fetches from stand-in hosts on this PC over plain http.
constexpr bool kWithTests = true;
#else
constexpr bool kWithTests = false;
#endif

bool usable_entry(std::string_view url, std::string_view key, bool with_tests) {
  return usable_update_address(url, with_tests) && update::read_public_key(key).ok();
}

}  // namespace

bool usable_update_address(std::string_view url, bool allow_loopback_http) {
  if (!is_web_address(url)) return false;
  std::string_view rest;
  if (url.starts_with("https://")) {
    rest = url.substr(8);
  } else if (allow_loopback_http && url.starts_with("http://127.0.0.1")) {
    rest = url.substr(7);
    const std::string_view after = rest.substr(9);
    if (!after.empty() && after.front() != ':' && after.front() != '/') return false;
  } else {
    return false;
  }
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  const std::string_view host = authority.substr(0, authority.find(':'));
  // An '@' counts only in the authority, so a path may hold one, while a backslash is refused
  // anywhere in the address.
  return !host.empty() && authority.find('@') == std::string_view::npos && url.find('\\') == std::string_view::npos;
}

bool usable_update_address(std::string_view url) { return usable_update_address(url, kWithTests); }

UpdaterBuild updater_build() { return {kUpdaterBuilt, kUpdateUrl, kUpdateKey, kWithTests}; }

std::optional<update::UpdaterEntry> updater_entry(const UpdaterBuild& build, const EnvLookup& env,
                                                  std::vector<std::string>* refused) {
  auto note = [refused](std::string line) {
    if (refused) refused->push_back(std::move(line));
  };
  if (build.with_tests) {
    std::optional<std::string> endpoint = env(kUpdateEndpointVariable);
    std::optional<std::string> key = env(kUpdateKeyVariable);
    // When one of the two is unset or empty, the build's entry is used without a line in the log.
    if (endpoint && key && !endpoint->empty() && !key->empty()) {
      if (usable_entry(*endpoint, *key, true)) {
        return update::UpdaterEntry{{std::move(*endpoint)}, std::move(*key), true};
      }
      note(std::string(kUpdateEndpointVariable) + " and " + kUpdateKeyVariable +
           " are not an https address (or an http one on 127.0.0.1) and a minisign public key; " +
           (build.updater ? "the built-in update host is used" : "this copy does not update itself"));
    }
  }
  if (!build.updater) return std::nullopt;
  if (!usable_entry(build.url, build.key, build.with_tests)) {
    note("the built-in update address or key is not usable; this copy does not update itself");
    return std::nullopt;
  }
  return update::UpdaterEntry{{std::string(build.url)}, std::string(build.key), true};
}

std::optional<update::UpdaterEntry> updater_entry(const EnvLookup& env, std::vector<std::string>* refused) {
  return updater_entry(updater_build(), env, refused);
}

}  // namespace brindlet
