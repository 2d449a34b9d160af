// Under ThreadSanitizer: MarketVisit
//
// Writing to a market seller through the real command table, with a stand-in
// browser opener on PATH that records the links and a recording desktop
// that plays the game window.
#include "market/market_visit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <stdexcept>

#include "helper/paste.h"
#include "platform/desktop.h"
#include "platform/desktop_open.h"
#include "program/command_table.h"
#include "support/command_call.h"
#include "support/fake_platform.h"
#include "support/fake_shell.h"
#include "support/stub_opener.h"
#include "support/temp_folder.h"
#include "trade/price_commands.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;

constexpr WindowHandle kGame = 0x3000001;
constexpr WindowHandle kOther = 0x4000001;
const std::string kSearch = "https://site.test/trade2/search/poe2/";
// A whisper as the site writes it: quotes, a stash tab name with a
// semicolon and letters beyond ASCII, all pasted as they are.
const std::string kWhisper =
    "@Ana Hi, I would like to buy your Ebonbark Vest listed for 5 divine in Standard "
    "(stash tab \"Grüße; $HOME\"; position: left 3, top 7)";
const Json kQuery = {{"query", {{"stats", Json::array({{{"type", "and"}}})}, {"term", "vest"}}}};

class MarketVisit : public ::testing::Test {
 protected:
  MarketVisit() {
    shared_->trade.trade_site = "https://site.test";
    shared_->trade.league_list.replace({"Rise of the Abyssal", "Standard"});
    show(kQuery);
    platform_ = static_cast<testing::FakePlatform*>(desktop_.get());
    host_.manage(shared_);
  }
  ~MarketVisit() override {
    // The first paste into a window starts a watcher of its chat input.
    end_chat_watchers(shared_->helper.typing);
  }

  // Shows a search of the Standard league with a whisper listing and one
  // sold from the seller's merchant.
  void show(Json request) {
    shared_->market.market_state.with([&](MarketState& m) {
      m.league = "Standard";
      m.request = std::move(request);
      m.offers.clear();
      MarketListing whispered;
      whispered.listing.id = "w1";
      whispered.listing.seller = "Ana";
      whispered.listing.whisper = kWhisper;
      MarketListing merchant;
      merchant.listing.id = "m1";
      merchant.listing.seller = "Bo b";
      m.offers = {whispered, merchant};
    });
  }
  void game_runs() {
    shared_->helper.game_window.with([](std::optional<GameWindow>& w) {
      w = GameWindow{};
      w->window = kGame;
    });
  }
  CommandAnswer visit(Json listing) {
    return testing::call_command(host_, "market_visit", {{"listing", std::move(listing)}}, "main");
  }
  std::vector<ClipboardSnapshot> pasted() {
    std::lock_guard guard(platform_->lock);
    return platform_->clipboard_writes;
  }

  testing::TempFolder folder_;
  testing::StubOpener opener_{folder_.path()};
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>(folder_.path() / "config.json");
  RecordingEventSender events_;
  FakeShell shell_;
  SharedPlatform desktop_{[] { return std::make_unique<testing::FakePlatform>(); }};
  testing::FakePlatform* platform_ = nullptr;
  TaskPool tasks_{2};
  CommandHost host_{events_, shell_, tasks_, &desktop_};
};

TEST_F(MarketVisit, RefusesAListingItCannotFindAndTouchesNothing) {
  game_runs();
  struct Case {
    const char* what;
    Json args;
    std::string answer;  // the whole answer, or its start for the bridge's errors
  } cases[] = {
      {"an id of an earlier search", {{"listing", "old"}}, std::string(kListingGoneText)},
      {"an id in other letters", {{"listing", "W1"}}, std::string(kListingGoneText)},
      {"an empty id", {{"listing", ""}}, std::string(kListingGoneText)},
      {"a number", {{"listing", 1}}, "invalid args `listing` for command `market_visit`"},
      {"no listing", Json::object(), "command market_visit missing required key listing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto answer = testing::call_command(host_, "market_visit", c.args, "main");
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::error);
    EXPECT_EQ(answer.body.substr(0, c.answer.size()), c.answer);
  }
  EXPECT_TRUE(pasted().empty());
  // A good visit afterwards is the only link the opener ever got.
  ASSERT_EQ(visit("m1").body, "null");
  EXPECT_EQ(opener_.wait_next().value_or("(nothing opened)").substr(0, 2), "1\n");
  EXPECT_EQ(opener_.take(), std::nullopt);
}

