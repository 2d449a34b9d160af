// The engine loop's own steps on a scripted desktop: what it publishes each
// tick, Esc closing the stash panel, the hand-over to the overlay side,
// window.json and the start/stop retry.
#include <gtest/gtest.h>

#include "helper/auto_status.h"
#include "helper/engine.h"
#include "shell/window_placement.h"
#include "support/fake_platform.h"
#include "support/fake_shell.h"
#include "support/recording_overlay.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

#include <mutex>

namespace brindlet {
namespace {

using namespace std::chrono_literals;

constexpr WindowHandle kGame = 500;

// Runs the loop for a while of fake time.
class StepClock : public EngineClock {
 public:
  StepClock(Shared& shared, std::chrono::nanoseconds run_for, std::function<void(Instant)> each = {})
      : shared_(shared), end_(now_ + run_for), each_(std::move(each)) {}
  Instant now() override { return now_; }
  // Time moves only here and nothing really waits, so seconds of loop time pass at once. The
  // callback runs before the end is checked, so it also sees the last tick. Setting `quitting` is
  // what makes the loop return; a loop that stopped sleeping would never end.
  void sleep_for(std::chrono::nanoseconds span) override {
    now_ += span;
    if (each_) each_(now_);
    if (now_ >= end_) shared_.quitting = true;
  }

 private:
  Shared& shared_;
  // Must stay above `end_`, whose initialiser adds the running time to it: members are initialised
  // in declaration order.
  Instant now_ = std::chrono::steady_clock::now();
  Instant end_;
  std::function<void(Instant)> each_;
};

// Guarded by a lock because `apply_overlay` can come from the thread that closes the stash panel,
// while the test reads the counters from its own.
struct RecordingOverlay : OverlayUpkeep {
  std::mutex lock;
  std::vector<StatusPassInput> passes;
  int applied = 0;
  void status_pass(const StatusPassInput& input) override {
    std::lock_guard guard(lock);
    passes.push_back(input);
  }
  void apply_overlay() override {
    std::lock_guard guard(lock);
    ++applied;
  }
};

constexpr WindowHandle kPriceHandle = 600;

struct PlacementShell : FakeShell {
  std::optional<Placement> placement;
  // An empty placement plays the part of a hidden main window.
  std::optional<Placement> main_window_placement() override { return placement; }
  // Only the price window has a handle, which lets a test put one of the program's own windows in
  // front.
  WindowHandle window_handle(std::string_view label) override { return label == "price" ? kPriceHandle : 0; }
};

class EngineSteps : public ::testing::Test {
 protected:
  EngineSteps() {
    AppConfig config = default_config();
    config.target_processes = {"PathOfExile_x64"};
    shared_ = std::make_shared<Shared>(folder_.path() / "config.json", config);
    // The process list carries the `.exe` ending and the configured target does not; the two must
    // still match for the game to be found.
    platform_.processes = {{4321, "PathOfExile_x64.exe"}};
    platform_.add_window(kGame, 4321, "Path of Exile 2", 1280, 720);
    platform_.foreground = kGame;
  }
  // Runs the loop on the test's own thread until the clock has used up the span. `quitting` is
  // reset first, because the clock of an earlier run left it set. The shared state, the platform
  // and the recorders carry over from run to run.
  void run_for(std::chrono::nanoseconds span, std::function<void(Instant)> each = {}) {
    StepClock clock(*shared_, span, std::move(each));
    shared_->quitting = false;
    engine_loop(EngineDeps{shared_, events_, shell_, platform_, &overlay_, nullptr, nullptr, &clock});
  }

