// A Path of Building export, as found in the player's builds folder or
// handed over as a file: read as a build, which must then survive
// builds.json (written, read back, written again to the same bytes).
#include <string>

#include "builds/builds.h"
#include "builds/pob_xml.h"
#include "fuzz_support.h"

namespace {

using namespace brindlet;

void check_stored(Build build) {
  build.id = 1;
  Builds builds;
  builds.last = 1;
  builds.active = 1;
  builds.all.push_back(std::move(build));
  const std::string written = write_builds(builds);
  auto back = read_builds(written);
  expect(back.ok(), "a build read from a document reads back from builds.json", written);
  expect(write_builds(*back) == written, "a build read back from builds.json is written the same", written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view xml = input_text(data, size);
  if (auto build = read_pob_xml("Fuzzed build", xml)) check_stored(std::move(build).value());
  return 0;
}
