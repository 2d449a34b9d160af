// An answer of the trade site to a search, a fetch of listings or an
// exchange request (any of them may be its error answer): read as each
// reader reads it. What reaches the pages must be JSON the pages can read:
// the listings as written for the card, the estimate and the exchange's
// prices as finite numbers, the whispers as clean text.
#include <cmath>
#include <string>

#include "base/json.h"
#include "fuzz_support.h"
#include "trade/answers.h"
#include "trade/listings.h"
#include "trade/stacks.h"

namespace {

using namespace brindlet;

void check_listings(const std::vector<Listing>& listings) {
  JsonWriter w;
  w.begin_array();
  for (const auto& listing : listings) {
    if (listing.whisper) expect(clean_whisper(*listing.whisper) == listing.whisper, "a kept whisper is clean");
    w.begin_object();
    write_listing(w, listing);
    w.end_object();
  }
  w.end_array();
  expect(read_json(w.text()).ok(), "listings are written as JSON the page reads", w.text());
  if (auto estimate = estimate_listings(listings)) {
    expect(std::isfinite(estimate->price.amount) && std::isfinite(estimate->cheapest.amount),
           "an estimate is a finite price");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = input_text(data, size);
  (void)read_api_error(text);
  if (auto parsed = parse_answer(text)) (void)read_api_error(*parsed);
  (void)read_search_answer(text);
  if (auto listings = read_fetch_answer(text)) check_listings(*listings);
  for (std::uint32_t quantity : {1u, 7u}) {
    auto exchange = read_exchange_answer(text, quantity);
    if (!exchange) continue;
    for (const auto& price : exchange->prices) {
      expect(std::isfinite(price.each) && std::isfinite(price.whole), "an exchange price is finite");
      expect(price.offers.size() <= 20, "an exchange price keeps at most 20 offers");
      for (const auto& offer : price.offers) {
        if (offer.whisper) expect(clean_whisper(*offer.whisper) == offer.whisper, "a kept whisper is clean");
      }
    }
  }
  return 0;
}
