// The release manifest the update host answers: read for this copy's
// platform keys; an announced release has a version that reads and a
// signature that is base64 of a text.
#include <span>
#include <string>

#include "fuzz_support.h"
#include "update/manifest.h"
#include "update/version.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brindlet;
  static const std::string keys[] = {"linux-x86_64-deb", "linux-x86_64"};
  auto release = update::read_manifest(input_text(data, size), std::span<const std::string>(keys));
  if (!release) return 0;
  const auto version = update::parse_version(release->version_text);
  expect(version.has_value(), "an announced version reads", release->version_text);
  expect(update::compare_versions(*version, release->version) == 0, "the release carries its version",
         release->version_text);
  (void)update::is_offered(release->version, update::Version{});
  return 0;
}
