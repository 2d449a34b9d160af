/*
 * Turns the text of a fetch answer from the trade site into listings, and estimates a price from
 * them. The text is parsed into raw records first; each record then gives one listing, whose stats
 * are summed from the item's mod texts and whose facts come from its other keys. Both rest on the
 * same scan for numbers in display text. The estimate needs only the finished listings and trusts
 * their order.
 */
#include "price/listings.h"

#include <charconv>
#include <cstdlib>

#include "json_record.h"
#include "price/stat_ids.h"

namespace brindlet {

// These specialisations must stand before the first read_as of their types below, or the generic
// template would already be in use for them.
template <>
struct JsonFields<price::listings::RawListing> {
  static constexpr std::string_view name = "RawListing";
  static constexpr auto fields = std::make_tuple(
      json_field("indexed", &price::listings::RawListing::indexed),
      json_field("price", &price::listings::RawListing::price), json_field("fee", &price::listings::RawListing::fee),
      json_field("whisper", &price::listings::RawListing::whisper),
      json_required("account", &price::listings::RawListing::account));
};

template <>
struct JsonFields<price::listings::RawSource> {
  static constexpr std::string_view name = "RawSource";
  static constexpr auto fields = std::make_tuple(json_field("magnitudes", &price::listings::RawSource::magnitudes),
                                                 json_field("tier", &price::listings::RawSource::tier));
};

template <>
struct JsonFields<price::listings::RawMod> {
  static constexpr std::string_view name = "RawMod";
  static constexpr auto fields = std::make_tuple(json_required("description", &price::listings::RawMod::description),
                                                 json_required("hash", &price::listings::RawMod::hash),
                                                 json_field("mods", &price::listings::RawMod::mods));
};

template <>
struct JsonFields<price::RawResult> {
  static constexpr std::string_view name = "RawResult";
  static constexpr auto fields = std::make_tuple(json_required("id", &price::RawResult::id),
                                                 json_required("listing", &price::RawResult::listing),
                                                 json_field("item", &price::RawResult::item));
};

template <>
struct JsonFields<price::RawFetch> {
  static constexpr std::string_view name = "RawFetch";
  static constexpr auto fields = std::make_tuple(json_required("result", &price::RawFetch::result));
};

}  // namespace brindlet

