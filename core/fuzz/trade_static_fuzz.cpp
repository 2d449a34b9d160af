// The trade site's static data as downloaded once a day (and kept in its
// cache files): leagues, currencies, stats and item bases, each read from
// the same text. A currency's picture only ever comes from the game's
// image host.
#include <string>

#include "fuzz_support.h"
#include "item/stats.h"
#include "trade/static_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brindlet;
  const std::string_view text = input_text(data, size);
  (void)read_leagues(text);
  if (auto currencies = read_currencies(text)) {
    const std::string host = std::string(kImageOrigin) + "/gen/";
    for (const auto& [id, currency] : *currencies) {
      if (currency.image) expect(currency.image->starts_with(host), "a picture is the image host's", *currency.image);
    }
  }
  if (auto index = build_stat_index(text)) (void)index->most_lines;
  if (auto bases = read_base_names(text)) (void)base_type_in_name(*bases, "Expert Waxed Jacket of the Fuzz");
  return 0;
}
