// Under ThreadSanitizer: Follow FocusGame
//
// The price window's follow thread and the steps that fold and hide it,
// against a fake desktop whose player acts tick by tick, and a recording
// price window.
#include "trade/price_window_steps.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/fake_platform.h"
#include "support/fake_price_window.h"
#include "support/temp_folder.h"

namespace brindlet {
namespace {

using testing::FakePriceWindow;

constexpr WindowHandle kGame = 0x3000001;
constexpr WindowHandle kBrowser = 0x4000001;
// follow_price_window is started with this number and ends once the window's shown_generation has
// moved past it, so raising that counter is how the tests stop a run.
constexpr std::uint64_t kGeneration = 5;

struct CheckRow {
  std::uint64_t id;
  bool pinned = false;
};

class Follow : public ::testing::Test {
 protected:
  Follow() {
    platform_.add_window(kGame, 1, "Path of Exile 2");
    platform_.foreground = kGame;
  }

  // Adds the checks to those already there, so a test that shows twice has to empty the window
  // first. The generation written here must be the one follow() passes on, or the thread would
  // take itself for replaced.
  void show(const std::vector<CheckRow>& rows, std::uint64_t active, PriceShown shown = PriceShown::card) {
    shared_.trade.price_window.with([&](PriceWindow& w) {
      for (const auto& r : rows) {
        Check c;
        c.id = r.id;
        c.pinned = r.pinned;
        w.checks.push_back(std::move(c));
      }
      w.active = active;
      w.shown = shown;
      w.shown_generation = kGeneration;
      w.game_handle = kGame;
      w.placement = WindowPlacement{1, 100, 50, 647, 800, false};
    });
  }

  // Runs the follow thread with `player` acting before each tick (under the
  // fake desktop's lock); a run that never ends by itself is cut after 400
  // ticks and fails.
  void follow(const std::function<void(int tick, testing::FakePlatform&)>& player) {
    int tick = 0;
    bool cut = false;
    // Stands in for the sleep between ticks and returns at once, so a run takes no real time.
    // Other spans, such as the one for a fade, are neither ticks nor moves of the player.
    PriceWindowReach reach{shared_, events_, platform_, window_, [&](std::chrono::milliseconds span) {
                             if (span != kFollowTick) return;
                             ++tick;
                             {
                               std::lock_guard guard(platform_.lock);
                               player(tick, platform_);
                             }
                             if (tick > 400) {
                               cut = true;
                               shared_.trade.price_window.with([](PriceWindow& w) { ++w.shown_generation; });
                             }
                           }};
    follow_price_window(reach, kGeneration);
    EXPECT_FALSE(cut) << "the follow thread did not end";
  }

  // Ends the thread once the player is done, as a newer price check would.
  void end_after(int tick, int last) {
    // Fires at exactly one tick. A run that ends by itself before `last` never gets here, so a
    // test whose thread must end on its own leaves this call out.
    if (tick == last) shared_.trade.price_window.with([](PriceWindow& w) { ++w.shown_generation; });
  }

  std::vector<std::uint64_t> ids() {
    return shared_.trade.price_window.with([](const PriceWindow& w) {
      std::vector<std::uint64_t> out;
      for (const auto& c : w.checks) out.push_back(c.id);
      return out;
    });
  }
  PriceShown shown() {
    return shared_.trade.price_window.with([](const PriceWindow& w) { return w.shown; });
  }

