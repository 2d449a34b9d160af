// searches.json as the data folder holds it: loaded as the price checks'
// store, saved and recent, which the program writes back whole; the written
// bytes must load back and be written the same, the entries numbered from 1
// in file order.
#include <string>

#include "fuzz_support.h"
#include "trade/price_past.h"

namespace {

using namespace brindlet;

PriceHistory load_text(std::string_view text) {
  StoreLoading loading;
  loading.read = [bytes = std::string(text)](const std::filesystem::path&) -> Result<std::string> { return bytes; };
  loading.reads = 1;
  return load_search_store<CheckFields>(own_folder() / "searches.json", loading);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const PriceHistory store = load_text(input_text(data, size));
  if (!store.path) return 0;
  std::uint64_t expected = 0;
  for (const auto* list : {&store.saved, &store.recent}) {
    for (const PriceEntry& entry : *list) expect(entry.id == ++expected, "the entries are numbered in order");
  }
  const std::string written = search_store_text(store);
  const PriceHistory back = load_text(written);
  expect(back.path && back.saved.size() == store.saved.size() && back.recent.size() == store.recent.size(),
         "a written store loads back whole", written);
  expect(search_store_text(back) == written, "a store loaded back is written the same", written);
  return 0;
}
