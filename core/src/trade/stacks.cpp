/*
 * Reads the trade site's bulk exchange answer and works out a price per currency.
 * read_exchange_answer parses the text, turns each usable offer into an ExchangeOffer filed under
 * the currency it asks for, then sorts each group, takes a typical price from its cheap end and
 * ranks the currencies. The message to a seller is put together along the way by offer_whisper,
 * which fills in the site's templates and passes the outcome through clean_whisper.
 */
#include "trade/stacks.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>

#include "base/json_record.h"

namespace brindlet {

// The whole answer; `result` is read entry by entry afterwards.
struct RawExchange {
  std::string id;
  Json result;
};

// Currency and amount must be there. A side lacking either fails the read of its whole entry,
// which read_exchange_answer then skips.
template <>
struct JsonFields<RawExchangeSide> {
  static constexpr std::string_view name = "RawSide";
  static constexpr auto fields =
      std::make_tuple(json_required("currency", &RawExchangeSide::currency),
                      json_required("amount", &RawExchangeSide::amount), json_field("stock", &RawExchangeSide::stock),
                      json_field("id", &RawExchangeSide::id), json_field("whisper", &RawExchangeSide::whisper));
};

template <>
struct JsonFields<RawExchangeOffer> {
  static constexpr std::string_view name = "RawOffer";
  static constexpr auto fields = std::make_tuple(json_required("exchange", &RawExchangeOffer::exchange),
                                                 json_required("item", &RawExchangeOffer::item));
};

template <>
struct JsonFields<RawExchangeListing> {
  static constexpr std::string_view name = "RawListing";
  static constexpr auto fields = std::make_tuple(
      json_field("indexed", &RawExchangeListing::indexed), json_required("account", &RawExchangeListing::account),
      json_field("offers", &RawExchangeListing::offers), json_field("whisper", &RawExchangeListing::whisper));
};

template <>
struct JsonFields<RawExchangeEntry> {
  static constexpr std::string_view name = "RawEntry";
  static constexpr auto fields = std::make_tuple(json_required("listing", &RawExchangeEntry::listing));
};

// An answer without "result" still reads and simply yields no prices; one without "id" is
// unreadable.
template <>
struct JsonFields<RawExchange> {
  static constexpr std::string_view name = "RawExchange";
  static constexpr auto fields =
      std::make_tuple(json_required("id", &RawExchange::id), json_field("result", &RawExchange::result));
};

namespace {

// Every occurrence of `from`, left to right, without looking at what was put
// in; none once the text grows past kMostWhisperBytes, which no whisper
// kept may.
std::optional<std::string> whisper_replace(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t start = 0;
  // Each search starts behind the last match in the source text, so inserted text is not searched
  // again. `from` must not be empty, or the search would not advance.
  for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
    out.append(text.substr(start, at - start));
    out.append(to);
    start = at + from.size();
    if (out.size() > kMostWhisperBytes) return std::nullopt;
  }
  out.append(text.substr(start));
  if (out.size() > kMostWhisperBytes) return std::nullopt;
  return out;
}

// Gives a message only when the account has a non-null online value and all three templates are
// present. With item "{0} Orb" and 5, payment "{0} Chaos" and 10, and listing "@Seller {0} for
// {1}", the result is "@Seller 5 Orb for 10 Chaos".
std::optional<std::string> offer_whisper(const RawExchangeListing& listing, const RawExchangeOffer& offer) {
  bool online = listing.account.online && !listing.account.online->is_null();
  if (!listing.whisper || !online || !offer.item.whisper || !offer.exchange.whisper) return std::nullopt;
  auto item_text = whisper_replace(*offer.item.whisper, "{0}", plain_number_text(offer.item.amount));
  if (!item_text) return std::nullopt;
  auto listing_text = whisper_replace(*listing.whisper, "{0}", *item_text);
  if (!listing_text) return std::nullopt;
  auto pay_text = whisper_replace(*offer.exchange.whisper, "{0}", plain_number_text(offer.exchange.amount));
  if (!pay_text) return std::nullopt;
  auto whisper = whisper_replace(*listing_text, "{1}", *pay_text);
  if (!whisper) return std::nullopt;
  return clean_whisper(*whisper);
}

// IEEE 754 total order of doubles.
std::int64_t total_order_key(double d) {
  auto bits = std::bit_cast<std::int64_t>(d);
  // Negative doubles grow in magnitude as their low bits grow, so those bits are flipped to
  // reverse their order. -0.0 becomes -1, just below the 0 of +0.0.
  return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
}

// Breaks ties between currencies with equally many offers, lower first; a currency outside these
// three ranks ahead of divine.
int currency_rank(std::string_view id) {
  if (id == "divine") return 1;
  if (id == "exalted") return 2;
  if (id == "chaos") return 3;
  return 0;
}

}  // namespace

