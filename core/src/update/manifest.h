// The release manifest ("/latest.json" on the update host) and the release
// it announces for this copy.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "update/version.h"

namespace brindlet::update {

// What a successful check gives: the release the manifest announces for
// this copy's platform key. The download and the install work from it.
struct Release {
  std::string version_text;  // the manifest's "version" as written
  Version version;
  std::string url;        // the file's address, as written in the manifest
  std::string signature;  // base64 of the file's minisign signature file
};

// Reads a manifest strictly (a repeated key anywhere refuses it): an object
// with a string "version" that parse_version takes; then the first of
// `platform_keys` present in the object "platforms", whose value must be an
// object with the strings "url" and "signature"; or, when there is no
// "platforms", the top-level strings "url" and "signature". "notes",
// "pub_date" and other members are not looked at. Fails with a text for the
// log (never shown to the player) when the manifest is malformed or names
// none of the keys.
Result<Release> read_manifest(std::string_view body, std::span<const std::string> platform_keys);

}  // namespace brindlet::update
