/*
 * Checks the JSON that the price and market views post, with a recording sender in place of the
 * windows. Each test writes state into a Shared, calls a view and compares the payload as text, so
 * the order of keys and the form of numbers count as well. The second test follows how the
 * configured league and the site's list decide the league that is shown.
 */
#include "trade/trade_views.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace brindlet {
namespace {

using Kind = CheckState::Kind;

TEST(TradeViews, TheEventsCarryTheStatesFromTheSharedState) {
  testing::TempFolder folder;
  Shared shared(folder.path() / "config.json");
  RecordingEventSender events;
  EventTradeViews views(trade_reach(shared), events);

  // Sent before any search has run: the payload then has no "state" key at all, while the other
  // fields show their empty values.
  views.emit_market();
  shared.trade.price_window.with([](PriceWindow& s) {
    s.active = 2;
    s.checks.resize(2);
    s.checks[0].id = 1;
    // A state's own data is written flat beside the check's fields: this time becomes "until", and
    // the refused text below becomes "message".
    s.checks[0].state = CheckState::limited(1700000000000);
    s.checks[1].id = 2;
    s.checks[1].state = CheckState::refused("m");
  });
  views.show_price();
  shared.market.market_state.with([](MarketState& m) {
    m.state = CheckState::of(Kind::listed);
    m.search.text = "ring";
    m.league = "Standard";
    m.total = 12;
    m.left = 2;
    m.list = 3;
    m.offers.resize(1);
    m.offers[0].listing.id = "a";
    // The missing image is written as null, not left out.
    m.currencies["divine"] = {"Divine Orb", std::nullopt};
  });
  views.emit_market();

  auto posted = events.events();
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_EQ(posted[0].name, "market");
  EXPECT_EQ(posted[0].window, "main");
  EXPECT_EQ(posted[0].payload,
            R"({"adding":false,"search":{"text":"","filters":{},"stats":[],"sort":null},"league":"","total":0,)"
            R"("left":0,"offers":[],"list":0,"currencies":{}})");
  // No league is configured or listed here, so "Standard" in the price payload is the last
  // fallback.
  EXPECT_EQ(posted[1].name, "price");
  EXPECT_EQ(posted[1].window, "price");
  // The whole view: the settings and league beside the checks.
  EXPECT_EQ(posted[1].payload,
            R"({"shown":"hidden","from_left":false,"max_height":0.0,"shortcut":"Ctrl+D","league":"Standard",)"
            R"("sellers":true,"avoid":[],"can_pin":true,"active":2,"checks":[)"
            R"({"id":1,"pinned":false,"saved":false,"title":null,"search":null,"waystone":null,"build":null,)"
            R"("state":"limited","until":1700000000000},)"
            R"({"id":2,"pinned":false,"saved":false,"title":null,"search":null,"waystone":null,"build":null,)"
            R"("state":"refused","message":"m"}]})");
  const std::string& market = posted[2].payload;
  // rfind with position 0 can match only at the start, which makes this a prefix test. The checks
  // on this payload skip the middle of the offer, where its remaining fields stand.
  EXPECT_EQ(market.rfind(R"({"state":"listed","adding":false,"search":{"text":"ring",)", 0), 0u) << market;
  EXPECT_NE(market.find(R"("league":"Standard","total":12,"left":2,"offers":[{"id":"a",)"), std::string::npos);
  EXPECT_NE(market.find(R"("list":3,"currencies":{"divine":{"name":"Divine Orb","image":null}}})"), std::string::npos);
}

// The league shown and searched: the configured one while the site lists it
// (or lists nothing), else the site's first, else "Standard".
TEST(TradeViews, TheViewsLeague) {
  struct Case {
    const char* what;
    std::string configured;
    std::vector<std::string> listed;
    std::string league;
  };
  const Case cases[] = {
      {"configured and listed", "Dawn", {"Standard", "Dawn"}, "Dawn"},
      {"configured, not listed", "Old", {"Dawn", "Standard"}, "Dawn"},
      {"configured, nothing listed", "Old", {}, "Old"},
      {"nothing configured", "", {"Dawn", "Standard"}, "Dawn"},
      {"nothing at all", "", {}, "Standard"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh folder and Shared for each case keep one case's league and list from reaching the
    // next.
    testing::TempFolder folder;
    Shared shared(folder.path() / "config.json");
    shared.settings.app_settings.with([&](AppConfig& config) { config.price.league = c.configured; });
    shared.trade.league_list.with([&](auto& list) { list = c.listed; });
    RecordingEventSender events;
    show_price(trade_reach(shared), events);
    auto posted = events.events();
    ASSERT_EQ(posted.size(), 1u);
    // The closing quote is part of the search, so a longer league name that merely begins the same
    // way does not match.
    EXPECT_NE(posted[0].payload.find(R"("league":")" + c.league + "\""), std::string::npos) << posted[0].payload;
  }
}

}  // namespace
}  // namespace brindlet
