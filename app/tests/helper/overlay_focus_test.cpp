/*
 * Checks who holds the keyboard, the overlay or the game, as typing starts and ends and the stash
 * panel opens and closes, on a fake desktop and an overlay that records its calls. Starting to
 * type makes the overlay focusable and brings it to the front if the panel is open. Ending it
 * waits up to a second for a held Enter or Esc, then makes the overlay unfocusable and returns the
 * front to the game if the overlay still has it. A later call cancels one that is still waiting,
 * so several tests use a second thread and real time.
 */
#include <gtest/gtest.h>

#include "helper/overlay_focus.h"
#include "support/fake_platform.h"
#include "support/recording_overlay.h"

#include <thread>

namespace brindlet {
namespace {

using namespace brindlet::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr WindowHandle kGame = 5;
constexpr WindowHandle kOverlay = 8;

// Starts as if the player were typing: panel open, overlay in front, game window known but behind.
// Tests change only what differs from that.
class OverlayFocusTest : public ::testing::Test {
 protected:
  OverlayFocusTest() : shared_("/nonexistent/config.json") {
    shared_.helper.game_window.replace(GameWindow{"PathOfExile", kGame, 1920, 1080, false});
    shared_.overlay.overlay_state.with([](OverlayState& s) { s.stash_open = true; });
    fake_.foreground = kOverlay;
    // The fake by itself only records the request. This hook makes the foreground follow it and
    // notes when, which the tests on waiting compare with the key's release.
    fake_.on_bring_to_front = [this](WindowHandle w) {
      fake_.foreground = w;
      brought_at_ = Clock::now();
    };
  }
  FakePlatform fake_;
  RecordingOverlayFocus overlay_{kOverlay};
  Shared shared_;
  Clock::time_point brought_at_{};
};

TEST_F(OverlayFocusTest, TypingMakesTheOverlayFocusableAndBringsItToTheFront) {
  fake_.foreground = kGame;
  set_overlay_typing(fake_, &overlay_, shared_, true);
  EXPECT_EQ(overlay_.focusable, (std::vector<bool>{true}));
  EXPECT_EQ(fake_.brought_to_front, (std::vector<WindowHandle>{kOverlay}));
  EXPECT_EQ(shared_.overlay.overlay_state.copy().typing_generation, 1u);
}

TEST_F(OverlayFocusTest, TypingWithTheStashPanelClosedChangesNothing) {
  shared_.overlay.overlay_state.with([](OverlayState& s) { s.stash_open = false; });
  set_overlay_typing(fake_, &overlay_, shared_, true);
  EXPECT_TRUE(overlay_.focusable.empty());
  EXPECT_TRUE(fake_.brought_to_front.empty());
  // The call is counted even though the panel is closed; such a call must still cancel a pending
  // hand-back, as a later test shows.
  EXPECT_EQ(shared_.overlay.overlay_state.copy().typing_generation, 1u);
}

TEST_F(OverlayFocusTest, EndingTypingGivesTheGameTheKeyboardBack) {
  set_overlay_typing(fake_, &overlay_, shared_, false);
  EXPECT_EQ(fake_.brought_to_front, (std::vector<WindowHandle>{kGame}));
  EXPECT_EQ(overlay_.focusable, (std::vector<bool>{false}));
}

TEST_F(OverlayFocusTest, TheHandBackWaitsUntilEnterIsReleased) {
  fake_.held = {13};
  Clock::time_point released;
  std::thread player([&] {
    std::this_thread::sleep_for(300ms);
    // The time is read before the key goes up, both under the lock, so a hand-back that saw the
    // key released cannot carry an earlier time.
    std::lock_guard guard(fake_.lock);
    released = Clock::now();
    fake_.held.clear();
  });
  set_overlay_typing(fake_, &overlay_, shared_, false);
  // Joined before released and brought_to_front are compared, since the other thread writes
  // released.
  player.join();
  ASSERT_EQ(fake_.brought_to_front, (std::vector<WindowHandle>{kGame}));
  EXPECT_GE(brought_at_, released);
}

TEST_F(OverlayFocusTest, EscHeldLongerThanASecondHandsBackAfterTheSecond) {
  // Nobody releases this key, so only the one-second limit can end the wait.
  fake_.held = {27};
  Clock::time_point start = Clock::now();
  set_overlay_typing(fake_, &overlay_, shared_, false);
  EXPECT_GE(brought_at_ - start, 1s);
  EXPECT_EQ(fake_.brought_to_front, (std::vector<WindowHandle>{kGame}));
}

TEST_F(OverlayFocusTest, ALaterCallCancelsAPendingHandBack) {
  // With the panel open the later call takes the focus; with it closed it changes nothing visible.
  // The waiting call must give up in both cases.
  for (bool stash_open : {true, false}) {
    SCOPED_TRACE(stash_open);
    shared_.overlay.overlay_state.with([&](OverlayState& s) { s.stash_open = stash_open; });
    fake_.brought_to_front.clear();
    overlay_.focusable.clear();
    fake_.foreground = kOverlay;
    fake_.held = {27};
    std::thread off([&] { set_overlay_typing(fake_, &overlay_, shared_, false); });
    // Long enough for the other thread to be in its wait on the held Esc, and well short of the
    // one-second limit.
    std::this_thread::sleep_for(100ms);
    set_overlay_typing(fake_, &overlay_, shared_, true);
    {
      std::lock_guard guard(fake_.lock);
      fake_.held.clear();
    }
    off.join();
    // A hand-back that went ahead would have added a false here.
    std::vector<bool> expected_focus = stash_open ? std::vector<bool>{true} : std::vector<bool>{};
    EXPECT_EQ(overlay_.focusable, expected_focus) << "the off call did nothing after its wait";
    // The typing call may bring the overlay itself to the front, so only the game is ruled out.
    for (WindowHandle w : fake_.brought_to_front) EXPECT_NE(w, kGame);
  }
}

TEST_F(OverlayFocusTest, NoForegroundChangeWhenThePlayerAlreadyClickedIntoTheGame) {
  fake_.foreground = kGame;
  set_overlay_typing(fake_, &overlay_, shared_, false);
  EXPECT_TRUE(fake_.brought_to_front.empty());
  EXPECT_EQ(overlay_.focusable, (std::vector<bool>{false}));
}

TEST_F(OverlayFocusTest, WithoutAGameWindowTheOverlayOnlyBecomesUnfocusable) {
  shared_.helper.game_window.replace(std::nullopt);
  set_overlay_typing(fake_, &overlay_, shared_, false);
  EXPECT_TRUE(fake_.brought_to_front.empty());
  EXPECT_EQ(overlay_.focusable, (std::vector<bool>{false}));
}

TEST_F(OverlayFocusTest, WithoutAHandleTheHandBackNeverApplies) {
  overlay_.handle.reset();
  // Zero is what a missing handle could be mistaken for; the two must not count as a match.
  fake_.foreground = 0;
  set_overlay_typing(fake_, &overlay_, shared_, false);
  EXPECT_TRUE(fake_.brought_to_front.empty());
  EXPECT_EQ(overlay_.focusable, (std::vector<bool>{false}));
}

TEST_F(OverlayFocusTest, WithoutAnOverlayNothingHappens) {
  set_overlay_typing(fake_, nullptr, shared_, true);
  set_overlay_typing(fake_, nullptr, shared_, false);
  EXPECT_TRUE(fake_.brought_to_front.empty());
  // Without an overlay not even the call count moves.
  EXPECT_EQ(shared_.overlay.overlay_state.copy().typing_generation, 0u);
}

TEST_F(OverlayFocusTest, TheStashShortcutClosesWithAHandBackAndOpensWithout) {
  int applied = 0;
  // The fixture's panel is open, so the first toggle closes it and the second opens it.
  toggle_stash_panel(fake_, &overlay_, shared_, [&] { ++applied; });
  EXPECT_FALSE(shared_.overlay.overlay_state.copy().stash_open);
  EXPECT_EQ(fake_.brought_to_front, (std::vector<WindowHandle>{kGame}));
  EXPECT_EQ(applied, 1);
  toggle_stash_panel(fake_, &overlay_, shared_, [&] { ++applied; });
  EXPECT_TRUE(shared_.overlay.overlay_state.copy().stash_open);
  EXPECT_EQ(fake_.brought_to_front.size(), 1u) << "opening does not take the keyboard";
  // The single entry is from closing. Opening leaves the overlay unfocusable until typing starts.
  EXPECT_EQ(overlay_.focusable, (std::vector<bool>{false}));
  EXPECT_EQ(applied, 2);
}

TEST_F(OverlayFocusTest, ClosingThePanelHandsBack) {
  int applied = 0;
  close_stash_panel(fake_, &overlay_, shared_, [&] { ++applied; });
  EXPECT_FALSE(shared_.overlay.overlay_state.copy().stash_open);
  EXPECT_EQ(fake_.brought_to_front, (std::vector<WindowHandle>{kGame}));
  EXPECT_EQ(applied, 1);
}

}  // namespace
}  // namespace brindlet
