// This copy's "updater" entry: built in when the build turns the updater on,
// or, in a build with tests, a stand-in update host named in the
// environment. Without an entry the copy cannot update itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "update/update_part.h"

namespace brindlet {

// The build's settings, written from updater_settings.cpp.in: whether the
// updater is built in, the manifest's https address ("/latest.json" on the
// update host) and the signing key (base64 of the minisign public-key file).
extern const bool kUpdaterBuilt;
extern const std::string_view kUpdateUrl;
extern const std::string_view kUpdateKey;

// A stand-in update host and its key, both needed, taken only by a build
// with tests.
inline constexpr const char* kUpdateEndpointVariable = "BRINDLET_UPDATE_ENDPOINT";
inline constexpr const char* kUpdateKeyVariable = "BRINDLET_UPDATE_KEY";

// Whether a manifest or release file may be fetched from `url`: an https
// address with a host and no user part, or, with `allow_loopback_http` (a
// build with tests), a plain http one on "127.0.0.1" only.
bool usable_update_address(std::string_view url, bool allow_loopback_http);
// The same with this build's rule.
bool usable_update_address(std::string_view url);

// What the entry is made from: the build's settings, and whether the build
// has tests (which lets the environment name a stand-in host).
struct UpdaterBuild {
  bool updater = false;
  std::string_view url;
  std::string_view key;
  bool with_tests = false;
};

// This build's settings.
UpdaterBuild updater_build();

// The entry: the build's when its updater is on; in a build with tests,
// BRINDLET_UPDATE_ENDPOINT and BRINDLET_UPDATE_KEY, when both are set, in
// place of it (with or without the option). An address that is not usable
// or a key that is no minisign public key is passed over with a line for the
// log in `refused`; a build entry that is not usable gives no entry.
std::optional<update::UpdaterEntry> updater_entry(const UpdaterBuild& build, const EnvLookup& env,
                                                  std::vector<std::string>* refused);
std::optional<update::UpdaterEntry> updater_entry(const EnvLookup& env, std::vector<std::string>* refused);

}  // namespace brindlet
