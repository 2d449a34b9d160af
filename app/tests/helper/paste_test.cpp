/*
 * Runs pastes into the game's chat on a fake desktop and checks the keys sent, the clipboard
 * writes and the chat state left behind. A paste puts its text on the clipboard, opens the chat
 * with Enter or selects the text of an open one, sends Ctrl+V and then restores the old clipboard
 * unless somebody has changed it since. GameTyping carries the state from one paste to the next:
 * open_chat_window tells which window's chat is open until a watcher sees it closed or reaches its
 * time limit. The watcher polls the platform in the background, so it has to end before the
 * platform does.
 */
#include <gtest/gtest.h>

#include "helper/paste.h"
#include "support/fake_platform.h"

#include <future>
#include <memory>
#include <thread>

namespace brindlet {
namespace {

using namespace brindlet::testing;
using namespace std::chrono_literals;
using Events = std::vector<InputEvent>;

constexpr WindowHandle kGame = 5;

// Key codes: 13 is Enter, 17 Ctrl, 86 V and 65 A. Ctrl goes down before the letter and up after
// it.
const Events kEnterThenPaste = {key_down(13), key_up(13), key_down(17), key_down(86), key_up(86), key_up(17)};
// Enter would close a chat that is already open, so Ctrl+A marks its text and the paste replaces
// it.
const Events kSelectThenPaste = {key_down(17), key_down(65), key_up(65), key_up(17),
                                 key_down(17), key_down(86), key_up(86), key_up(17)};

class PasteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_.add_window(kGame, 77, "Path of Exile 2");
    fake_.foreground = kGame;
    // Two formats, so that restoring the text alone would fail the comparison. The length of 6 is
    // given because the bytes contain a zero, where a plain string literal would end.
    fake_.clipboard = {{"UTF8_STRING", "the player's text"}, {"image/png", std::string("\x89PNG\0\1", 6)}};
  }
  // A watcher may still be polling fake_ and typing_, which are destroyed right after this.
  void TearDown() override { close_chat(); }

  // The player closes the chat with Enter; the watcher lets go.
  void close_chat() {
    {
      std::lock_guard guard(fake_.lock);
      // The watcher counts keys only while the game is in front, and some tests leave another
      // window there.
      fake_.foreground = kGame;
      fake_.held.insert(13);
    }
    // Waits up to a second (200 times 5 ms) with Enter held down, so that the press is not missed
    // between two polls.
    for (int i = 0; i < 200 && typing_.open_chat_window.load() != 0; ++i) std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(20ms);
    std::lock_guard guard(fake_.lock);
    fake_.held.erase(13);
  }

  FakePlatform fake_;
  GameTyping typing_;
};

TEST_F(PasteTest, AFirstPasteOpensTheChatPastesAndRestoresTheClipboard) {
  ClipboardSnapshot before = fake_.clipboard;
  ASSERT_TRUE(paste_into_game(fake_, typing_, kGame, "@seller Hi, I'd like to buy").ok());
  EXPECT_EQ(fake_.all_events(), kEnterThenPaste);
  // One write for the pasted text and one to put the player's contents back.
  ASSERT_EQ(fake_.clipboard_writes.size(), 2u);
  EXPECT_EQ(fake_.clipboard_writes[0], (ClipboardSnapshot{{"UTF8_STRING", "@seller Hi, I'd like to buy"}}));
  EXPECT_EQ(fake_.clipboard, before);
  EXPECT_EQ(typing_.open_chat_window.load(), kGame);
  EXPECT_FALSE(typing_.typing_into_game.load());
  EXPECT_TRUE(fake_.brought_to_front.empty());
}

TEST_F(PasteTest, WhileTheChatIsOpenTheNextPasteSelectsItsText) {
  ASSERT_TRUE(paste_into_game(fake_, typing_, kGame, "one").ok());
  // Forgets the first paste's keys, so that all_events() gives only the second's.
  fake_.batches.clear();
  ASSERT_TRUE(paste_into_game(fake_, typing_, kGame, "two").ok());
  EXPECT_EQ(fake_.all_events(), kSelectThenPaste);
}

