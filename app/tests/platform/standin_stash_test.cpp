// The stand-in game's stash search box answers its keys as the game's does:
// XTest presses them in its window, another X client owns the CLIPBOARD
// that Ctrl+V pastes.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/game_input.h"
#include "platform/linux/x11_platform.h"
#include "support/long_wait.h"
#include "support/standin_game.h"
#include "support/x_clipboard.h"
#include "support/x_session.h"

namespace brindlet {
namespace {

using testing::StandinGame;
using namespace std::chrono_literals;

constexpr std::uint16_t kCtrlF = 0x0246, kCtrlShiftF = 0x0346, kCtrlA = 0x0241, kCtrlV = 0x0256, kBackspace = 0x08,
                        kEnter = 0x0D;

class StandinStash : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::XSession::start();
    platform_ = X11Platform::open().release();
    ASSERT_NE(platform_, nullptr);
  }
  static void TearDownTestSuite() {
    delete platform_;
    platform_ = nullptr;
  }

  static bool bring_to_front(const StandinGame& game) {
    platform_->bring_to_front(game.window());
    return testing::eventually([&] { return platform_->foreground_window() == game.window(); });
  }

  // The other program's CLIPBOARD, holding `text`.
  void own_clipboard(const std::string& text) {
    owner_.reset();
    owner_.emplace(text, "");
    ASSERT_TRUE(owner_->owns());
  }

  // Presses each key in turn, each once the game has taken the one before
  // (a paste once its text has come); then Enter, and answers what the game
  // reported on the way, its key lines left out.
  static std::vector<std::string> type(StandinGame& game, const std::vector<std::uint16_t>& keys) {
    const std::size_t start = game.line_count();
    std::vector<std::uint16_t> all = keys;
    all.push_back(kEnter);
    for (std::uint16_t key : all) {
      const std::size_t from = game.line_count();
      EXPECT_TRUE(send_key_combo(*platform_, key).ok());
      EXPECT_TRUE(game.wait_for("key up " + key_name(key), from)) << key_name(key);
      if (key == kCtrlV) {
        EXPECT_TRUE(game.wait_for("paste ", from));
      }
    }
    // The box's line, or the chat's when the box did not have the keys.
    EXPECT_TRUE(game.wait_for_stash_text(start, 1s) || game.wait_for("chat ", start, 1s));
    std::vector<std::string> reported;
    const std::vector<std::string> lines = game.lines();
    for (std::size_t i = start; i < lines.size(); ++i) {
      if (!lines[i].starts_with("key ")) reported.push_back(lines[i]);
    }
    return reported;
  }

  static std::string key_name(std::uint16_t key) {
    switch (key) {
      case kCtrlF:
      case kCtrlShiftF:
        return "f";
      case kCtrlA:
        return "a";
      case kCtrlV:
        return "v";
      case kBackspace:
        return "BackSpace";
      default:
        return "Return";
    }
  }

  static X11Platform* platform_;
  std::optional<testing::ClipboardOwner> owner_;
};

X11Platform* StandinStash::platform_ = nullptr;

using Lines = std::vector<std::string>;

TEST_F(StandinStash, TheBoxTakesItsKeysAndKeepsItsText) {
  StandinGame game;
  ASSERT_NE(game.window(), 0u);
  ASSERT_TRUE(bring_to_front(game));
  own_clipboard("life");

  EXPECT_EQ(type(game, {kCtrlF, kCtrlV}), (Lines{"stash focus", "paste life", "stash life"}));
  // The text stays in the box: a paste without a selection adds to it, and
  // Backspace takes one character.
  EXPECT_EQ(type(game, {kCtrlF, kCtrlV, kBackspace}), (Lines{"stash focus", "paste life", "stash lifelif"}));
  // A selection gives way to the paste, or to Backspace.
  EXPECT_EQ(type(game, {kCtrlF, kCtrlA, kCtrlV}), (Lines{"stash focus", "paste life", "stash life"}));
  EXPECT_EQ(type(game, {kCtrlF, kCtrlA, kBackspace}), (Lines{"stash focus", "stash "}));
  // An empty box: Backspace does nothing.
  EXPECT_EQ(type(game, {kCtrlF, kBackspace}), (Lines{"stash focus", "stash "}));
  // Ctrl+Shift+F is not the box's key: Enter then opens the chat.
  EXPECT_EQ(type(game, {kCtrlShiftF}), (Lines{"chat open"}));
  EXPECT_EQ(type(game, {}), (Lines{"chat sent "}));
}

TEST_F(StandinStash, APasteLongerThanTheLimitInsertsNothing) {
  StandinGame game;
  ASSERT_NE(game.window(), 0u);
  ASSERT_TRUE(bring_to_front(game));
  const std::string fifty(50, 'x');
  own_clipboard(fifty + "y");
  EXPECT_EQ(type(game, {kCtrlF, kCtrlV}), (Lines{"stash focus", "paste " + fifty + "y", "stash refused", "stash "}));
  own_clipboard(fifty);
  EXPECT_EQ(type(game, {kCtrlF, kCtrlV}), (Lines{"stash focus", "paste " + fifty, "stash " + fifty}));
}

TEST_F(StandinStash, TheLimitCountsCharacters) {
  StandinGame game({"PathOfExile_x64.exe", {"--stash-limit", "5"}});
  ASSERT_NE(game.window(), 0u);
  ASSERT_TRUE(bring_to_front(game));
  own_clipboard("äöü");  // three characters in six bytes
  EXPECT_EQ(type(game, {kCtrlF, kCtrlV}), (Lines{"stash focus", "paste äöü", "stash äöü"}));
  // Six characters would be too many: a paste onto the text is refused,
  // one in place of the selected text is taken.
  EXPECT_EQ(
      type(game, {kCtrlF, kCtrlV, kCtrlA, kCtrlV, kCtrlV}),
      (Lines{"stash focus", "paste äöü", "stash refused", "paste äöü", "paste äöü", "stash refused", "stash äöü"}));
  // Backspace takes the whole last character.
  EXPECT_EQ(type(game, {kCtrlF, kBackspace}), (Lines{"stash focus", "stash äö"}));
}

}  // namespace
}  // namespace brindlet
