// The modifier export as downloaded: its "mods" and "base_items" texts (cut
// at a zero byte) condensed into the pool, which the program keeps as
// mods.json; the written pool must read back as the same pool.
#include <string>

#include "fuzz_support.h"
#include "item/mods.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brindlet;
  const auto parts = input_parts(input_text(data, size), 2);
  auto pool = read_mod_export(parts[0], parts[1]);
  if (!pool) return 0;
  expect(!pool->bases.empty() && !pool->families.empty(), "a condensed pool has bases and families");
  const std::string written = write_mod_pool(*pool);
  auto back = read_mod_pool(written);
  expect(back.ok(), "a written pool reads back", written);
  expect(*back == *pool, "a pool reads back unchanged", written);
  return 0;
}
