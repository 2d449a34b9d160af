// Addresses of the trade site's endpoints and browser links.
//
// The site's base address (scheme and host, no slash at the end) is a
// setting, so tests can point the client at a local server.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace brindlet {

inline constexpr std::string_view kTradeSiteBase = "https://www.pathofexile.com";

// Longest browser link the site takes.
inline constexpr std::size_t kMaxTradeLinkLength = 2000;

// Percent-encodes every byte but ASCII letters, digits and "-._~".
std::string encode_path_segment(std::string_view text);

// The link with "?q=" and the encoded compact query (":" and "," left plain);
// the link alone for a null query; nothing when longer than the site takes.
std::optional<std::string> encode_query_value(std::string_view link, const Json& query);

std::string search_url(std::string_view base, std::string_view league);
// Only the first ten ids are asked for, each encoded; empty ids are left out.
std::string fetch_url(std::string_view base, const std::vector<std::string>& ids, std::string_view query_id);
std::string exchange_url(std::string_view base, std::string_view league);
std::string data_url(std::string_view base, std::string_view kind);
std::optional<std::string> trade_site_link(std::string_view base, std::string_view league, const Json& query);
// The search page for a query, filtered to one seller when an account is
// given; a seller link too long with the query's stats is made once more
// without them. Nothing when the link is too long.
std::optional<std::string> seller_search_link(std::string_view base, std::string_view league, const Json& query,
                                              const std::optional<std::string>& account);

inline constexpr std::string_view kTooLongLinkText =
    "This search is too long to open on the trade site. Switch off a few mods, then try again.";

// The exchange page for a stored exchange request: its "query" member, or null.
std::optional<std::string> exchange_site_link(std::string_view base, std::string_view league, const Json& request);

}  // namespace brindlet