  testing::TempFolder folder_;
  Shared shared_{folder_.path() / "config.json"};
  RecordingEventSender events_;
  testing::FakePlatform platform_;
  FakePriceWindow window_;
};

// A click in the game: what stays and what shows.
TEST_F(Follow, AClickInTheGameFoldsOrHides) {
  struct Case {
    const char* what;
    std::vector<CheckRow> checks;
    std::uint64_t active;
    std::vector<std::uint64_t> left;
    PriceShown after;
  };
  // The pins decide what stays. With checks 1 and 2 and the card on 1, pinning 2 keeps only 2 and
  // folds the card to the rail, since its own check is gone; pinning 1 keeps the card open and
  // drops 2.
  const Case cases[] = {
      {"nothing pinned", {{1}, {2}}, 1, {}, PriceShown::hidden},
      {"another check pinned", {{1}, {2, true}}, 1, {2}, PriceShown::rail},
      {"the card's check pinned", {{1, true}, {2}}, 1, {1}, PriceShown::card},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    shared_.trade.price_window.with([](PriceWindow& w) { w = {}; });
    window_.place_price_window(100, 50, 647, 800, 1);
    show(c.checks, c.active);
    follow([&](int tick, testing::FakePlatform& p) {
      if (tick == 3) p.held.insert(1);
      if (tick == 4) p.held.erase(1);
      end_after(tick, 10);
    });
    EXPECT_EQ(ids(), c.left);
    EXPECT_EQ(shown(), c.after);
    EXPECT_TRUE(platform_.brought_to_front.empty()) << "the game keeps the focus";
    EXPECT_EQ(window_.state().mapped, c.after != PriceShown::hidden);
  }
}

TEST_F(Follow, AClickOnTheWindowItselfChangesNothing) {
  show({{1}, {2}}, 1);
  window_.place_price_window(100, 50, 647, 800, 1);
  // Whatever point is asked about belongs to the price window, so the press at tick 3 lands on it.
  // Both unpinned checks would be gone if it counted as a click in the game.
  platform_.window_at_point = [&](ScreenPoint) { return window_.price_window_handle(); };
  follow([&](int tick, testing::FakePlatform& p) {
    if (tick == 3) p.held.insert(2);
    end_after(tick, 10);
  });
  EXPECT_EQ(ids(), (std::vector<std::uint64_t>{1, 2}));
  EXPECT_TRUE(window_.state().mapped);
}

TEST_F(Follow, EscapeInTheGameHidesButOnlyAsANewPress) {
  show({{1}}, 1);
  window_.place_price_window(100, 50, 647, 800, 1);
  platform_.held.insert(27);  // down before the window opened
  follow([&](int tick, testing::FakePlatform& p) {
    if (tick == 5) {
      EXPECT_EQ(shown(), PriceShown::card) << "a held Escape is no press";
      p.held.erase(27);
    }
    // Only the change from up to down counts: released at tick 5, pressed at tick 6. There is no
    // end_after here, so the thread has to end by itself once the window is hidden, or the cut
    // fails the test.
    if (tick == 6) p.held.insert(27);
  });
  EXPECT_EQ(shown(), PriceShown::hidden);
  EXPECT_FALSE(window_.state().mapped);
}

TEST_F(Follow, AMomentInAnotherProgramChangesNothing) {
  show({{1}}, 1);
  window_.place_price_window(100, 50, 647, 800, 1);
  follow([&](int tick, testing::FakePlatform& p) {
    if (tick == 2) p.foreground = kBrowser;
    // The browser is in front from tick 2 and the game again from tick 2 + 7 = 9, so ticks 2 to 8
    // see the browser and the card survives. The run goes on to tick 30 so that a late hiding
    // would show.
    if (tick == 2 + kAwayTicks) p.foreground = kGame;  // 7 ticks away
    end_after(tick, 30);
  });
  EXPECT_EQ(ids(), std::vector<std::uint64_t>{1});
  EXPECT_EQ(shown(), PriceShown::card);
}

TEST_F(Follow, LongerInAnotherProgramHidesAnUnpinnedCard) {
  show({{1}}, 1);
  window_.place_price_window(100, 50, 647, 800, 1);
  follow([&](int tick, testing::FakePlatform& p) {
    if (tick == 2) p.foreground = kBrowser;
  });
  EXPECT_TRUE(ids().empty());
  EXPECT_EQ(shown(), PriceShown::hidden);
}

// A pinned card stays with the game: just above it while the player is
// elsewhere, off the screen while the game is minimised, back in place
// when the game is in front again.
TEST_F(Follow, APinnedCardStaysWithTheGame) {
  show({{1, true}}, 1);
  window_.place_price_window(100, 50, 647, 800, 1);
  std::optional<FakePriceWindow::State> lowered, parked;
  follow([&](int tick, testing::FakePlatform& p) {
    if (tick == 2) p.foreground = kBrowser;
    // Snapshots are taken inside the run because the window moves on afterwards. Tick 15 is 13
    // ticks after the player left, well over kAwayTicks, so the card has already been lowered.
    if (tick == 15) lowered = window_.state();
    if (tick == 16) p.states[kGame].minimised = true;
    if (tick == 20) parked = window_.state();
    if (tick == 21) {
      p.states[kGame].minimised = false;
      p.foreground = kGame;
    }
    end_after(tick, 25);
  });
  ASSERT_TRUE(lowered && parked);
  EXPECT_EQ(lowered->above_game, kGame);
  EXPECT_FALSE(lowered->on_top);
  EXPECT_TRUE(lowered->mapped);
  EXPECT_FALSE(parked->mapped);
  auto back = window_.state();
  EXPECT_TRUE(back.mapped);
  EXPECT_TRUE(back.on_top);
  ASSERT_TRUE(back.placed);
  EXPECT_EQ(back.placed->x, 100);
  EXPECT_EQ(back.placed->y, 50);
  EXPECT_EQ(ids(), std::vector<std::uint64_t>{1});
}

TEST_F(Follow, ANewerPriceCheckTakesOver) {
  show({{1}}, 1);
  follow([&](int tick, testing::FakePlatform& p) {
    end_after(tick, 2);
    // The counter is raised at tick 2, so the loop must end before tick 3. If it went on, this
    // click would drop the unpinned check 1 and the list would come out empty.
    if (tick == 3) p.held.insert(1);  // a click the ended thread never sees
  });
  EXPECT_EQ(ids(), std::vector<std::uint64_t>{1});
}

TEST(FocusGame, HidingGivesTheGameTheFocusBackAndParks) {
  testing::TempFolder folder;
  Shared shared(folder.path() / "config.json");
  RecordingEventSender events;
  testing::FakePlatform platform;
  FakePriceWindow window;
  window.place_price_window(1, 2, 3, 4, 1);
  window.set_price_focusable(true);
  // The price window itself has the focus here. That is why hiding has to bring the game to the
  // front, while a click in the game leaves brought_to_front empty.
  platform.foreground = window.price_window_handle();
  shared.trade.price_window.with([](PriceWindow& w) {
    w.game_handle = kGame;
    w.checks.resize(1);
    w.checks[0].id = 1;
    w.shown = PriceShown::card;
  });
  int fades = 0;
  PriceWindowReach reach{shared, events, platform, window, [&](std::chrono::milliseconds span) {
                           if (span == kHideFade) ++fades;
                         }};
  // The rail is asked for, but the only check is unpinned and goes, which leaves nothing to show:
  // the window is hidden instead.
  close_unpinned(reach, PriceShown::rail);
  EXPECT_EQ(platform.brought_to_front, std::vector<WindowHandle>{kGame});
  EXPECT_FALSE(window.state().focusable);
  EXPECT_FALSE(window.state().mapped);
  EXPECT_EQ(fades, 1);
  ASSERT_EQ(events.events().size(), 1u);
  EXPECT_EQ(events.events()[0].name, "price");
}

}  // namespace
}  // namespace brindlet
