// The stand-in game answers the copy keys as the game does: XTest presses
// the chords in its window, another X client reads the CLIPBOARD back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/game_input.h"
#include "platform/linux/x11_platform.h"
#include "support/item_copies.h"
#include "support/long_wait.h"
#include "support/standin_game.h"
#include "support/x_session.h"

namespace brindlet {
namespace {

using testing::StandinGame;
using namespace std::chrono_literals;

constexpr std::uint16_t kCtrlAltC = 0x0643, kCtrlC = 0x0243;

std::filesystem::path write_item(const std::string& name, const std::string& text) {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("brindlet-item-" + std::to_string(::getpid()) + "-" + name);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

class StandinCopy : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::XSession::start();
    platform_ = X11Platform::open().release();
    reader_ = X11Platform::open().release();
    ASSERT_NE(platform_, nullptr);
    ASSERT_NE(reader_, nullptr);
  }
  static void TearDownTestSuite() {
    delete platform_;
    delete reader_;
    platform_ = reader_ = nullptr;
  }
  void SetUp() override {
    rare_ = write_item("rare.txt", testing::kRareBodyArmour);
    unique_ = write_item("unique.txt", testing::kUniqueAmulet);
  }
  void TearDown() override {
    std::filesystem::remove(rare_);
    std::filesystem::remove(unique_);
  }

  static bool bring_to_front(const StandinGame& game) {
    platform_->bring_to_front(game.window());
    return testing::eventually([&] { return platform_->foreground_window() == game.window(); });
  }

  // Presses the chord in the game; answers the copy line it reported, or
  // "" when none came before it reported the C key up again (a copy comes
  // as the key goes down).
  static std::string press(StandinGame& game, std::uint16_t chord) {
    std::size_t from = game.line_count();
    EXPECT_TRUE(send_key_combo(*platform_, chord).ok());
    EXPECT_TRUE(game.wait_for("key up c ", from)) << "the game never had the key";
    return game.wait_for("copy ", from, 0ms).value_or("");
  }

  static X11Platform* platform_;
  static X11Platform* reader_;  // the other program reading the clipboard
  std::filesystem::path rare_, unique_;
};

X11Platform* StandinCopy::platform_ = nullptr;
X11Platform* StandinCopy::reader_ = nullptr;

TEST_F(StandinCopy, EachItemCommandAnswersItsOwnChord) {
  StandinGame game;
  ASSERT_NE(game.window(), 0u);
  ASSERT_TRUE(bring_to_front(game));
  struct Case {
    const char* name;
    std::function<bool()> set;
    std::string advanced;  // the line on Ctrl+Alt+C, "" for none
    std::string plain;     // the line on Ctrl+C
    const char* text;      // the clipboard's text afterwards
  };
  const Case cases[] = {
      {"item FILE", [&] { return game.item(rare_.string()); }, "copy advanced", "", testing::kRareBodyArmour},
      {"item plain FILE", [&] { return game.plain_item(unique_.string()); }, "", "copy plain", testing::kUniqueAmulet},
      {"item none", [&] { return game.no_item(); }, "", "", "the reader's text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(reader_->set_clipboard_text("the reader's text"));
    ASSERT_TRUE(c.set());
    EXPECT_EQ(press(game, kCtrlAltC), c.advanced);
    EXPECT_EQ(press(game, kCtrlC), c.plain);
    EXPECT_EQ(reader_->clipboard_text(), c.text);
  }
  // The copy offers its text as UTF8_STRING, and nothing else beside TARGETS.
  ASSERT_TRUE(game.item(rare_.string()));
  EXPECT_EQ(press(game, kCtrlAltC), "copy advanced");
  EXPECT_EQ(reader_->save_clipboard(), (ClipboardSnapshot{{"UTF8_STRING", testing::kRareBodyArmour}}));
  // Another owner takes over; the next copy takes the clipboard back.
  ASSERT_TRUE(reader_->set_clipboard_text("later"));
  EXPECT_EQ(reader_->clipboard_text(), "later");
  EXPECT_EQ(press(game, kCtrlAltC), "copy advanced");
  EXPECT_EQ(reader_->clipboard_text(), testing::kRareBodyArmour);
}

TEST_F(StandinCopy, TheStartOptionSetsTheItemAndAFileThatIsNotThereIsRefused) {
  StandinGame game({"PathOfExile_x64.exe", {"--item", rare_.string()}});
  ASSERT_NE(game.window(), 0u);
  ASSERT_TRUE(bring_to_front(game));
  ASSERT_TRUE(reader_->set_clipboard_text("the reader's text"));
  EXPECT_EQ(press(game, kCtrlC), "");
  EXPECT_EQ(press(game, kCtrlAltC), "copy advanced");
  EXPECT_EQ(reader_->clipboard_text(), testing::kRareBodyArmour);

  // A file that cannot be read leaves the item as it was.
  EXPECT_FALSE(game.plain_item((rare_.parent_path() / "no-such-item.txt").string()));
  ASSERT_TRUE(reader_->set_clipboard_text("the reader's text"));
  EXPECT_EQ(press(game, kCtrlC), "");
  EXPECT_EQ(press(game, kCtrlAltC), "copy advanced");
}

}  // namespace
}  // namespace brindlet
