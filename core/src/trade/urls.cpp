/*
 * Builds the addresses the trade client requests and the links a browser opens. Endpoint addresses
 * are plain concatenation onto the base, while browser links also carry the query as JSON and pass
 * through encode_query_value, the one place that enforces the length limit. The seller and
 * exchange links first reshape their JSON and then take that same path, so a link that is too long
 * comes back as nothing.
 */
#include "trade/urls.h"

namespace brindlet {

namespace {

// The search resumes after the inserted text, so a replacement is never scanned again. An empty
// `from` would match at every position and the loop would not end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::string encode_path_segment(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // The unsigned type keeps bytes from 0x80 up positive, so both table indexes stay within 0 to
  // 15. A space (0x20) becomes "%20".
  for (unsigned char c : text) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                 c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::optional<std::string> encode_query_value(std::string_view link, const Json& query) {
  std::string out(link);
  if (!query.is_null()) {
    std::string encoded = encode_path_segment(write_json(query));
    // Only encoded colons can match: a literal "%3A" inside the query has its percent sign encoded
    // first, giving "%253A", which does not contain "%3A".
    replace_all(encoded, "%3A", ":");
    replace_all(encoded, "%2C", ",");
    out += "?q=";
    out += encoded;
  }
  // The limit applies to the encoded length, and a link of exactly 2000 bytes still passes.
  if (out.size() > kMaxTradeLinkLength) return std::nullopt;
  return out;
}

std::string search_url(std::string_view base, std::string_view league) {
  return std::string(base) + "/api/trade2/search/poe2/" + encode_path_segment(league);
}

std::string fetch_url(std::string_view base, const std::vector<std::string>& ids, std::string_view query_id) {
  std::string out = std::string(base) + "/api/trade2/fetch/";
  bool first = true;
  // The limit counts positions, so an empty id among the first ten uses up one of them. The comma
  // depends on `first` and not on `i`: "", "a", "b" gives "a,b".
  for (std::size_t i = 0; i < ids.size() && i < 10; ++i) {
    if (ids[i].empty()) continue;
    if (!first) out += ',';
    out += encode_path_segment(ids[i]);
    first = false;
  }
  out += "?query=" + encode_path_segment(query_id) + "&realm=poe2";
  return out;
}

std::string exchange_url(std::string_view base, std::string_view league) {
  return std::string(base) + "/api/trade2/exchange/poe2/" + encode_path_segment(league);
}

// Unlike a league, `kind` is appended without encoding, so it must already be valid path text.
std::string data_url(std::string_view base, std::string_view kind) {
  return std::string(base) + "/api/trade2/data/" + std::string(kind);
}

std::optional<std::string> trade_site_link(std::string_view base, std::string_view league, const Json& query) {
  return encode_query_value(std::string(base) + "/trade2/search/poe2/" + encode_path_segment(league), query);
}

namespace {

// The member of an object, made an object when it is missing or not one.
Json& object_member(Json& parent, const char* key) {
  // A parent of another type is overwritten and its old value lost, which lets nested calls build
  // a whole path even from null.
  if (!parent.is_object()) parent = Json::object();
  Json& child = parent[key];
  if (!child.is_object()) child = Json::object();
  return child;
}

}  // namespace

std::optional<std::string> seller_search_link(std::string_view base, std::string_view league, const Json& query,
                                              const std::optional<std::string>& account) {
  if (!account) return trade_site_link(base, league, query);
  Json q = query;
  // This reference points into `q`, so the account written through it is part of the query encoded
  // below.
  Json& filters =
      object_member(object_member(object_member(object_member(q, "query"), "filters"), "trade_filters"), "filters");
  filters["account"] = Json{{"input", *account}};
  if (auto link = trade_site_link(base, league, q)) return link;
  // `q["query"]` is certainly an object by now, because object_member made it one. The second
  // attempt can still be too long and then gives nothing.
  q["query"]["stats"] = Json::array();
  return trade_site_link(base, league, q);
}

std::optional<std::string> exchange_site_link(std::string_view base, std::string_view league, const Json& request) {
  // A missing "query" is sent as an explicit null. The wrapping object itself is never null, so
  // this link always has its "?q=" part.
  Json exchange = nullptr;
  if (request.is_object()) {
    if (auto it = request.find("query"); it != request.end()) exchange = *it;
  }
  Json query = Json::object();
  query["exchange"] = std::move(exchange);
  return encode_query_value(std::string(base) + "/trade2/exchange/poe2/" + encode_path_segment(league), query);
}

}  // namespace brindlet
