/*
 * Tests how key combinations become batches of input events. A code holds modifiers in its high
 * byte and a key or mouse button in its low byte; a press is one batch going down and, after a
 * hold, one going up in reverse. The fake records each batch with its time, and its accept list
 * says how many events of successive batches get through, which is how blocked input is played
 * out.
 */
#include <gtest/gtest.h>

#include "platform/game_input.h"
#include "platform/linux/texts.h"
#include "support/fake_platform.h"

namespace brindlet {
namespace {

using namespace brindlet::testing;
using Events = std::vector<InputEvent>;

// The cast drops the fraction, so a hold that fell just short is not rounded up into a pass.
std::chrono::milliseconds gap(const FakeInput& fake, std::size_t a, std::size_t b) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(fake.batches[b].at - fake.batches[a].at);
}

// For 0x0746 the high byte 7 is 1 + 2 + 4, Shift, Ctrl and Alt, and the low byte 0x46 is key 70.
TEST(SendKeyCombo, PressesModifiersThenTheKeyHoldsAndReleasesInReverse) {
  FakeInput fake;
  ASSERT_TRUE(send_key_combo(fake, 0x0746).ok());  // Ctrl+Alt+Shift+F
  ASSERT_EQ(fake.batches.size(), 2u);
  EXPECT_EQ(fake.batches[0].events, (Events{key_down(17), key_down(18), key_down(16), key_down(70)}));
  EXPECT_EQ(fake.batches[1].events, (Events{key_up(70), key_up(16), key_up(18), key_up(17)}));
  EXPECT_GE(gap(fake, 0, 1), kKeyHold);
}

TEST(SendKeyCombo, ModifiersThePlayerHoldsAreLeftAlone) {
  FakeInput fake;
  // Ctrl is already down, so only Shift is pressed and released. Sending a Ctrl release would let
  // go of a key the player is still holding.
  fake.held = {17};
  ASSERT_TRUE(send_key_combo(fake, 0x0346).ok());  // Ctrl+Shift+F
  EXPECT_EQ(fake.all_events(), (Events{key_down(16), key_down(70), key_up(70), key_up(16)}));
}

// Low bytes 1, 2, 4, 5 and 6 become buttons, while 3 goes out as a key. In 0xF241 only bit 2 of
// the high byte 0xF2 has a meaning, which leaves Ctrl and key 65.
TEST(SendKeyCombo, MouseCodesAreButtonsAndThreeIsAKey) {
  struct Case {
    std::uint16_t code;
    Events expected;
  };
  const Case cases[] = {
      {0x0101, {key_down(16), button_down(1), button_up(1), key_up(16)}},
      {0x0002, {button_down(2), button_up(2)}},
      {0x0004, {button_down(4), button_up(4)}},
      {0x0005, {button_down(5), button_up(5)}},
      {0x0006, {button_down(6), button_up(6)}},
      {0x0003, {key_down(3), key_up(3)}},
      {0xF241, {key_down(17), key_down(65), key_up(65), key_up(17)}},  // unknown bits ignored
  };
  for (const Case& c : cases) {
    FakeInput fake;
    ASSERT_TRUE(send_key_combo(fake, c.code).ok());
    EXPECT_EQ(fake.all_events(), c.expected) << c.code;
  }
}

TEST(SendKeyCombo, APartialDownBatchReleasesOnlyWhatWentDown) {
  FakeInput fake;
  // Two of the three down events get through, Ctrl and Shift. The release covers those two and
  // leaves out key 70, which never went down.
  fake.accept = {2};
  Result<void> sent = send_key_combo(fake, 0x0346);
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error(), kKeyBlockedLinuxText);
  ASSERT_EQ(fake.batches.size(), 2u);
  EXPECT_EQ(fake.batches[1].events, (Events{key_up(16), key_up(17)}));
}

TEST(SendKeyCombo, ARefusedDownBatchSendsNoRelease) {
  FakeInput fake;
  fake.accept = {0};
  EXPECT_FALSE(send_key_combo(fake, 0x0241).ok());
  EXPECT_EQ(fake.batches.size(), 1u);
}

