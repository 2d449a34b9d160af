// Releases signed the way the release process signs them, for the update
// tests: a minisign key pair made by the real minisign program in the
// test's folder, signatures whose trusted comment names the version, and
// the manifest that announces them.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "shell/version.h"
#include "support/minisign_tool.h"
#include "update/version.h"

namespace brindlet::testing {

// The trusted comment of a release signature: tab-separated fields, one of
// them "version:".
inline std::string release_comment(const std::string& version) {
  return "timestamp:1767225600\tfile:brindlet\tversion:" + version;
}

// A maker's key and the releases it signs.
class ReleaseKey {
 public:
  ReleaseKey(const std::filesystem::path& folder, const std::string& name) : key_(folder, name) {}

  bool made() const { return key_.made(); }
  // base64 of the public-key file: the updater entry's "pubkey".
  std::string pubkey() const { return key_.public_base64(); }
  // base64 of the signature file: the manifest's "signature".
  std::string sign(const std::string& bytes, const std::string& trusted_comment, bool legacy = false) const {
    return base64_of(key_.sign(bytes, trusted_comment, legacy));
  }
  std::string sign_release(const std::string& bytes, const std::string& version) const {
    return sign(bytes, release_comment(version));
  }

 private:
  MinisignKey key_;
};

// The version just above and just below the running one.
inline std::string next_version() {
  auto running = update::parse_version(kAppVersion);
  EXPECT_TRUE(running.has_value());
  update::Version next{running->major, running->minor, running->patch + 1, {}, {}};
  return update::version_text(next);
}
inline std::string earlier_version() { return std::string(kAppVersion) + "-rc.1"; }

// A manifest with these platform entries ({key, {url, signature}}).
inline std::string manifest_text(
    const std::string& version,
    const std::vector<std::pair<std::string, std::pair<std::string, std::string>>>& platforms) {
  Json entries = Json::object();
  for (const auto& [key, entry] : platforms) entries[key] = {{"url", entry.first}, {"signature", entry.second}};
  return write_json(
      Json{{"version", version}, {"notes", "Fixes."}, {"pub_date", "2027-01-01T00:00:00Z"}, {"platforms", entries}});
}

}  // namespace brindlet::testing