namespace brindlet::price {

namespace {

bool plain_char(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

// An optional sign, digits, an optional fraction (".5" too).
std::optional<double> read_decimal(std::string_view piece) {
  std::size_t i = 0;
  if (i < piece.size() && (piece[i] == '+' || piece[i] == '-')) ++i;
  std::size_t digits = 0, fraction = 0;
  while (i < piece.size() && piece[i] >= '0' && piece[i] <= '9') ++i, ++digits;
  if (i < piece.size() && piece[i] == '.') {
    ++i;
    while (i < piece.size() && piece[i] >= '0' && piece[i] <= '9') ++i, ++fraction;
  }
  // The piece must be used up whole and hold at least one digit: "1.2.3", "+" and an empty piece
  // give none. That also makes piece[0] below valid.
  if (i != piece.size() || digits + fraction == 0) return std::nullopt;
  std::string text(piece[0] == '+' ? piece.substr(1) : piece);
  return std::strtod(text.c_str(), nullptr);
}

const Json* find(const std::map<std::string, Json>& item, const char* key) {
  auto it = item.find(key);
  return it == item.end() ? nullptr : &it->second;
}

// Takes a label with or without link markup: the brackets go, then only the text after the last
// bar counts, so "[Critical|Critical Hit Chance]" is compared as "Critical Hit Chance".
std::optional<FactKind> property_fact(std::string label) {
  std::erase(label, '[');
  std::erase(label, ']');
  if (auto bar = label.rfind('|'); bar != std::string::npos) label = label.substr(bar + 1);
  if (label == "Attacks per Second") return FactKind::aps;
  if (label == "Critical Hit Chance") return FactKind::crit;
  if (label == "Quality") return FactKind::quality;
  return std::nullopt;
}

// Adds up the item's mods by normalised stat id over each array whose key ends in "Mods". A mod
// that cannot be read is skipped and the rest still count.
void read_stats(const std::map<std::string, Json>& item, std::map<std::string, double>& stats) {
  for (const auto& [key, value] : item) {
    // The length test comes first, as key.size() - 4 would wrap round on a shorter key.
    if (key.size() < 4 || key.compare(key.size() - 4, 4, "Mods") != 0 || !value.is_array()) continue;
    for (const auto& element : value) {
      auto mod = read_raw_mod(element);
      if (!mod) continue;
      // How many numbers of the text belong to the stat: as many as the first source has
      // magnitudes, or one when no source is given. Later sources are not looked at.
      std::size_t k = mod->mods.empty() ? 1 : mod->mods.front().magnitudes.size();
      auto numbers = numbers_in_text(mod->description);
      std::size_t m = std::min(k, numbers.size());
      // Leaves the stat without an entry instead of dividing by zero.
      if (m == 0) continue;
      double sum = 0;
      for (std::size_t i = 0; i < m; ++i) sum += numbers[i];
      // A mod counts with the mean of its numbers: "Adds 5 to 9" with two magnitudes adds 7. Mods
      // that share an id are added together.
      stats[normalize_stat_id(mod->hash)] += sum / static_cast<double>(m);
    }
  }
}

// Later sources overwrite earlier ones: a number from "properties" replaces one of the same kind
// from "extended". The socket count is set for every item, 0 when there is no array.
void read_facts(const std::map<std::string, Json>& item, std::map<FactKind, double>& facts) {
  if (const Json* extended = find(item, "extended"); extended && extended->is_object()) {
    for (const auto& [key, value] : extended->items()) {
      auto kind = enum_from_name<FactKind>(key);
      if (kind && value.is_number()) facts[*kind] = value.get<double>();
    }
  }
  if (const Json* ilvl = find(item, "ilvl"); ilvl && ilvl->is_number()) facts[FactKind::ilvl] = ilvl->get<double>();
  const Json* sockets = find(item, "sockets");
  facts[FactKind::rune_sockets] = sockets && sockets->is_array() ? static_cast<double>(sockets->size()) : 0.0;
  if (const Json* properties = find(item, "properties"); properties && properties->is_array()) {
    for (const auto& property : *properties) {
      if (!property.is_object()) continue;
      auto name = property.find("name");
      auto kind = property_fact(name != property.end() && name->is_string() ? name->get<std::string>() : "");
      if (!kind) continue;
      auto values = property.find("values");
      if (values == property.end() || !values->is_array() || values->empty()) continue;
      const Json& first = (*values)[0];
      if (!first.is_array() || first.empty() || !first[0].is_string()) continue;
      auto numbers = numbers_in_text(first[0].get_ref<const std::string&>());
      // Only the first number of the first value's text counts, so "+20%" gives 20.
      if (!numbers.empty()) facts[*kind] = numbers.front();
    }
  }
}

}  // namespace

// Cuts the text at each character that is not a digit, sign or point, and keeps the pieces that
// read as one decimal. Trailing signs and points are dropped first, so the 5 in "by 5." still
// counts.
std::vector<double> numbers_in_text(std::string_view text) {
  std::vector<double> out;
  std::size_t start = 0;
  // The extra pass at i == text.size() closes the last piece.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && plain_char(text[i])) continue;
    std::string_view piece = text.substr(start, i - start);
    while (!piece.empty() && (piece.back() == '+' || piece.back() == '-' || piece.back() == '.')) piece.remove_suffix(1);
    if (auto n = read_decimal(piece)) out.push_back(*n);
    start = i + 1;
  }
  return out;
}

AnswerResult<RawFetch> parse_fetch_answer(std::string_view text) {
  auto parsed = read_json(text, JsonReadOptions{Duplicates::refuse, {"item"}, false});
  if (!parsed) return AnswerError::unreadable(parsed.error());
  // Looked for before the record is read: `result` is required there, so an error answer without
  // it would come out as unreadable and lose the site's own message.
  if (auto site = read_api_error(*parsed)) return AnswerError{AnswerError::Kind::site, std::move(*site), {}};
  auto fetch = read_as<RawFetch>(*parsed);
  if (!fetch) return AnswerError::unreadable(fetch.error());
  return std::move(*fetch);
}

Result<listings::RawMod> read_raw_mod(const Json& value) { return read_as<listings::RawMod>(value); }

ListingWithItem listing_from_result(RawResult result) {
  Listing l;
  l.id = std::move(result.id);
  l.price = std::move(result.listing.price);
  l.seller = std::move(result.listing.account.name);
  // Any value but null counts as online; what it holds is not looked at.
  l.online = result.listing.account.online.has_value() && !result.listing.account.online->is_null();
  l.instant = result.listing.fee.has_value();
  l.indexed = std::move(result.listing.indexed);
  // Needs `online` and `instant` from above: a whisper is kept only for a seller who is online and
  // whose listing has no fee.
  if (result.listing.whisper && l.online && !l.instant) l.whisper = clean_whisper(*result.listing.whisper);
  // Both readers need the item, so they run before it is moved into the result.
  read_stats(result.item, l.stats);
  read_facts(result.item, l.facts);
  return {std::move(l), std::move(result.item)};
}

// Writes the keys only, so the caller opens and closes the object and may add keys of its own.
// Stats and facts are not written.
void write_listing(JsonWriter& w, const Listing& listing) {
  w.key("id");
  w.string(listing.id);
  w.key("price");
  write_as(w, listing.price);
  w.key("seller");
  w.string(listing.seller);
  w.key("online");
  w.boolean(listing.online);
  w.key("instant");
  w.boolean(listing.instant);
  w.key("indexed");
  w.string(listing.indexed);
  w.key("whisper");
  write_as(w, listing.whisper);
}

AnswerResult<std::vector<Listing>> read_fetch_answer(std::string_view text) {
  auto fetch = parse_fetch_answer(text);
  if (auto* error = std::get_if<AnswerError>(&fetch)) return *error;
  std::vector<Listing> out;
  for (auto& entry : std::get<RawFetch>(fetch).result) {
    // An empty entry is passed over; the others keep the answer's order.
    if (entry) out.push_back(listing_from_result(std::move(*entry)).listing);
  }
  return out;
}

// Uses the first ten listings that have a price, in the order given, and gives the middle one, the
// first one and how many were used. Nothing is sorted or compared, so the caller's order decides
// what "middle" and "first" mean.
std::optional<Estimate> estimate_listings(const std::vector<Listing>& listings) {
  std::vector<const Price*> prices;
  for (const auto& l : listings) {
    if (prices.size() == 10) break;
    if (l.price) prices.push_back(&*l.price);
  }
  if (prices.empty()) return std::nullopt;
  // With an even count the earlier of the two middle prices is taken: ten prices give index 4,
  // four give index 1.
  return Estimate{*prices[(prices.size() - 1) / 2], *prices.front(), prices.size()};
}

}  // namespace brindlet::price
