// Under ThreadSanitizer: GameKeysTest
//
// The game-time keys against recording fakes: the overlay key's editing,
// the notes and stash panels, the stash key's own thread, the quit, and the
// "overlay" view each change sends.
#include "overlay/game_keys.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/json.h"
#include "program/game_shortcuts.h"
#include "support/fake_platform.h"
#include "support/recording_overlay.h"

namespace brindlet {
namespace {

using testing::FakePlatform;
using testing::RecordingOverlayFocus;
using testing::RecordingOverlayShell;

// The two handles differ so that the fake's foreground window tells which of the game and the
// overlay is in front.
constexpr WindowHandle kGame = 5;
constexpr WindowHandle kOverlay = 8;
constexpr std::uint8_t kEsc = 27;

// Overrides the price key alone; the other keys keep whatever GameShortcuts does by default, so
// only price presses are counted.
class CountingPrice : public GameShortcuts {
 public:
  void on_price_shortcut() override { ++presses; }
  int presses = 0;
};

class GameKeysTest : public ::testing::Test {
 protected:
  // Every test starts with a known game window and the overlay in front. The callback makes a
  // bring-to-front request take effect in the fake: when closing the stash asks for kGame,
  // foreground goes from 8 to 5.
  GameKeysTest() {
    shared_->helper.game_window.replace(GameWindow{"PathOfExile", kGame, 1920, 1080, true});
    fake_.foreground = kOverlay;
    fake_.on_bring_to_front = [this](WindowHandle w) { fake_.foreground = w; };
  }

  // The presence of a frame is how these tests say that the overlay lies over the game; without
  // one the view's "on" is false.
  void frame_over_game(bool present) {
    shared_->overlay.overlay_state.with([&](OverlayState& s) {
      if (present) {
        s.overlay_frame = OverlayFrame{1.0, 0, 0, 1920, 1080};
      } else {
        s.overlay_frame.reset();
      }
    });
  }
  OverlayState state() { return shared_->overlay.overlay_state.copy(); }

  // The views sent as "overlay", oldest first.
  std::vector<Json> views() {
    std::vector<Json> out;
    for (const PostedEvent& e : events_.events()) {
      // Events with other names are skipped, so the sizes checked in the tests count overlay views
      // only.
      if (e.name == "overlay") out.push_back(read_json(e.payload).value());
    }
    return out;
  }

  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>("/nonexistent/config.json");
  RecordingEventSender events_;
  RecordingOverlayShell window_;
  RecordingOverlayFocus focus_{kOverlay};
  SharedPlatform desktop_{[] { return std::make_unique<FakePlatform>(); }};
  // The downcast holds because the factory just above makes a FakePlatform. This member must stay
  // below desktop_, since members are initialised in declaration order.
  FakePlatform& fake_ = *static_cast<FakePlatform*>(desktop_.get());
  CountingPrice price_;
  // Declared after everything it is given, so it is built last of them and destroyed before them.
  GameKeys keys_{shared_, events_, &window_, &focus_, desktop_};
  // The four keys as the program joins them for the engine.
  JoinedGameShortcuts joined_{&price_, &keys_};
};

TEST_F(GameKeysTest, TheOverlayKeyEditsOnlyWhileTheOverlayLiesOverTheGame) {
  struct Case {
    const char* what;
    bool frame;
    bool editing_before;
    bool editing_after;
  };
  const Case cases[] = {
      {"over the game, off turns on", true, false, true},
      {"over the game, on turns off", true, true, false},
      {"no frame, off stays off", false, false, false},
      {"no frame, on still turns off", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frame_over_game(c.frame);
    shared_->overlay.overlay_state.with([&](OverlayState& s) {
      s.editing = c.editing_before;
      s.last_view.reset();  // every case sends its view
    });
    // The fixture is shared by all four cases, so the earlier views must go for the count of one
    // below to hold per case.
    events_.clear();
    keys_.on_overlay_shortcut();
    EXPECT_EQ(state().editing, c.editing_after);
    auto sent = views();
    // ASSERT, not EXPECT: a failure returns from the test before sent[0] could index an empty
    // vector.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["editing"], c.editing_after);
    // "on" follows the frame and not the editing flag: the first two cases both send true, though
    // editing ends on in one and off in the other.
    EXPECT_EQ(sent[0]["on"], c.frame);
  }
}

TEST_F(GameKeysTest, WithoutAFrameASecondPressStillLeavesEditingOff) {
  frame_over_game(false);
  keys_.on_overlay_shortcut();
  keys_.on_overlay_shortcut();
  EXPECT_FALSE(state().editing);
}

TEST_F(GameKeysTest, EachOverlayPressSendsTheViewAndSetsTheClicks) {
  frame_over_game(true);
  keys_.on_overlay_shortcut();
  keys_.on_overlay_shortcut();
  auto sent = views();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]["editing"], true);
  EXPECT_EQ(sent[1]["editing"], false);
  // While editing the overlay takes the mouse; afterwards the game has it.
  EXPECT_EQ(window_.passes, (std::vector<bool>{false, true}));
}

TEST_F(GameKeysTest, TheNotesKeyFlipsThePanelAndSendsEachChange) {
  frame_over_game(true);
  keys_.on_notes_shortcut();
  EXPECT_TRUE(state().notes_open);
  keys_.on_notes_shortcut();
  EXPECT_FALSE(state().notes_open);
  auto sent = views();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]["notes"], true);
  EXPECT_EQ(sent[1]["notes"], false);
}

