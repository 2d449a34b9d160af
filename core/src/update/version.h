// Release versions: Semantic Versioning 2.0.0 texts and their order.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindlet::update {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;    // pre-release identifiers, "alpha", "1"
  std::vector<std::string> build;  // build metadata identifiers

  bool operator==(const Version&) const = default;
};

// "MAJOR.MINOR.PATCH[-PRE][+BUILD]" exactly as SemVer 2.0.0 writes it: no
// leading zeros in numbers (numeric pre-release identifiers included), no
// empty identifiers, only [0-9A-Za-z-] in identifiers, numbers that fit 64
// bits. Nothing for any other text (no "v" in front, no spaces).
std::optional<Version> parse_version(std::string_view text);

// The text parse_version reads back to the same version.
std::string version_text(const Version& version);

// The release order: major, minor and patch as numbers; then a version with
// a pre-release ranks below the same one without; pre-release identifiers
// compared in turn (numeric ones as numbers and below alphanumeric ones,
// others by their ASCII bytes, a shorter list below a longer one it starts);
// when all of that is equal, the build metadata decides: no metadata ranks
// below any, and identifiers compare as the pre-release ones do.
std::strong_ordering compare_versions(const Version& a, const Version& b);

// Whether a release of version `offered` is offered to a copy running
// `running`: only when it is greater (no downgrades).
bool is_offered(const Version& offered, const Version& running);

}  // namespace brindlet::update
