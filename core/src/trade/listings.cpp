/*
 * Turns the trade site's fetch answer into listings and makes a price estimate from them. The text
 * is parsed into raw results, and each result gives one listing whose stats come from the item's
 * modifier lines and whose facts come from its extended data, sockets and properties. A modifier
 * line is either an object with its own stat id or a plain string, which is joined by its position
 * to the ids and sources under "extended". Odd parts of an item are skipped rather than failing
 * the answer, so one strange line costs only itself.
 */
#include "trade/listings.h"

#include <charconv>
#include <cstdlib>

#include "base/json_record.h"
#include "item/stat_ids.h"

namespace brindlet {

template <>
struct JsonFields<RawFetchListing> {
  static constexpr std::string_view name = "RawListing";
  static constexpr auto fields =
      std::make_tuple(json_field("indexed", &RawFetchListing::indexed), json_field("price", &RawFetchListing::price),
                      json_field("fee", &RawFetchListing::fee), json_field("whisper", &RawFetchListing::whisper),
                      json_required("account", &RawFetchListing::account));
};

template <>
struct JsonFields<RawModSource> {
  static constexpr std::string_view name = "RawSource";
  static constexpr auto fields =
      std::make_tuple(json_field("magnitudes", &RawModSource::magnitudes), json_field("tier", &RawModSource::tier));
};

template <>
struct JsonFields<RawListingMod> {
  static constexpr std::string_view name = "RawMod";
  static constexpr auto fields =
      std::make_tuple(json_required("description", &RawListingMod::description),
                      json_required("hash", &RawListingMod::hash), json_field("mods", &RawListingMod::mods));
};

template <>
struct JsonFields<RawResult> {
  static constexpr std::string_view name = "RawResult";
  static constexpr auto fields =
      std::make_tuple(json_required("id", &RawResult::id), json_required("listing", &RawResult::listing),
                      json_field("item", &RawResult::item));
};

template <>
struct JsonFields<RawFetch> {
  static constexpr std::string_view name = "RawFetch";
  static constexpr auto fields = std::make_tuple(json_required("result", &RawFetch::result));
};

namespace {

// The characters a number may be made of; anything else ends a piece in numbers_in_text.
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
  // The whole piece must be used up and hold at least one digit, so "5-7" and "+." are refused
  // rather than read in part. This also means piece[0] exists below.
  if (i != piece.size() || digits + fraction == 0) return std::nullopt;
  std::string text(piece[0] == '+' ? piece.substr(1) : piece);
  // strtod needs a terminated string, hence the copy. The checks above leave it only plain
  // decimals, with no exponent, hex or "inf" forms.
  return std::strtod(text.c_str(), nullptr);
}

const Json* find(const std::map<std::string, Json>& item, const std::string& key) {
  auto it = item.find(key);
  return it == item.end() ? nullptr : &it->second;
}

// Null goes in and comes out as null, so lookups can be chained without a test at each step.
const Json* member(const Json* object, const std::string& key) {
  if (!object || !object->is_object()) return nullptr;
  auto it = object->find(key);
  return it == object->end() ? nullptr : &*it;
}

const Json* array_member(const Json* object, const std::string& key) {
  const Json* v = member(object, key);
  return v && v->is_array() ? v : nullptr;
}

// Where the string lines of one kind find their stat ids and sources.
struct ModGroups {
  const Json* hashes = nullptr;   // [stat id, [source indices] or null] per line
  const Json* sources = nullptr;  // {tier, magnitudes: [{hash, ...}]} per source
};

ModGroups mod_groups(const std::map<std::string, Json>& item, std::string kind) {
  const Json* extended = find(item, "extended");
  const Json* hashes = member(extended, "hashes");
  const Json* mods = member(extended, "mods");
  // Relics show their sanctum modifiers as explicit lines.
  if (kind == "explicit" && !array_member(hashes, kind) && array_member(hashes, "sanctum")) kind = "sanctum";
  ModGroups groups{array_member(hashes, kind), array_member(mods, kind)};
  // These kinds may have no source list of their own; their source indices are then looked up in
  // the explicit list.
  if (!groups.sources && (kind == "fractured" || kind == "desecrated" || kind == "crafted")) {
    groups.sources = array_member(mods, "explicit");
  }
  return groups;
}

// A source as a part of one line: its tier and only the magnitudes of the
// line's own stat, so a source of several stats counts just this line's.
RawModSource line_source(const Json& source, const std::string& stat) {
  RawModSource part;
  if (const Json* tier = member(&source, "tier"); tier && tier->is_string()) part.tier = tier->get<std::string>();
  if (const Json* magnitudes = array_member(&source, "magnitudes")) {
    for (const Json& magnitude : *magnitudes) {
      const Json* hash = member(&magnitude, "hash");
      // `stat` must already be normalised, since only the magnitude's hash is normalised here.
      if (hash && hash->is_string() && normalize_stat_id(hash->get_ref<const std::string&>()) == stat) {
        part.magnitudes.push_back(magnitude);
      }
    }
  }
  return part;
}

// The line and its entry in `hashes` share a position. Without a readable entry there is no stat
// id and the line gives nothing; with an id but no usable sources the modifier is still returned,
// with its `mods` empty.
std::optional<RawListingMod> string_mod(const std::string& line, const ModGroups& groups, std::size_t position) {
  if (!groups.hashes || position >= groups.hashes->size()) return std::nullopt;
  const Json& entry = (*groups.hashes)[position];
  if (!entry.is_array() || entry.empty() || !entry[0].is_string()) return std::nullopt;
  RawListingMod mod{markup_text(line), entry[0].get<std::string>(), {}};
  if (entry.size() < 2 || !entry[1].is_array() || !groups.sources) return mod;
  const std::string stat = normalize_stat_id(mod.hash);
  for (const Json& index : entry[1]) {
    // The unsigned test rules out negative indices, and the range is checked at 64 bits before the
    // cast to size_t. A bad index loses that source, not the line.
    if (!index.is_number_unsigned() || index.get<std::uint64_t>() >= groups.sources->size()) continue;
    const Json& source = (*groups.sources)[index.get<std::size_t>()];
    if (source.is_object()) mod.mods.push_back(line_source(source, stat));
  }
  return mod;
}

std::optional<FactKind> property_fact(std::string label) {
  std::erase(label, '[');
  std::erase(label, ']');
  // With the brackets gone, only the text after the last bar is compared, so "[A|Quality]" counts
  // as "Quality".
  if (auto bar = label.rfind('|'); bar != std::string::npos) label = label.substr(bar + 1);
  if (label == "Attacks per Second") return FactKind::aps;
  if (label == "Critical Hit Chance") return FactKind::crit;
  if (label == "Quality") return FactKind::quality;
  return std::nullopt;
}

// Each line adds the mean of its leading numbers to its stat's total, so several lines of one stat
// add up. The first source's magnitudes tell how many numbers belong to the stat: "Adds 10 to 20
// Fire Damage" with two magnitudes gives (10 + 20) / 2 = 15. Without sources only the first number
// counts, here 10.
void read_stats(const std::map<std::string, Json>& item, std::map<std::string, double>& stats) {
  for (const auto& [key, value] : item) {
    if (!key.ends_with("Mods")) continue;
    for (const auto& mod : read_mod_lines(item, key)) {
      if (!mod) continue;
      std::size_t k = mod->mods.empty() ? 1 : mod->mods.front().magnitudes.size();
      auto numbers = numbers_in_text(mod->description);
      std::size_t m = std::min(k, numbers.size());
      // Zero comes from a line without numbers or a first source with no magnitude for this stat;
      // going on would divide by zero.
      if (m == 0) continue;
      double sum = 0;
      for (std::size_t i = 0; i < m; ++i) sum += numbers[i];
      stats[normalize_stat_id(mod->hash)] += sum / static_cast<double>(m);
    }
  }
}

// Later steps overwrite earlier ones, so a property's value wins over one of the same kind from
// "extended".
void read_facts(const std::map<std::string, Json>& item, std::map<FactKind, double>& facts) {
  if (const Json* extended = find(item, "extended"); extended && extended->is_object()) {
    for (const auto& [key, value] : extended->items()) {
      auto kind = enum_from_name<FactKind>(key);
      if (kind && value.is_number()) facts[*kind] = value.get<double>();
    }
  }
  if (const Json* ilvl = find(item, "ilvl"); ilvl && ilvl->is_number()) facts[FactKind::ilvl] = ilvl->get<double>();
  const Json* sockets = find(item, "sockets");
  // Set even when the item lists no sockets, so this fact is present with 0 rather than missing.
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
      // Only the first number of the first value is used: "+20%" gives 20.
      if (!numbers.empty()) facts[*kind] = numbers.front();
    }
  }
}

}  // namespace