  testing::TempFolder folder_;
  std::shared_ptr<Shared> shared_;
  testing::FakePlatform platform_;
  PlacementShell shell_;
  RecordingEventSender events_;
  RecordingOverlay overlay_;
};

TEST_F(EngineSteps, TheGameWindowAndTheOverlayHandOverFollowTheTracker) {
  run_for(500ms);
  auto window = shared_->helper.game_window.copy();
  ASSERT_TRUE(window);
  EXPECT_EQ(window->window, kGame);
  EXPECT_EQ(window->process_name, "PathOfExile_x64");
  EXPECT_TRUE(window->focused);
  EXPECT_TRUE(shared_->helper.game_found.load());
  ASSERT_FALSE(overlay_.passes.empty());
  // The overlay side must get the same window record that was published in the shared state, not
  // one of its own.
  EXPECT_EQ(overlay_.passes.back().game, window);
  EXPECT_TRUE(overlay_.passes.back().game_in_front);

  // Minimised: no game window, the flag set.
  platform_.states[kGame].minimised = true;
  run_for(200ms);
  EXPECT_FALSE(shared_->helper.game_window.copy());
  EXPECT_TRUE(shared_->helper.minimized.load());
  EXPECT_TRUE(current_status(*shared_, nullptr).minimized);
}

// Blocked keys and the watch state are two separate answers. With the price window in front, keys
// are blocked and the helper still counts as running. With another program in front it is the
// other way round: it waits for focus, but `keys_blocked` is false. Typing into the game blocks
// keys as well, whatever the window in front.
TEST_F(EngineSteps, OwnWindowsInFrontBlockKeysButKeepTheHelperRunning) {
  shared_->helper.engine_status.with([](EngineStatus& e) { e.armed = true; });
  platform_.foreground = kPriceHandle;
  run_for(200ms);
  EngineStatus engine = shared_->helper.engine_status.copy();
  EXPECT_TRUE(engine.keys_blocked);
  EXPECT_EQ(engine.watch_state, WatchState::running);
  shared_->helper.typing.typing_into_game = true;
  platform_.foreground = 0;
  run_for(200ms);
  EXPECT_TRUE(shared_->helper.engine_status.copy().keys_blocked);
  shared_->helper.typing.typing_into_game = false;
  platform_.foreground = 999;  // another program
  run_for(200ms);
  engine = shared_->helper.engine_status.copy();
  EXPECT_FALSE(engine.keys_blocked);
  EXPECT_EQ(engine.watch_state, WatchState::waiting_for_focus);
}

TEST_F(EngineSteps, EscInTheGameClosesTheStashPanel) {
  shared_->overlay.overlay_state.with([](OverlayState& s) { s.stash_open = true; });
  run_for(200ms);
  EXPECT_TRUE(shared_->overlay.overlay_state.copy().stash_open);  // Esc not held
  platform_.held = {27};
  run_for(200ms);
  EXPECT_FALSE(shared_->overlay.overlay_state.copy().stash_open);
  // Polls in real time, up to 200 times 10 ms or 2 seconds, because the overlay is applied on
  // another thread that the fake clock does not drive. The lock is given up before each sleep so
  // that thread can get in.
  ASSERT_TRUE([&] {
    for (int i = 0; i < 200; ++i) {
      {
        std::lock_guard guard(overlay_.lock);
        if (overlay_.applied == 1) return true;
      }
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }());

  // Not in front: Esc belongs to another program.
  platform_.foreground = 0;
  // Esc is still held from the run above, so the window in front is the only thing that differs.
  shared_->overlay.overlay_state.with([](OverlayState& s) { s.stash_open = true; });
  run_for(200ms);
  EXPECT_TRUE(shared_->overlay.overlay_state.copy().stash_open);
}

TEST_F(EngineSteps, TheThreadClosingTheStashPanelEndsBeforeTheLoop) {
  // It reaches the engine's connection and the overlay side, which end once
  // the loop has. With Esc still held it waits for the key up to its limit,
  // long after the loop was asked to end: the loop ends after it all the same.
  shared_->overlay.overlay_state.with([](OverlayState& s) { s.stash_open = true; });
  platform_.held = {27};
  testing::RecordingOverlayFocus window{WindowHandle{700}};
  StepClock clock(*shared_, 200ms);
  shared_->quitting = false;
  // Called directly because `run_for` passes no overlay window.
  engine_loop(EngineDeps{shared_, events_, shell_, platform_, &overlay_, &window, nullptr, &clock});
  EXPECT_FALSE(shared_->overlay.overlay_state.copy().stash_open);
  {
    std::lock_guard guard(overlay_.lock);
    // Checked without polling: the work must already be done when the loop returns.
    EXPECT_EQ(overlay_.applied, 1) << "the loop ended before the thread closing the stash panel";
  }
  std::lock_guard guard(window.lock);
  EXPECT_EQ(window.focusable, std::vector<bool>{false});
}

TEST_F(EngineSteps, WindowJsonIsWrittenOnceTheButtonsAreUp) {
  const auto path = placement_path(shared_->settings.settings_path);
  shell_.placement = Placement{{10, 20, 910, 640}, true};
  // The flag asks for a save. While a mouse button is held it stays set and no file appears, so a
  // drag does not write at every tick; once the button is up, one save clears it.
  shared_->placement_dirty = true;
  platform_.held = {1};  // dragging
  run_for(500ms);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(shared_->placement_dirty.load());
  platform_.held.clear();
  run_for(300ms);
  EXPECT_FALSE(shared_->placement_dirty.load());
  EXPECT_EQ(testing::read_file(path.string()), R"({"area":[10,20,910,640],"maximized":true})");
  // Left as it was when the main window is hidden.
  shell_.placement.reset();
  shared_->placement_dirty = true;
  // With no placement to write, the flag is cleared all the same, so the request does not linger,
  // and the old file is kept.
  run_for(300ms);
  EXPECT_FALSE(shared_->placement_dirty.load());
  EXPECT_EQ(testing::read_file(path.string()), R"({"area":[10,20,910,640],"maximized":true})");
}

TEST_F(EngineSteps, ABusyStartStopKeyIsTriedEveryThreeSeconds) {
  shell_.refused = {"Ctrl+9"};
  // Set by hand, in place of a first registration that failed.
  shared_->helper.set_shortcut_busy(ShortcutSlot::toggle, true);
  // Three tries fit into 6.5 seconds: at the start, after about 3 and after about 6. The next
  // would come at about 9.
  run_for(6500ms);
  EXPECT_EQ(std::count(shell_.registered.begin(), shell_.registered.end(), "Ctrl+9"), 3);
  EXPECT_TRUE(shared_->helper.shortcut_is_busy(ShortcutSlot::toggle));
  shell_.refused.clear();
  // 100 ms is enough because a new loop tries at its start instead of waiting out the three
  // seconds.
  run_for(100ms);
  EXPECT_FALSE(shared_->helper.shortcut_is_busy(ShortcutSlot::toggle));
}

}  // namespace
}  // namespace brindlet