TEST_F(PasteTest, AfterThePlayerClosedTheChatEnterOpensItAgain) {
  ASSERT_TRUE(paste_into_game(fake_, typing_, kGame, "one").ok());
  close_chat();
  EXPECT_EQ(typing_.open_chat_window.load(), 0u);
  fake_.batches.clear();
  ASSERT_TRUE(paste_into_game(fake_, typing_, kGame, "two").ok());
  EXPECT_EQ(fake_.all_events(), kEnterThenPaste);
}

TEST_F(PasteTest, TheWatcherLetsGoAfterItsLimitAndOnlyForKeysInTheGame) {
  typing_.open_chat_window.store(kGame);
  fake_.held = {27};
  fake_.foreground = 9;  // Esc pressed in another window does not count
  auto start = std::chrono::steady_clock::now();
  // Called directly on the test's thread with a short limit: Esc is held throughout, so returning
  // before 150 ms would mean the key was counted.
  watch_chat_input(fake_, typing_, kGame, 150ms);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
  EXPECT_EQ(typing_.open_chat_window.load(), 0u);
  fake_.held.clear();
}

TEST_F(PasteTest, AGameThatStaysBehindIsReportedAndNothingHappens) {
  // No on_bring_to_front hook is set, so the request is recorded but window 9 stays in front.
  fake_.foreground = 9;
  Result<void> pasted = paste_into_game(fake_, typing_, kGame, "hi");
  ASSERT_FALSE(pasted.ok());
  EXPECT_EQ(pasted.error(), kGameNotInFrontText);
  EXPECT_EQ(fake_.brought_to_front, (std::vector<WindowHandle>{kGame}));
  EXPECT_TRUE(fake_.batches.empty());
  EXPECT_TRUE(fake_.clipboard_writes.empty());
  EXPECT_EQ(typing_.open_chat_window.load(), 0u);
}

TEST_F(PasteTest, AGameBroughtToTheFrontIsPastedInto) {
  fake_.foreground = 9;
  fake_.on_bring_to_front = [&](WindowHandle w) { fake_.foreground = w; };
  EXPECT_TRUE(paste_into_game(fake_, typing_, kGame, "hi").ok());
  EXPECT_EQ(fake_.all_events(), kEnterThenPaste);
}

TEST_F(PasteTest, ABusyClipboardIsReportedWithoutKeys) {
  fake_.clipboard_busy = true;
  Result<void> pasted = paste_into_game(fake_, typing_, kGame, "hi");
  ASSERT_FALSE(pasted.ok());
  EXPECT_EQ(pasted.error(), kClipboardBusyText);
  EXPECT_TRUE(fake_.batches.empty());
}

TEST_F(PasteTest, ARefusedClipboardWriteRestoresAndSendsNoKeys) {
  ClipboardSnapshot before = fake_.clipboard;
  // Here the clipboard opens but does not take the new text, so the old contents have to be put
  // back before the error is returned.
  fake_.refuse_text = true;
  Result<void> pasted = paste_into_game(fake_, typing_, kGame, "hi");
  ASSERT_FALSE(pasted.ok());
  EXPECT_EQ(pasted.error(), kClipboardBusyText);
  EXPECT_TRUE(fake_.batches.empty());
  EXPECT_EQ(fake_.clipboard, before);
}

TEST_F(PasteTest, NewerClipboardContentsAreNotOverwritten) {
  std::thread player([&] {
    // Lands after the paste has written its text and before it restores. The raised sequence
    // number marks the contents as newer.
    std::this_thread::sleep_for(150ms);
    std::lock_guard guard(fake_.lock);
    fake_.clipboard = {{"UTF8_STRING", "copied meanwhile"}};
    ++fake_.sequence;
  });
  ASSERT_TRUE(paste_into_game(fake_, typing_, kGame, "hi").ok());
  player.join();
  EXPECT_EQ(fake_.clipboard, (ClipboardSnapshot{{"UTF8_STRING", "copied meanwhile"}}));
  // Only the paste's own write: no restore followed.
  EXPECT_EQ(fake_.clipboard_writes.size(), 1u);
}