std::vector<double> numbers_in_text(std::string_view text) {
  std::vector<double> out;
  std::size_t start = 0;
  // The loop runs one step past the last character so that a number at the very end is closed and
  // read too.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && plain_char(text[i])) continue;
    std::string_view piece = text.substr(start, i - start);
    // Signs and dots left at the end belong to the sentence, so "5." still reads as 5. Pieces that
    // become empty are refused by read_decimal.
    while (!piece.empty() && (piece.back() == '+' || piece.back() == '-' || piece.back() == '.'))
      piece.remove_suffix(1);
    if (auto n = read_decimal(piece)) out.push_back(*n);
    start = i + 1;
  }
  return out;
}

AnswerResult<RawFetch> parse_fetch_answer(std::string_view text) {
  auto parsed = read_json(text, JsonReadOptions{Duplicates::refuse, {"item"}, false});
  if (!parsed) return unreadable_answer(std::move(parsed).take_error());
  // The site's own error is looked for before the result is read, so it is reported as such and
  // not as an unreadable answer.
  if (auto site = read_api_error(*parsed)) return site_error(std::move(*site));
  auto fetch = read_as<RawFetch>(*parsed);
  if (!fetch) return unreadable_answer(std::move(fetch).take_error());
  return std::move(*fetch);
}