std::optional<std::string> clean_whisper(std::string_view text) {
  // The limit is checked before cleaning, which is enough because no replacement is longer than
  // what it replaces.
  if (text.empty() || text.size() > kMostWhisperBytes) return std::nullopt;
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // Works on UTF-8 bytes: control characters and line separators each become one space, which
    // keeps the message on a single line. The length tests stop a sequence cut off at the end from
    // being read past it; its bytes are copied as they are.
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      out += ' ';
      ++i;
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      out += ' ';  // U+0080..U+009F
      i += 2;
    } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      out += ' ';  // U+2028, U+2029
      i += 3;
    } else {
      out += static_cast<char>(c);
      ++i;
    }
  }
  // Tested on the cleaned text, so "@" followed by a tab is refused just like "@" followed by a
  // space.
  if (out.empty() || out[0] != '@' || (out.size() > 1 && out[1] == ' ')) return std::nullopt;
  return out;
}

AnswerResult<ExchangeAnswer> read_exchange_answer(std::string_view text, std::uint32_t quantity) {
  auto parsed = read_json(text, JsonReadOptions{Duplicates::refuse, {"result"}, false});
  if (!parsed) return unreadable_answer(std::move(parsed).take_error());
  // Looked for before the answer is read as RawExchange, so that an error report without an "id"
  // comes back as the site's error and not as an unreadable answer.
  if (auto site = read_api_error(*parsed)) return site_error(std::move(*site));
  auto raw = read_as<RawExchange>(*parsed);
  if (!raw) return unreadable_answer(std::move(raw).take_error());

  std::map<std::string, std::vector<ExchangeOffer>> groups;
  if (raw->result.is_object()) {
    for (const auto& [member, value] : raw->result.items()) {
      auto entry = read_as<RawExchangeEntry>(value);
      // One malformed entry costs only its own offers; the others still count.
      if (!entry) continue;
      const auto& listing = entry->listing;
      for (const auto& offer : listing.offers) {
        // Written as a negated comparison so that NaN is dropped along with zero and negative
        // amounts. This also keeps the division below from dividing by zero.
        if (!(offer.exchange.amount > 0) || !(offer.item.amount > 0)) continue;
        // Paying 10 for 4 items gives 2.5 each.
        ExchangeOffer out{offer.item.id,         offer.exchange.amount / offer.item.amount,
                          offer.exchange.amount, offer.item.amount,
                          offer.item.stock,      listing.account.name,
                          listing.indexed,       offer_whisper(listing, offer)};
        // A group is created only together with its first offer, so no group below is empty and
        // the index of the middle offer is valid.
        groups[offer.exchange.currency].push_back(std::move(out));
      }
    }
  }

  ExchangeAnswer answer{raw->id, {}};
  // A quantity of 0 is priced as a single item.
  const double q = quantity == 0 ? 1.0 : static_cast<double>(quantity);
  for (auto& [currency, offers] : groups) {
    // Cheapest first, with equal prices ordered by id. The integer keys give even unusual doubles
    // a consistent order, which the sort requires.
    std::stable_sort(offers.begin(), offers.end(), [](const ExchangeOffer& a, const ExchangeOffer& b) {
      auto ka = total_order_key(a.each), kb = total_order_key(b.each);
      if (ka != kb) return ka < kb;
      return a.id < b.id;
    });
    ExchangePrice price;
    price.currency = currency;
    // Counts offers, so an account with three offers in this currency adds three.
    price.sellers = offers.size();
    price.sample = std::min<std::uint64_t>(offers.size(), 10);
    // The middle of the ten cheapest offers, the lower one when their number is even: 25 offers
    // give a sample of 10 and index 4, the fifth cheapest; 3 offers give index 1.
    price.each = offers[(price.sample - 1) / 2].each;
    price.whole = price.each * q;
    // Cut only after the count and the price have been taken from the full group.
    if (offers.size() > 20) offers.resize(20);
    price.offers = std::move(offers);
    answer.prices.push_back(std::move(price));
  }
  // The currency with the most offers leads; ties go by currency_rank, then by id.
  std::stable_sort(answer.prices.begin(), answer.prices.end(), [](const ExchangePrice& a, const ExchangePrice& b) {
    if (a.sellers != b.sellers) return a.sellers > b.sellers;
    int ra = currency_rank(a.currency), rb = currency_rank(b.currency);
    if (ra != rb) return ra < rb;
    return a.currency < b.currency;
  });
  return answer;
}

}  // namespace brindlet