TEST_F(MarketVisit, AListingWithoutWhisperOpensTheSearchNarrowedToItsSeller) {
  const std::string seller_filter =
      "%22filters%22:%7B%22trade_filters%22:%7B%22filters%22:%7B%22account%22:%7B%22input%22:%22Bo%20b%22%7D%7D%7D%7D,";
  Json long_query = kQuery;
  long_query["query"]["stats"] = Json::array({{{"type", std::string(2000, 'x')}}});
  struct Case {
    const char* what;
    Json request;
    std::string link;
  } cases[] = {
      {"with the search's stats", kQuery,
       kSearch + "Standard?q=%7B%22query%22:%7B" + seller_filter +
           "%22stats%22:%5B%7B%22type%22:%22and%22%7D%5D,%22term%22:%22vest%22%7D%7D"},
      // Too long with its stats: the seller's link goes without them.
      {"without stats when too long", long_query,
       kSearch + "Standard?q=%7B%22query%22:%7B" + seller_filter + "%22stats%22:%5B%5D,%22term%22:%22vest%22%7D%7D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    show(c.request);
    // No game runs: a merchant listing needs none.
    auto answer = visit("m1");
    EXPECT_EQ(answer.body, "null");
    EXPECT_EQ(opener_.wait_next().value_or("(nothing opened)"), "1\n" + c.link + "\n");
  }
  EXPECT_TRUE(pasted().empty());
  auto state = shared_->market.market_state.copy();
  EXPECT_EQ(state.request, long_query) << "the shown search is not changed";
  EXPECT_EQ(state.offers.size(), 2u);
}

TEST_F(MarketVisit, ABrowserThatCannotStartIsTheAnswer) {
  setenv("PATH", (folder_.path() / "nothing").c_str(), 1);
  auto answer = visit("m1");
  EXPECT_EQ(answer.kind, CommandAnswer::Kind::error);
  EXPECT_EQ(answer.body, browser_failed_text());
}

TEST_F(MarketVisit, AWhisperGoesIntoTheRunningGameAsTheListingCarriesIt) {
  struct Case {
    const char* what;
    bool game;
    WindowHandle front;  // the window in front, which stays there
    bool clipboard_busy;
    std::string answer;  // empty for null
    bool pasted;
  } cases[] = {
      {"no game", false, kGame, false, std::string(kNoGameForSellerText), false},
      {"the game in front", true, kGame, false, "", true},
      // The paste's own texts pass through unchanged.
      {"another window in front", true, kOther, false, std::string(kGameNotInFrontText), false},
      {"the clipboard taken", true, kGame, true, std::string(kClipboardBusyText), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    shared_->helper.game_window.with([](std::optional<GameWindow>& w) { w.reset(); });
    if (c.game) game_runs();
    {
      std::lock_guard guard(platform_->lock);
      platform_->foreground = c.front;
      platform_->clipboard_busy = c.clipboard_busy;
      platform_->clipboard_writes.clear();
      platform_->batches.clear();
    }
    auto answer = visit("w1");
    if (c.answer.empty()) {
      EXPECT_EQ(answer.body, "null");
    } else {
      EXPECT_EQ(answer.kind, CommandAnswer::Kind::error);
      EXPECT_EQ(answer.body, c.answer);
    }
    auto writes = pasted();
    if (c.pasted) {
      ASSERT_FALSE(writes.empty());
      EXPECT_EQ(writes.front(), (ClipboardSnapshot{{"UTF8_STRING", kWhisper}}));
      std::lock_guard guard(platform_->lock);
      auto events = platform_->all_events();
      EXPECT_NE(std::find(events.begin(), events.end(), testing::key_down(86)), events.end()) << "Ctrl+V";
    } else {
      EXPECT_TRUE(writes.empty());
    }
  }
  // A whisper listing never opens the browser.
  EXPECT_EQ(opener_.take(), std::nullopt);
}

TEST_F(MarketVisit, TwoQuickPressesOfOneWhisperPasteItOnce) {
  game_runs();
  std::promise<void> inside;
  std::promise<void> go_on;
  std::shared_future<void> released = go_on.get_future().share();
  {
    std::lock_guard guard(platform_->lock);
    platform_->foreground = kOther;
    // The first press waits in the game's coming to the front.
    platform_->on_bring_to_front = [&, released](WindowHandle window) {
      inside.set_value();
      released.wait();
      platform_->foreground = window;
    };
  }
  auto first = std::async(std::launch::async, [&] { return visit("w1"); });
  ASSERT_EQ(inside.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  auto second = visit("w1");
  EXPECT_EQ(second.body, "null");
  go_on.set_value();
  auto answer = first.get();
  EXPECT_EQ(answer.body, "null");

  auto writes = pasted();
  std::size_t whispers = std::count(writes.begin(), writes.end(), ClipboardSnapshot{{"UTF8_STRING", kWhisper}});
  EXPECT_EQ(whispers, 1u);
  std::lock_guard guard(platform_->lock);
  auto events = platform_->all_events();
  EXPECT_EQ(std::count(events.begin(), events.end(), testing::key_down(86)), 1) << "one Ctrl+V";
  EXPECT_EQ(platform_->brought_to_front, std::vector<WindowHandle>{kGame});
}

TEST_F(MarketVisit, APasteThatThrowsLeavesTheTypingFree) {
  game_runs();
  {
    std::lock_guard guard(platform_->lock);
    platform_->foreground = kOther;
    platform_->on_bring_to_front = [](WindowHandle) { throw std::runtime_error("the desktop went away"); };
  }
  EXPECT_THROW((void)market_visit_command(
                   host_, CommandCall{"market_visit", {{"listing", "w1"}}, std::nullopt, "main", [](CommandAnswer) {}}),
               std::runtime_error);
  {
    std::lock_guard guard(platform_->lock);
    platform_->on_bring_to_front = nullptr;
    platform_->foreground = kGame;
  }
  // The next whisper is typed, not taken for one still under way.
  EXPECT_EQ(visit("w1").body, "null");
  auto writes = pasted();
  EXPECT_EQ(std::count(writes.begin(), writes.end(), ClipboardSnapshot{{"UTF8_STRING", kWhisper}}), 1);
}

}  // namespace
}  // namespace brindlet