Result<RawListingMod> read_raw_mod(const Json& value) { return read_as<RawListingMod>(value); }

// Replaces each bracketed part by its shown text, the part after the last bar if there is one:
// "[A|Fire] Damage" and "[Fire] Damage" both give "Fire Damage". A bracket that is never closed is
// copied as it stands.
std::string markup_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '[') {
      auto close = text.find(']', i + 1);
      if (close != std::string_view::npos) {
        std::string_view inside = text.substr(i + 1, close - i - 1);
        auto bar = inside.rfind('|');
        out += bar == std::string_view::npos ? inside : inside.substr(bar + 1);
        i = close + 1;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

// Returns one element per line, empty where a line could not be read, so positions match the
// item's own list. For "explicitMods" the last four letters are cut to get the kind "explicit";
// under a key without that ending, string lines have no ids to join and come back empty.
std::vector<std::optional<RawListingMod>> read_mod_lines(const std::map<std::string, Json>& item,
                                                         const std::string& key) {
  std::vector<std::optional<RawListingMod>> out;
  const Json* lines = find(item, key);
  if (!lines || !lines->is_array()) return out;
  const ModGroups groups = key.ends_with("Mods") ? mod_groups(item, key.substr(0, key.size() - 4)) : ModGroups{};
  out.reserve(lines->size());
  for (std::size_t i = 0; i < lines->size(); ++i) {
    const Json& line = (*lines)[i];
    if (line.is_string()) {
      out.push_back(string_mod(line.get_ref<const std::string&>(), groups, i));
    } else if (auto mod = read_raw_mod(line)) {
      out.push_back(std::move(*mod));
    } else {
      out.emplace_back();
    }
  }
  return out;
}

ListingWithItem listing_from_result(RawResult result) {
  Listing l;
  l.id = std::move(result.id);
  l.price = std::move(result.listing.price);
  l.seller = std::move(result.listing.account.name);
  // The site may send null as well as leave the field out, and both mean offline.
  l.online = result.listing.account.online.has_value() && !result.listing.account.online->is_null();
  l.instant = result.listing.fee.has_value();
  l.indexed = std::move(result.listing.indexed);
  // A whisper is kept only for a seller who is online and a listing without a fee.
  if (result.listing.whisper && l.online && !l.instant) l.whisper = clean_whisper(*result.listing.whisper);
  // Both readers need the item whole, so they run before it is moved into the return value.
  read_stats(result.item, l.stats);
  read_facts(result.item, l.facts);
  return {std::move(l), std::move(result.item)};
}

// The stats and facts are not written, so they cannot be had back from this output.
void write_listing(JsonWriter& w, const Listing& listing) {
  write_field(w, "id", listing.id);
  write_field(w, "price", listing.price);
  write_field(w, "seller", listing.seller);
  write_field(w, "online", listing.online);
  write_field(w, "instant", listing.instant);
  write_field(w, "indexed", listing.indexed);
  write_field(w, "whisper", listing.whisper);
}

AnswerResult<std::vector<Listing>> read_fetch_answer(std::string_view text) {
  auto fetch = parse_fetch_answer(text);
  if (!fetch) return std::move(fetch).take_error();
  std::vector<Listing> out;
  for (auto& entry : fetch.value().result) {
    // Null results are passed over, so the list can be shorter than the answer's.
    if (entry) out.push_back(listing_from_result(std::move(*entry)).listing);
  }
  return out;
}

// Takes the first ten listings that have a price and gives the middle one, the first one and the
// count. Nothing is sorted or converted between currencies, so the order of `listings` decides the
// outcome.
std::optional<Estimate> estimate_listings(const std::vector<Listing>& listings) {
  std::vector<const Price*> prices;
  for (const auto& l : listings) {
    if (prices.size() == 10) break;
    if (l.price) prices.push_back(&*l.price);
  }
  if (prices.empty()) return std::nullopt;
  // For an even count the earlier of the two middle prices is taken: ten prices give index 4, the
  // fifth, and three give index 1.
  return Estimate{*prices[(prices.size() - 1) / 2], *prices.front(), prices.size()};
}

}  // namespace brindlet
