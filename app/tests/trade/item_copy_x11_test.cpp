// The copy phase on a real desktop: the Linux platform copies out of the
// stand-in game while another X client holds the player's clipboard.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/linux/x11_platform.h"
#include "support/item_copies.h"
#include "support/long_wait.h"
#include "support/standin_game.h"
#include "support/x_session.h"
#include "trade/item_copy.h"

namespace brindlet {
namespace {

using testing::StandinGame;
using namespace std::chrono_literals;

TEST(CopyItemTextX11, TheAdvancedCopyIsReadAndThePlayersClipboardServedAgain) {
  testing::XSession::start();
  std::unique_ptr<X11Platform> platform = X11Platform::open();
  std::unique_ptr<X11Platform> player = X11Platform::open();  // the program that owned the clipboard
  ASSERT_NE(platform, nullptr);
  ASSERT_NE(player, nullptr);

  const std::filesystem::path item =
      std::filesystem::temp_directory_path() / ("brindlet-copied-" + std::to_string(::getpid()) + ".txt");
  std::ofstream(item, std::ios::binary) << testing::kRareBodyArmour;
  StandinGame game({"PathOfExile_x64.exe", {"--size", "1600x900", "--item", item.string()}});
  ASSERT_NE(game.window(), 0u);
  platform->bring_to_front(game.window());
  testing::eventually([&] { return platform->foreground_window() == game.window(); });
  ASSERT_EQ(platform->foreground_window(), game.window());

  const std::string picture("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  const ClipboardSnapshot players = {{"UTF8_STRING", "the player's text"}, {"image/png", picture}};
  ASSERT_TRUE(player->restore_clipboard(players));

  TradePart trade;
  HelperPart helper;
  CopyClock clock;
  std::size_t from = game.line_count();
  const ItemCopy copy = copy_item_text(*platform, trade, helper, game.window(), clock);
  EXPECT_EQ(copy, (ItemCopy{ItemCopy::Outcome::copied, testing::kRareBodyArmour}));
  EXPECT_TRUE(game.wait_for("copy advanced", from, 1s).has_value());
  EXPECT_EQ(game.wait_for("copy plain", from, 300ms), std::nullopt);

  // The player's program may be gone by now: Brindlet serves its contents.
  player.reset();
  std::unique_ptr<X11Platform> reader = X11Platform::open();
  EXPECT_EQ(reader->save_clipboard(), players);
  EXPECT_EQ(reader->clipboard_text(), "the player's text");
  std::filesystem::remove(item);
}

}  // namespace
}  // namespace brindlet
