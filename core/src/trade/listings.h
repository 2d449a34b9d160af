// Fetched listings: the trade site's fetch answer, and the listings made of
// it with their price, seller, whisper and numeric summaries of the item.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/json_record.h"
#include "item/item.h"
#include "searches/answer.h"
#include "trade/answers.h"
#include "trade/stacks.h"

namespace brindlet {

struct RawFetchListing {
  std::string indexed;
  std::optional<Price> price;
  std::optional<double> fee;  // bought from the seller's merchant when present
  std::optional<std::string> whisper;
  RawAccount account;
};

struct RawModSource {
  std::vector<Json> magnitudes;  // only their number counts
  std::optional<std::string> tier;
};

struct RawListingMod {
  std::string description;
  std::string hash;
  std::vector<RawModSource> mods;
};

struct RawResult {
  std::string id;
  RawFetchListing listing;
  std::map<std::string, Json> item;  // the item object as sent, later of a repeated key
};

struct RawFetch {
  std::vector<std::optional<RawResult>> result;  // null: the listing is gone
};

AnswerResult<RawFetch> parse_fetch_answer(std::string_view text);

Result<RawListingMod> read_raw_mod(const Json& value);

// The text without the site's markup: "[A|B]" shows "B", "[A]" shows "A".
std::string markup_text(std::string_view text);

// The modifiers of the item's array under `key` ("explicitMods", ...), one
// per element in order, none where an element gives no modifier. An object
// reads as a RawListingMod. A string is the line as shown; its stat id and sources
// come from the entry at its position in the item's "extended" "hashes" of
// its kind, whose indices point into "extended" "mods" of that kind.
std::vector<std::optional<RawListingMod>> read_mod_lines(const std::map<std::string, Json>& item,
                                                         const std::string& key);

struct Listing {
  std::string id;
  std::optional<Price> price;
  std::string seller;
  bool online = false;
  bool instant = false;
  std::string indexed;
  std::optional<std::string> whisper;
  std::map<std::string, double> stats;  // per normalised stat id
  std::map<FactKind, double> facts;

  bool operator==(const Listing&) const = default;
};

struct Estimate {
  Price price;     // the middle of the first priced listings
  Price cheapest;  // the first priced listing
  std::uint64_t sample = 0;

  bool operator==(const Estimate&) const = default;
};

struct ListingWithItem {
  Listing listing;
  std::map<std::string, Json> item;
};

ListingWithItem listing_from_result(RawResult result);

// The listing's "id", "price" (null or {"amount", "currency"}), "seller",
// "online", "instant", "indexed" and "whisper" into an object the caller has
// open.
void write_listing(JsonWriter& w, const Listing& listing);
AnswerResult<std::vector<Listing>> read_fetch_answer(std::string_view text);
std::optional<Estimate> estimate_listings(const std::vector<Listing>& listings);

// The numbers written in a text, in order ("Adds 12 to 24" gives 12 and 24).
std::vector<double> numbers_in_text(std::string_view text);

}  // namespace brindlet
