/*
 * Checks the text of the addresses used for the trade site's API and of the links to its search
 * and exchange pages. These are plain string comparisons against a made-up base address, so no
 * request is sent. Names and ids in a path are encoded strictly, whereas JSON in a query keeps its
 * colons and commas as they are. A link that would grow beyond 2,000 characters is not made; only
 * a seller's link is first tried again without its stats.
 */
#include "trade/urls.h"

#include <gtest/gtest.h>

namespace brindlet {
namespace {

// Has no slash at the end, because the paths put after it begin with one.
constexpr std::string_view kBase = "https://site.test";

TEST(TradeUrls, PathSegmentsKeepOnlyUnreservedBytes) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Encoding works byte by byte, so "é" with its two bytes becomes two escapes. The percent sign
  // is escaped as well, so text that already looks encoded is encoded again.
  const Case cases[] = {
      {"Standard", "Standard"}, {"Rise of the Abyssal", "Rise%20of%20the%20Abyssal"},
      {"a/b", "a%2Fb"},         {"AZaz09-._~", "AZaz09-._~"},
      {"x:y,z", "x%3Ay%2Cz"},   {"é", "%C3%A9"},
      {"?#&%", "%3F%23%26%25"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(encode_path_segment(c.in), c.out) << c.in;
}

TEST(TradeUrls, EndpointAddresses) {
  EXPECT_EQ(search_url(kBase, "Hardcore Dawn"), "https://site.test/api/trade2/search/poe2/Hardcore%20Dawn");
  EXPECT_EQ(exchange_url(kBase, "Standard"), "https://site.test/api/trade2/exchange/poe2/Standard");
  EXPECT_EQ(data_url(kBase, "stats"), "https://site.test/api/trade2/data/stats");
  std::vector<std::string> ids;
  for (int i = 0; i < 12; ++i) ids.push_back("id" + std::to_string(i));
  // Twelve ids go in and the first ten come out. Commas between ids stay bare, which is why a
  // comma inside an id has to be encoded.
  EXPECT_EQ(fetch_url(kBase, ids, "Q1 x"),
            "https://site.test/api/trade2/fetch/id0,id1,id2,id3,id4,id5,id6,id7,id8,id9?query=Q1%20x&realm=poe2");
  EXPECT_EQ(fetch_url(kBase, {"abc"}, "Q"), "https://site.test/api/trade2/fetch/abc?query=Q&realm=poe2");
  // Site text in the path is encoded; an empty id is left out.
  EXPECT_EQ(fetch_url(kBase, {"a/b", "", "c?d,e"}, "Q"),
            "https://site.test/api/trade2/fetch/a%2Fb,c%3Fd%2Ce?query=Q&realm=poe2");
}

TEST(TradeUrls, QueryLinks) {
  auto link = trade_site_link(kBase, "Standard", Json{{"sort", {{"price", "asc"}}}});
  ASSERT_TRUE(link);
  EXPECT_EQ(*link, "https://site.test/trade2/search/poe2/Standard?q=%7B%22sort%22:%7B%22price%22:%22asc%22%7D%7D");
  // Without a query the address comes back unchanged, with no empty "?q=" at its end.
  EXPECT_EQ(encode_query_value("https://x", nullptr), "https://x");
  EXPECT_EQ(encode_query_value("https://x", Json::array({1, 2})), "https://x?q=%5B1,2%5D");

  // "https://x?q=" is 12 characters; a string query adds its two encoded quotes.
  auto sized = [](std::size_t total) { return Json(std::string(total - 12 - 6, 'a')); };
  // 12 characters of address, 6 for the two quotes and 1,982 letters make exactly 2,000, the
  // longest link allowed. One letter more gives no link.
  EXPECT_EQ(encode_query_value("https://x", sized(2000))->size(), 2000u);
  EXPECT_FALSE(encode_query_value("https://x", sized(2001)));
}

TEST(TradeUrls, SellerLinksKeepTheOtherFiltersAndDropStatsWhenTooLong) {
  // `Json::array()` is written out because empty braces would give null and not an empty list.
  Json query = {{"query",
                 {{"filters", {{"type_filters", {{"filters", {{"rarity", {{"option", "unique"}}}}}}}}},
                  {"stats", Json::array({{{"type", "and"}, {"filters", Json::array()}}})}}}};
  auto link = seller_search_link(kBase, "Standard", query, std::string("Sel ler"));
  ASSERT_TRUE(link);
  // The seller's name goes into a filter group of its own, beside the rarity filter that was
  // already there.
  EXPECT_NE(link->find("%22trade_filters%22:%7B%22filters%22:%7B%22account%22:%7B%22input%22:%22Sel%20ler%22"),
            std::string::npos)
      << *link;
  EXPECT_NE(link->find("%22rarity%22"), std::string::npos);

  EXPECT_EQ(*seller_search_link(kBase, "Standard", nullptr, std::string("x")),
            "https://site.test/trade2/search/poe2/Standard?q=%7B%22query%22:%7B%22filters%22:%7B%22trade_filters%22:"
            "%7B%22filters%22:%7B%22account%22:%7B%22input%22:%22x%22%7D%7D%7D%7D%7D%7D");
  // With neither query nor seller, the link is just the league's search page.
  EXPECT_EQ(*seller_search_link(kBase, "Standard", nullptr, std::nullopt),
            "https://site.test/trade2/search/poe2/Standard");

  Json big = query;
  // Each added filter takes at least 36 characters once encoded, so sixty of them alone exceed
  // 2,000.
  for (int i = 0; i < 60; ++i)
    big["query"]["stats"][0]["filters"].push_back({{"id", "explicit.stat_" + std::to_string(i)}});
  auto shortened = seller_search_link(kBase, "Standard", big, std::string("x"));
  ASSERT_TRUE(shortened);
  EXPECT_EQ(shortened->find("explicit.stat_"), std::string::npos);
  // The stats remain as an empty list; the member itself is not removed.
  EXPECT_NE(shortened->find("%22stats%22:%5B%5D"), std::string::npos);
  // Without a seller nothing is dropped to save room, so the same long query gives no link.
  EXPECT_FALSE(seller_search_link(kBase, "Standard", big, std::nullopt));
}

// The request's "query" part is stored under the name "exchange", and its "sort" is left out of
// the link.
TEST(TradeUrls, ExchangeLinkCarriesTheStoredQuery) {
  Json request = {{"query", {{"have", {"divine"}}, {"want", {"exalted"}}}}, {"sort", {{"have", "asc"}}}};
  EXPECT_EQ(*exchange_site_link(kBase, "Standard", request),
            "https://site.test/trade2/exchange/poe2/Standard?q=%7B%22exchange%22:%7B%22have%22:%5B%22divine%22%5D,"
            "%22want%22:%5B%22exalted%22%5D%7D%7D");
  // A request without a "query" part still gives a link, with null in its place.
  EXPECT_EQ(*exchange_site_link(kBase, "Standard", Json::array()),
            "https://site.test/trade2/exchange/poe2/Standard?q=%7B%22exchange%22:null%7D");
}

}  // namespace
}  // namespace brindlet
