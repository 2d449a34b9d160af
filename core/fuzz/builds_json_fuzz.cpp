// builds.json as the data folder holds it: read as the builds document,
// which the next change writes whole; the written bytes must read back and
// be written the same.
#include <string>

#include "builds/builds.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brindlet;
  auto builds = read_builds(input_text(data, size));
  if (!builds) return 0;
  const std::string written = write_builds(*builds);
  auto back = read_builds(written);
  expect(back.ok(), "written builds read back", written);
  expect(write_builds(*back) == written, "builds read back are written the same", written);
  return 0;
}