TEST_F(GameKeysTest, TheNotesKeyFlipsThePanelEvenWhenTheOverlayIsAway) {
  // The flag is the player's choice; the view shows it once the overlay is back.
  frame_over_game(false);
  keys_.on_notes_shortcut();
  EXPECT_TRUE(state().notes_open);
}

TEST_F(GameKeysTest, TheStashKeyReturnsWhileTheClosingWaitsForEsc) {
  frame_over_game(true);
  shared_->overlay.overlay_state.with([](OverlayState& s) { s.stash_open = true; });
  {
    // Esc is held before the key is pressed, or the closing could finish before the check that
    // nothing was handed back. The guard has its own block so that the stash thread can read the
    // held keys afterwards.
    std::lock_guard guard(fake_.lock);
    fake_.held = {kEsc};
  }
  keys_.on_stash_shortcut();
  {
    // Still held: the hand-back has not come, yet the key has returned.
    std::lock_guard guard(focus_.lock);
    EXPECT_TRUE(focus_.focusable.empty());
  }
  {
    std::lock_guard guard(fake_.lock);
    fake_.held.clear();
  }
  // Must come after Esc is released, since the closing waits for that release. Once idle, the
  // recordings below can be read without their locks.
  keys_.wait_idle();
  EXPECT_FALSE(state().stash_open);
  // Exactly one hand-back: the overlay stops being focusable once, and the game window from the
  // fixture is brought forward once.
  EXPECT_EQ(focus_.focusable, (std::vector<bool>{false}));
  EXPECT_EQ(fake_.brought_to_front, (std::vector<WindowHandle>{kGame}));
  auto sent = views();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["stash"], false);
}

TEST_F(GameKeysTest, TheStashKeyOpensThePanelWithoutTakingTheKeyboard) {
  frame_over_game(true);
  keys_.on_stash_shortcut();
  // Opening also runs on the key's own thread, so the state and the recordings are read only after
  // it is done.
  keys_.wait_idle();
  EXPECT_TRUE(state().stash_open);
  EXPECT_TRUE(focus_.focusable.empty());
  EXPECT_TRUE(fake_.brought_to_front.empty());
  auto sent = views();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["stash"], true);
  // An open stash panel takes the mouse even with editing off, so the one recorded value is false.
  EXPECT_EQ(window_.passes, std::vector<bool>{false});
}

TEST_F(GameKeysTest, AfterTheQuitOnlyThePriceKeyActs) {
  // With a frame present, the overlay key would turn editing on, so the quit flag is the only
  // thing keeping it off here.
  frame_over_game(true);
  shared_->quitting = true;
  joined_.on_overlay_shortcut();
  joined_.on_notes_shortcut();
  joined_.on_stash_shortcut();
  joined_.on_price_shortcut();
  // Waits so that a change made late by the stash thread would be caught by the checks below.
  keys_.wait_idle();
  OverlayState after = state();
  EXPECT_FALSE(after.editing);
  EXPECT_FALSE(after.notes_open);
  EXPECT_FALSE(after.stash_open);
  EXPECT_TRUE(events_.events().empty());
  EXPECT_EQ(price_.presses, 1);
}

TEST_F(GameKeysTest, ThePriceKeyGoesToThePriceHandlerAlone) {
  joined_.on_price_shortcut();
  joined_.on_price_shortcut();
  EXPECT_EQ(price_.presses, 2);
  EXPECT_EQ(state().editing, false);
  EXPECT_TRUE(events_.events().empty());

  // Shares keys_ with joined_, so its overlay press shows up in the same state, while price_ is
  // out of its reach and stays at 2.
  JoinedGameShortcuts without_price{nullptr, &keys_};
  without_price.on_price_shortcut();  // no handler: nothing to reach
  EXPECT_EQ(price_.presses, 2);
  // And the overlay's keys still reach the overlay's handler.
  frame_over_game(true);
  without_price.on_overlay_shortcut();
  EXPECT_TRUE(state().editing);
}

}  // namespace
}  // namespace brindlet