TEST(SendKeyCombo, APartialUpBatchIsRetriedOnceForTheRest) {
  FakeInput fake;
  // All three downs pass, then only the first up, key 70. The retry therefore carries the two
  // modifiers, and having no entry in the list it is accepted in full.
  fake.accept = {3, 1};
  EXPECT_TRUE(send_key_combo(fake, 0x0346).ok());
  ASSERT_EQ(fake.batches.size(), 3u);
  EXPECT_EQ(fake.batches[2].events, (Events{key_up(16), key_up(17)}));

  FakeInput stuck;
  stuck.accept = {3, 1, 0};
  EXPECT_FALSE(send_key_combo(stuck, 0x0346).ok());
  EXPECT_EQ(stuck.batches.size(), 3u) << "retried only once";
}

// Unlike send_key_combo, this does not look at held keys: Ctrl is part of both batches even when
// the player has it down.
TEST(PressCtrlKey, AlwaysPressesCtrlEvenWhenHeld) {
  FakeInput fake;
  fake.held = {17};
  ASSERT_TRUE(press_ctrl_key(fake, 86).ok());
  ASSERT_EQ(fake.batches.size(), 2u);
  EXPECT_EQ(fake.batches[0].events, (Events{key_down(17), key_down(86)}));
  EXPECT_EQ(fake.batches[1].events, (Events{key_up(86), key_up(17)}));
  EXPECT_GE(gap(fake, 0, 1), kKeyHold);
}

TEST(PressCtrlKey, APartialPressStillReleasesCtrl) {
  FakeInput fake;
  fake.accept = {1};
  EXPECT_FALSE(press_ctrl_key(fake, 65).ok());
  ASSERT_EQ(fake.batches.size(), 2u);
  EXPECT_EQ(fake.batches[1].events, (Events{key_up(17)}));
}

TEST(PressKeyInGame, MouseButtonsOnlyWithTheCursorOverTheGame) {
  FakePlatform fake;
  fake.cursor = ScreenPoint{10, 20};
  // The lambda reads this variable by reference, so changing it later moves another window under
  // the cursor.
  WindowHandle under = 9;
  fake.window_at_point = [&](ScreenPoint) { return under; };
  press_key_in_game(fake, 5, 0x0101);
  EXPECT_TRUE(fake.batches.empty()) << "the cursor is over another window";
  under = 5;
  press_key_in_game(fake, 5, 0x0101);
  EXPECT_EQ(fake.batches.size(), 2u);
  EXPECT_EQ(fake.points_asked.back(), (ScreenPoint{10, 20}));
  fake.cursor.reset();
  press_key_in_game(fake, 5, 0x0001);
  EXPECT_EQ(fake.batches.size(), 2u) << "no cursor position, nothing sent";
}

TEST(PressKeyInGame, KeysNeverLookAtTheCursor) {
  FakePlatform fake;
  fake.foreground = 5;
  // Only the first batch is refused. That press ends after one batch and the next one sends two,
  // which makes three.
  fake.accept = {0};
  press_key_in_game(fake, 5, 0x0003);
  press_key_in_game(fake, 5, 0x0031);
  EXPECT_TRUE(fake.points_asked.empty());
  EXPECT_EQ(fake.batches.size(), 3u) << "a refused press, then a press and a release";
}

TEST(PressKeyInGame, KeysGoOnlyToTheGameInFront) {
  FakePlatform fake;
  fake.foreground = 9;  // another program is in front
  press_key_in_game(fake, 5, 0x0031);
  press_key_in_game(fake, 5, 0x0231);
  EXPECT_TRUE(fake.batches.empty());
  fake.foreground = 5;
  // Handle 0 stands for no window and stops the key before anything is sent.
  press_key_in_game(fake, 0, 0x0031);
  EXPECT_TRUE(fake.batches.empty()) << "no game window, nothing sent";
  press_key_in_game(fake, 5, 0x0031);
  EXPECT_EQ(fake.batches.size(), 2u);
}

}  // namespace
}  // namespace brindlet
