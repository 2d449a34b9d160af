// What the run recap reads of the desktop besides the game: the idle time
// of the X server's screen saver extension, and gamepads through evdev.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "overlay/overlay_upkeep.h"
#include "platform/game_input.h"
#include "platform/linux/evdev_gamepads.h"
#include "platform/linux/x11_platform.h"
#include "support/temp_folder.h"
#include "support/x_session.h"

namespace brindlet {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// With no pad there is no pad activity, so the idle time can't be reset from this side on a
// machine that has a real one.
class NoPads : public Gamepads {
 public:
  std::optional<std::uint32_t> poll(std::size_t) override { return std::nullopt; }
};

TEST(RecapIdle, FollowsTheDesktopsIdleTimeAndResetsAtInput) {
  testing::XSession::start();
  auto platform = X11Platform::open();
  ASSERT_NE(platform, nullptr);
  testing::TempFolder folder;
  Shared shared(folder.path() / "config.json");
  shared.helper.engine_status.with([](EngineStatus& s) { s.game_state = GameState::playing; });
  RecordingEventSender events;
  NoPads pads;
  // The upkeep also works without an overlay shell; the idle time doesn't need one.
  OverlayRecapUpkeep upkeep(shared, *platform, events, pads, nullptr);
  StatusPassInput input;
  input.game = GameWindow{"PathOfExile", 0, 1920, 1080, true};
  input.game_in_front = true;
  // The game's own readings stay still for an hour: only the desktop's idle time counts.
  const Instant t0 = Instant{} + 1000s;
  input.now = t0;
  upkeep.status_pass(input);
  // The pass time stays at this hour for the rest of the test. Only real time moves on from here,
  // and only the X server measures it.
  input.now = t0 + 3600s;

  // The key press goes through the real X server, which resets its idle time before the pass reads
  // it.
  ASSERT_TRUE(send_key_combo(*platform, 0x10).ok());
  upkeep.status_pass(input);
  EXPECT_EQ(upkeep.idle_seconds(), 0u);
  // Slightly more than two seconds, so that whole seconds give at least 2. The upper limit is wide
  // to allow for a slow machine.
  std::this_thread::sleep_for(2100ms);
  upkeep.status_pass(input);
  EXPECT_GE(upkeep.idle_seconds(), 2u);
  EXPECT_LT(upkeep.idle_seconds(), 60u);

  ASSERT_TRUE(send_key_combo(*platform, 0x10).ok());
  upkeep.status_pass(input);
  EXPECT_EQ(upkeep.idle_seconds(), 0u);
}

TEST(EvdevGamepads, EntriesThatAreNoPadsAreNotConnected) {
  testing::TempFolder folder;
  // Three entries with the name of an event device that can't be one: a plain file, a folder and a
  // link whose target doesn't exist.
  std::ofstream(folder.path() / "event0") << "not a device";
  fs::create_directory(folder.path() / "event1");
  fs::create_symlink(folder.path() / "gone", folder.path() / "event2");
  EvdevGamepads pads(folder.path());
  for (std::size_t slot = 0; slot < kGamepadSlots; ++slot) EXPECT_FALSE(pads.poll(slot)) << slot;
  // One past the last slot is answered as not connected too.
  EXPECT_FALSE(pads.poll(kGamepadSlots));

  EvdevGamepads none(folder.path() / "missing");
  EXPECT_FALSE(none.poll(0));
}

TEST(EvdevGamepads, AFileIsNoGamepad) {
  testing::TempFolder folder;
  std::ofstream(folder.path() / "file") << "x";
  // The file opens without trouble, so the refusal must come from the check of the descriptor, not
  // from a failed open.
  int fd = ::open((folder.path() / "file").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(is_gamepad_device(fd));
  ::close(fd);
}

}  // namespace
}  // namespace brindlet
