#include "trade/trade_views.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace brindlet {
namespace {

using Kind = CheckState::Kind;

TEST(TradeViews, TheEventsCarryTheStatesFromTheSharedState) {
  testing::TempFolder folder;
  Shared shared(folder.path() / "config.json");
  RecordingEventSender events;
  EventTradeViews views(shared.trade, shared.market, events);

  views.emit_market();
  shared.trade.price_window.with([](price::PriceWindow& s) {
    s.active = 2;
    s.checks.resize(2);
    s.checks[0].id = 1;
    s.checks[0].state = CheckState::limited(1700000000000);
    s.checks[1].id = 2;
    s.checks[1].state = CheckState::refused("m");
  });
  views.show_price();
  shared.market.market_state.with([](price::MarketState& m) {
    m.state = CheckState::of(Kind::listed);
    m.search.text = "ring";
    m.league = "Standard";
    m.total = 12;
    m.left = 2;
    m.list = 3;
    m.offers.resize(1);
    m.offers[0].listing.id = "a";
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
  EXPECT_EQ(posted[1].name, "price");
  EXPECT_EQ(posted[1].window, "price");
  EXPECT_EQ(posted[1].payload,
            R"({"active":2,"checks":[{"id":1,"state":"limited","until":1700000000000},)"
            R"({"id":2,"state":"refused","message":"m"}]})");
  const std::string& market = posted[2].payload;
  EXPECT_EQ(market.rfind(R"({"state":"listed","adding":false,"search":{"text":"ring",)", 0), 0u) << market;
  EXPECT_NE(market.find(R"("league":"Standard","total":12,"left":2,"offers":[{"id":"a",)"), std::string::npos);
  EXPECT_NE(market.find(R"("list":3,"currencies":{"divine":{"name":"Divine Orb","image":null}}})"),
            std::string::npos);
}

}  // namespace
}  // namespace brindlet
