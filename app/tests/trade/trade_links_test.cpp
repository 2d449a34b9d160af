/*
 * Compares the addresses built for checks and market searches with complete percent-encoded links.
 * The tests write checks, leagues and requests straight into a Shared, then pass trade_reach of it
 * to the link functions, which take everything but the id and seller from that state. The last
 * test reaches the length limit through the price_site command, so it sees the error as a caller
 * of the command receives it.
 */
#include "trade/trade_links.h"
#include "program/command_table.h"

#include <gtest/gtest.h>

#include <future>

#include "support/command_call.h"
#include "support/fake_shell.h"
#include "support/temp_folder.h"

namespace brindlet {
namespace {

constexpr std::string_view kSite = "https://site.test";

struct Fixture {
  Fixture() : shared(folder.path() / "config.json") {
    shared.trade.trade_site = std::string(kSite);
    // No league is configured in these tests, so the first entry here is the one that links
    // without a league of their own fall back to. Its spaces also exercise the path encoding.
    shared.trade.league_list.replace({"Rise of the Abyssal", "Standard"});
  }
  void add_check(std::uint64_t id, std::string league, Json request, bool currency = false) {
    shared.trade.price_window.with([&](PriceWindow& s) {
      Check check;
      check.id = id;
      check.league = std::move(league);
      check.request = std::move(request);
      if (currency) check.currency = "divine";
      s.checks.push_back(std::move(check));
    });
  }
  // Must stay above shared, whose constructor argument needs the folder's path: members are
  // initialised in the order they are declared.
  testing::TempFolder folder;
  Shared shared;
};

const Json kQuery = {{"query", {{"status", {{"option", "online"}}}, {"stats", Json::array({1})}}},
                     {"sort", {{"price", "asc"}}}};

TEST(TradeLinks, ChecksOpenTheirLastRequest) {
  Fixture f;
  f.add_check(1, "Standard", kQuery);
  f.add_check(2, "Standard", {{"query", {{"want", {"divine"}}}}}, true);
  // With an empty league and a null request the link has to find its league in the list, and it
  // carries no q parameter unless a seller is given.
  f.add_check(3, "", nullptr);
  // In the expected links braces, brackets, quotes and spaces are escaped, while colons and commas
  // stay as they are. Keys come out sorted, so "stats" precedes "status" although kQuery names
  // them the other way round.
  const std::string search = "https://site.test/trade2/search/poe2/";
  struct Case {
    std::uint64_t id;
    std::optional<std::string> account;
    std::string link;
  } cases[] = {
      {1, std::nullopt,
       search + "Standard?q=%7B%22query%22:%7B%22stats%22:%5B1%5D,%22status%22:%7B%22option%22:%22online%22%7D%7D,"
                "%22sort%22:%7B%22price%22:%22asc%22%7D%7D"},
      // The seller filter joins the other filters in key order.
      {1, "A b",
       search + "Standard?q=%7B%22query%22:%7B%22filters%22:%7B%22trade_filters%22:%7B%22filters%22:%7B%22account%22:"
                "%7B%22input%22:%22A%20b%22%7D%7D%7D%7D,%22stats%22:%5B1%5D,%22status%22:%7B%22option%22:"
                "%22online%22%7D%7D,%22sort%22:%7B%22price%22:%22asc%22%7D%7D"},
      // A currency check opens the exchange page, whatever the account.
      {2, "A",
       "https://site.test/trade2/exchange/poe2/Standard?q=%7B%22exchange%22:%7B%22want%22:%5B%22divine%22%5D%7D%7D"},
      // Not searched yet: the current league's plain page, or the seller alone.
      {3, std::nullopt, search + "Rise%20of%20the%20Abyssal"},
      {3, "A",
       search + "Rise%20of%20the%20Abyssal?q=%7B%22query%22:%7B%22filters%22:%7B%22trade_filters%22:%7B%22filters%22:"
                "%7B%22account%22:%7B%22input%22:%22A%22%7D%7D%7D%7D%7D%7D"},
      // A closed check: the plain search page of the current league.
      {9, std::nullopt, search + "Rise%20of%20the%20Abyssal"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trade_site_url(trade_reach(f.shared), c.id, c.account), c.link) << c.id;
  }
}

TEST(TradeLinks, ASearchTooLongIsRefusedUnlessTheSellerLinkCanDropItsStats) {
  Fixture f;
  Json big = kQuery;
  // The length sits in the stats because that is the part a seller link may give up; the same text
  // elsewhere in the query would not test the fallback.
  big["query"]["stats"] = Json::array({std::string(2000, 'x')});
  f.add_check(1, "Standard", big);
  EXPECT_EQ(trade_site_url(trade_reach(f.shared), 1, std::nullopt), std::nullopt);
  auto seller = trade_site_url(trade_reach(f.shared), 1, "A");
  ASSERT_TRUE(seller);
  // This is an encoded "stats":[]: the key stays and only its contents are dropped.
  EXPECT_NE(seller->find("%22stats%22:%5B%5D"), std::string::npos);
  EXPECT_NE(seller->find("%22account%22"), std::string::npos);
  // The missing link from above is what turns into the message for the user.
  EXPECT_EQ(open_trade_query(std::nullopt).error(),
            "This search is too long to open on the trade site. Switch off a few mods, then try again.");
}

TEST(TradeLinks, TheMarketOpensItsLastPostedSearch) {
  Fixture f;
  const std::string search = "https://site.test/trade2/search/poe2/";
  EXPECT_EQ(market_site_query(trade_reach(f.shared), std::nullopt), search + "Rise%20of%20the%20Abyssal");
  f.shared.market.market_state.with([](MarketState& m) {
    m.league = "Standard";
    // The comma and colon inside the value must also come through unescaped, not just those of the
    // JSON syntax.
    m.request = {{"query", {{"term", "a,b:c"}}}};
  });
  EXPECT_EQ(market_site_query(trade_reach(f.shared), std::nullopt),
            search + "Standard?q=%7B%22query%22:%7B%22term%22:%22a,b:c%22%7D%7D");
  EXPECT_EQ(market_site_query(trade_reach(f.shared), "S"),
            search +
                "Standard?q=%7B%22query%22:%7B%22filters%22:%7B%22trade_filters%22:%7B%22filters%22:%7B%22account%22:"
                "%7B%22input%22:%22S%22%7D%7D%7D%7D,%22term%22:%22a,b:c%22%7D%7D");
}

TEST(TradeLinks, PriceSiteCommandAnswersTheTooLongText) {
  RecordingEventSender events;
  FakeShell shell;
  TaskPool tasks{1};
  CommandHost host{events, shell, tasks};
  testing::TempFolder folder;
  auto shared = std::make_shared<Shared>(folder.path() / "config.json");
  shared->trade.price_window.with([](PriceWindow& s) {
    Check check;
    check.id = 4;
    check.league = "Standard";
    // One string of 2000 characters, with no seller named in the call below, so the stats cannot
    // be dropped and the command has to fail.
    check.request = {{"query", {{"stats", {std::string(2000, 'x')}}}}};
    s.checks.push_back(std::move(check));
  });
  host.manage(shared);
  CommandAnswer answer = testing::call_command(host, "price_site", {{"id", 4}});
  EXPECT_EQ(answer.kind, CommandAnswer::Kind::error);
  EXPECT_EQ(answer.body, "This search is too long to open on the trade site. Switch off a few mods, then try again.");
}

}  // namespace
}  // namespace brindlet
