/*
 * Checks borrowing the clipboard against a fake one: take() saves what is there, lend_text() puts
 * a text on, and give_back() puts the saved contents back unless a later copy should stay. The
 * fake keeps a list of writes, which lets the tests tell a real restore from a clipboard that was
 * left alone.
 */
#include <gtest/gtest.h>

#include "platform/clipboard_loan.h"
#include "support/fake_platform.h"

namespace brindlet {
namespace {

using testing::FakeClipboard;

// The image bytes are given with an explicit length of 4, so they are taken by count.
const ClipboardSnapshot kPlayers = {{"UTF8_STRING", "the player's text"}, {"image/png", std::string("\x89PNG", 4)}};
const ClipboardSnapshot kCopied = {{"UTF8_STRING", "copied meanwhile"}};

TEST(ClipboardLoan, ABusyClipboardLendsNothing) {
  FakeClipboard clipboard;
  clipboard.clipboard_busy = true;
  EXPECT_FALSE(ClipboardLoan::take(clipboard).has_value());
  EXPECT_TRUE(clipboard.clipboard_writes.empty());
}

TEST(ClipboardLoan, ARefusedTextServesThePlayersContentsAgainAtOnce) {
  FakeClipboard clipboard;
  clipboard.clipboard = kPlayers;
  clipboard.refuse_text = true;
  std::optional<ClipboardLoan> loan = ClipboardLoan::take(clipboard);
  ASSERT_TRUE(loan.has_value());
  EXPECT_FALSE(loan->lend_text("@seller hi"));
  // The single write is the saved contents: lend_text() restores them itself on failure, before
  // any give_back().
  EXPECT_EQ(clipboard.clipboard_writes, (std::vector<ClipboardSnapshot>{kPlayers}));
}

TEST(ClipboardLoan, GivesBackWhatTheLoanLetComeAndKeepsAnyoneElsesCopy) {
  struct Case {
    const char* what;
    bool lend;           // a text is pasted; else the game copies
    bool game_copies;    // the game puts its copy on meanwhile
    bool player_copies;  // then the player copies something of their own
    ClipboardSnapshot after;
  };
  const Case cases[] = {
      {"the pasted text", true, false, false, kPlayers},
      {"a copy over the pasted text", true, false, true, kCopied},
      {"nothing copied out of the game", false, false, false, kPlayers},
      {"the game's copy", false, true, false, kPlayers},
  };
  for (const Case& c : cases) {
    FakeClipboard clipboard;
    clipboard.clipboard = kPlayers;
    std::optional<ClipboardLoan> loan = ClipboardLoan::take(clipboard);
    ASSERT_TRUE(loan.has_value()) << c.what;
    const std::uint64_t saved_at = loan->sequence();
    if (c.lend) {
      ASSERT_TRUE(loan->lend_text("@seller hi")) << c.what;
      EXPECT_EQ(clipboard.clipboard, (ClipboardSnapshot{{"UTF8_STRING", "@seller hi"}})) << c.what;
      EXPECT_NE(loan->sequence(), saved_at) << c.what;
    }
    if (c.game_copies) clipboard.restore_clipboard({{"UTF8_STRING", "Item Class: Rings"}});
    if (c.player_copies) clipboard.restore_clipboard(kCopied);
    // Counted after the copies above, so that only a write made by give_back() can raise it.
    const std::size_t writes = clipboard.clipboard_writes.size();
    loan->give_back();
    EXPECT_EQ(clipboard.clipboard, c.after) << c.what;
    const bool restored = clipboard.clipboard_writes.size() > writes;
    // With a lent text, the player's own copy stops the restore. Without one, the game's copy is
    // what calls for it; in the third case nothing changed, so equal contents are not enough and
    // no write may happen.
    EXPECT_EQ(restored, c.lend ? !c.player_copies : c.game_copies) << c.what << ": only a change is given back";
  }
}

}  // namespace
}  // namespace brindlet
