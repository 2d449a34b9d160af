// The names data of a language: the three downloaded texts (the English
// stats, the language's stats and items, cut at zero bytes) read as rows,
// and the input whole as the cache file the program keeps of them. What is
// read is written as the cache, which must read back and be written the
// same.
#include <string>

#include "fuzz_support.h"
#include "item/names.h"

namespace {

using namespace brindlet;

void expect_cache_round_trip(const Names& names) {
  const std::string written = write_names_cache(names);
  auto back = read_names_cache(written);
  expect(back.ok(), "a written names cache reads back", written);
  expect(write_names_cache(*back) == written, "a names cache read back is written the same", written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = input_text(data, size);
  if (auto cached = read_names_cache(text)) expect_cache_round_trip(*cached);
  const auto parts = input_parts(text, 3);
  if (auto rows = read_names_rows("de", parts[0], parts[1], parts[2])) expect_cache_round_trip(*rows);
  return 0;
}