TEST_F(PasteTest, ARefusedFirstKeyLeavesTheChatClosedAndRestores) {
  ClipboardSnapshot before = fake_.clipboard;
  // The desktop takes none of the events of the first batch, so Enter never reaches the game.
  fake_.accept = {0};
  Result<void> pasted = paste_into_game(fake_, typing_, kGame, "hi");
  ASSERT_FALSE(pasted.ok());
  EXPECT_EQ(fake_.batches.size(), 1u) << "no Ctrl+V after a refused Enter";
  EXPECT_EQ(typing_.open_chat_window.load(), 0u);
  EXPECT_FALSE(typing_.typing_into_game.load());
  EXPECT_EQ(fake_.clipboard, before);
}

TEST_F(PasteTest, TypingIsFlaggedWhileKeysAreSent) {
  std::atomic<bool> seen{false};
  std::atomic<bool> done{false};
  std::thread engine([&] {
    // Polls every millisecond and remembers a true, because the flag is down again by the time the
    // paste returns.
    while (!done.load()) {
      if (typing_.typing_into_game.load()) seen.store(true);
      std::this_thread::sleep_for(1ms);
    }
  });
  // An empty text takes the same route as any other, keys included.
  ASSERT_TRUE(paste_into_game(fake_, typing_, kGame, "").ok());
  done.store(true);
  engine.join();
  EXPECT_TRUE(seen.load());
  EXPECT_EQ(fake_.clipboard_writes[0], (ClipboardSnapshot{{"UTF8_STRING", ""}}));
  EXPECT_EQ(fake_.all_events(), kEnterThenPaste);
}

// The program's end: the watcher a paste started stops polling the desktop
// connection before that goes, and a paste after the end starts none.
TEST(PasteWatchers, EndingWaitsForTheWatchersAndNoneStartsAfter) {
  // Held by pointer so that the test can destroy the platform while typing lives on.
  auto platform = std::make_unique<FakePlatform>();
  platform->add_window(kGame, 77, "Path of Exile 2");
  platform->foreground = kGame;
  platform->clipboard = {{"UTF8_STRING", "the player's text"}};
  GameTyping typing;
  ASSERT_TRUE(paste_into_game(*platform, typing, kGame, "one").ok());
  ASSERT_EQ(typing.open_chat_window.load(), kGame) << "a watcher keeps the chat open for a minute";

  auto ended = std::async(std::launch::async, [&] { end_chat_watchers(typing); });
  // Ten seconds is well under the watcher's minute, so being ready in time means it was told to
  // stop and did not just run out.
  ASSERT_EQ(ended.wait_for(10s), std::future_status::ready) << "the watcher did not end";
  EXPECT_EQ(typing.open_chat_window.load(), 0u);
  // A watcher still polling would read the platform after it is gone.
  platform.reset();
  std::this_thread::sleep_for(50ms);

  FakePlatform later;
  later.add_window(kGame, 77, "Path of Exile 2");
  later.foreground = kGame;
  later.clipboard = {{"UTF8_STRING", "the player's text"}};
  // Uses the same typing, which remembers that its watchers were ended; the paste itself still
  // works.
  ASSERT_TRUE(paste_into_game(later, typing, kGame, "two").ok());
  EXPECT_EQ(later.all_events(), kEnterThenPaste);
  EXPECT_EQ(typing.open_chat_window.load(), 0u) << "with no watcher the chat counts as closed";
  // Ending a second time, with no watcher left, must return as well.
  end_chat_watchers(typing);
}

}  // namespace
}  // namespace brindlet
