/*
 * Drives GameWindowTracker and point_on_game_window with fakes whose processes, windows and window
 * states the tests edit between calls. find_game_window() first looks again at the window it
 * follows; with none to follow it searches, by process name and then by window title. Searches are
 * at least a second apart, which the count of process listings makes visible and which is why some
 * tests sleep for 1010 ms. point_on_game_window stands apart: it asks which window lies under the
 * centre of a region.
 */
#include <gtest/gtest.h>

#include "platform/game_window.h"
#include "support/fake_platform.h"

#include <cmath>
#include <thread>

namespace brindlet {
namespace {

using testing::FakePlatform;
using namespace std::chrono_literals;

// A search that finds nothing still uses up the second. The game appears right after it and stays
// unseen until the next search is due, and the name is then reported without its .exe.
TEST(GameWindowTracker, FirstCallSearchesAtOnceAndLaterOnesWaitASecond) {
  FakePlatform fake;
  GameWindowTracker tracker(fake, {"PathOfExile"});
  EXPECT_FALSE(tracker.find_game_window().has_value());
  EXPECT_EQ(fake.list_processes_calls, 1);
  EXPECT_FALSE(tracker.find_game_window().has_value());
  EXPECT_EQ(fake.list_processes_calls, 1) << "no second search within the second";

  fake.processes = {{77, "PathOfExile.exe"}};
  fake.add_window(5, 77, "anything", 1280, 720);
  EXPECT_FALSE(tracker.find_game_window().has_value());
  std::this_thread::sleep_for(1010ms);
  std::optional<GameWindow> found = tracker.find_game_window();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, (GameWindow{"PathOfExile", 5, 1280, 720, false, 77}));
  EXPECT_EQ(tracker.last_found(), found);
}

TEST(GameWindowTracker, FollowsTheWindowWithoutSearchingAndReportsFocus) {
  FakePlatform fake;
  fake.processes = {{77, "PathOfExile.exe"}};
  fake.add_window(5, 77, "", 1280, 720);
  GameWindowTracker tracker(fake, {"PathOfExile"});
  ASSERT_TRUE(tracker.find_game_window().has_value());
  fake.foreground = 5;
  // The new width and the focus are read from the followed window on the next call; the listing
  // count of 1 shows that no search was needed for it.
  fake.states[5].width = 1600;
  std::optional<GameWindow> again = tracker.find_game_window();
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(again->focused);
  EXPECT_EQ(again->width, 1600u);
  EXPECT_EQ(again->pid, 77u);
  EXPECT_EQ(fake.list_processes_calls, 1);
}

TEST(GameWindowTracker, AMinimisedGameStaysFollowedWithoutSearching) {
  FakePlatform fake;
  fake.processes = {{77, "PathOfExile_x64.exe"}};
  fake.add_window(5, 77, "", 1280, 720);
  GameWindowTracker tracker(fake, {"PathOfExile_x64"});
  ASSERT_TRUE(tracker.find_game_window().has_value());
  fake.states[5].minimised = true;
  // Waits until a search would be due. The count staying at 1 then shows that following the
  // minimised window held it back, not the time limit.
  std::this_thread::sleep_for(1010ms);
  EXPECT_FALSE(tracker.find_game_window().has_value());
  EXPECT_TRUE(tracker.minimised());
  EXPECT_TRUE(tracker.following());
  EXPECT_EQ(fake.list_processes_calls, 1);
  fake.states[5].minimised = false;
  ASSERT_TRUE(tracker.find_game_window().has_value());
  EXPECT_FALSE(tracker.minimised());
}

// No window is returned, yet the tracker has latched on to it, so a caller can tell a minimised
// game from one that is not running.
TEST(GameWindowTracker, AGameFoundMinimisedIsFollowedAndReportedMinimised) {
  FakePlatform fake;
  fake.processes = {{77, "PathOfExile.exe"}};
  fake.add_window(5, 77, "", 1280, 720);
  fake.states[5].minimised = true;
  GameWindowTracker tracker(fake, {"PathOfExile"});
  EXPECT_FALSE(tracker.find_game_window().has_value());
  EXPECT_TRUE(tracker.minimised());
  EXPECT_TRUE(tracker.following());
}

// The search takes the window in spite of its height of 0, so the first call ends up following it.
// The second call looks again, finds it still empty and lets go. Restoring the height does not
// help until a new search is due, unlike a minimised window, which stays followed.
TEST(GameWindowTracker, AnEmptyClientAreaIsDroppedAndSearchedAgainWhenDue) {
  FakePlatform fake;
  fake.processes = {{77, "PathOfExile.exe"}};
  fake.add_window(5, 77, "", 1280, 0);
  GameWindowTracker tracker(fake, {"PathOfExile"});
  EXPECT_FALSE(tracker.find_game_window().has_value());
  EXPECT_TRUE(tracker.following());
  EXPECT_FALSE(tracker.find_game_window().has_value());
  EXPECT_FALSE(tracker.following());
  fake.states[5].height = 720;
  EXPECT_FALSE(tracker.find_game_window().has_value()) << "the next search is not due yet";
  std::this_thread::sleep_for(1010ms);
  EXPECT_TRUE(tracker.find_game_window().has_value());
}

// Windows 2 and 3 both cover 1920 x 1080 = 2073600 pixels against 480000 for window 1, and the tie
// goes to the one listed first. Window 4 is larger than all of them, but its process 99 is not a
// target.
TEST(GameWindowTracker, TheLargerWindowWinsAndTheHigherOneOnEqualAreas) {
  FakePlatform fake;
  fake.processes = {{77, "PathOfExile.exe"}, {78, "PathOfExileSteam.exe"}};
  fake.add_window(1, 77, "", 800, 600);
  fake.add_window(2, 78, "", 1920, 1080);
  fake.add_window(3, 77, "", 1920, 1080);
  fake.add_window(4, 99, "", 3840, 2160);  // another program
  GameWindowTracker tracker(fake, {"PathOfExile", "PathOfExileSteam"});
  std::optional<GameWindow> found = tracker.find_game_window();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->window, 2u);
  EXPECT_EQ(found->process_name, "PathOfExileSteam");
}

// Both skipped windows are larger than the third, so size alone would have picked one of them.
TEST(GameWindowTracker, HiddenAndOwnedWindowsAreSkipped) {
  FakePlatform fake;
  fake.processes = {{77, "PathOfExile.exe"}};
  fake.add_window(1, 77, "", 1920, 1080);
  fake.windows.back().visible = false;
  fake.add_window(2, 77, "", 1920, 1080);
  fake.windows.back().owned = true;
  fake.add_window(3, 77, "", 640, 480);
  GameWindowTracker tracker(fake, {"PathOfExile"});
  ASSERT_TRUE(tracker.find_game_window().has_value());
  EXPECT_EQ(tracker.last_found()->window, 3u);
}

// A suffix in all small or all capital letters is optional, and the rest is compared without
// regard to case. A mixed .Exe is not taken off, so it matches only a process that has it too.
// Names must match whole, which rules out PathOfExile2, and a target of just .exe matches nothing
// here.
TEST(GameWindowTracker, TargetNamesMatchWithOrWithoutTheExeSuffix) {
  struct Case {
    std::string target;
    std::string process;
    bool found;
  };
  const Case cases[] = {
      {"PathOfExile", "PathOfExile.exe", true},
      {"PathOfExile.exe", "PathOfExile.exe", true},
      {"PATHOFEXILE.EXE", "PathOfExile.exe", true},
      {"pathofexile", "PATHOFEXILE.EXE", true},
      {"PathOfExile", "PathOfExile", true},
      {"PathOfExile.Exe", "PathOfExile.exe", false},
      {"PathOfExile.Exe", "PathOfExile.Exe", true},
      {"abc", "ABC", true},
      {"exe", "exe", true},
      {"PathOfExile", "PathOfExile2.exe", false},
      {".exe", "x.exe", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target + " / " + c.process);
    FakePlatform fake;
    fake.processes = {{77, c.process}};
    // The title is empty, so the title fallback cannot cover up a name that failed to match.
    fake.add_window(5, 77, "", 1280, 720);
    GameWindowTracker tracker(fake, {c.target});
    std::optional<GameWindow> found = tracker.find_game_window();
    EXPECT_EQ(found.has_value(), c.found);
  }
}

// Windows 1 and 2 are larger than the third and would win on size. The first is left out because
// its process is the program's own, the second because titles are compared with their letter case.
TEST(GameWindowTracker, TitleFallbackTakesOtherProgramsButNeverOurOwn) {
  FakePlatform fake;
  fake.pid = 10;
  fake.processes = {{10, "brindlet"}, {20, "wine-game.exe"}, {30, "viewer"}};
  fake.add_window(1, 10, "Path of Exile 2", 1920, 1080);  // our own
  fake.add_window(2, 30, "path of exile", 1920, 1080);    // other letter case
  fake.add_window(3, 20, "Path of Exile", 1280, 720);
  GameWindowTracker tracker(fake, {"PathOfExile"});
  std::optional<GameWindow> found = tracker.find_game_window();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->window, 3u);
  EXPECT_EQ(found->process_name, "wine-game");
  EXPECT_EQ(found->pid, 20u);
}

// With no targets the title alone decides. Process 55 is not in the process list, so there is no
// name to report, while the pid comes from the window itself.
TEST(GameWindowTracker, TitleFallbackWithAnUnknownProcessGivesAnEmptyName) {
  FakePlatform fake;
  fake.add_window(3, 55, "Path of Exile 2", 1280, 720);
  GameWindowTracker tracker(fake, {});
  std::optional<GameWindow> found = tracker.find_game_window();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->process_name, "");
  EXPECT_EQ(found->pid, 55u);  // the window still names its process
}

// A matching process does not end the search: with no window of its own to offer, the title is
// tried and the launcher's window is taken.
TEST(GameWindowTracker, GameProcessWithoutWindowsFallsBackToTheTitle) {
  FakePlatform fake;
  fake.processes = {{77, "PathOfExile.exe"}, {88, "launcher"}};
  fake.add_window(3, 88, "Path of Exile", 1280, 720);
  GameWindowTracker tracker(fake, {"PathOfExile"});
  ASSERT_TRUE(tracker.find_game_window().has_value());
  EXPECT_EQ(tracker.last_found()->process_name, "launcher");
}

// New targets do not earn an early search. The old window is dropped at once, and nothing is found
// until the second since the last search is over.
TEST(GameWindowTracker, ReplacingTheTargetsForgetsTheWindowButKeepsTheSearchTime) {
  FakePlatform fake;
  fake.processes = {{77, "PathOfExile.exe"}};
  fake.add_window(5, 77, "", 1280, 720);
  GameWindowTracker tracker(fake, {"PathOfExile"});
  ASSERT_TRUE(tracker.find_game_window().has_value());
  tracker.set_target_names({"Other"});
  EXPECT_FALSE(tracker.following());
  EXPECT_FALSE(tracker.find_game_window().has_value());
  EXPECT_EQ(fake.list_processes_calls, 1);
}

TEST(PointOnGameWindow, AsksForTheRegionCentreAndCountsTheOverlay) {
  testing::FakeWindowSystem fake;
  fake.add_window(5, 77, "", 1000, 500);
  fake.states[5].origin = ScreenPoint{100, 50};
  GameWindow window{"PathOfExile", 5, 1000, 500, true};
  const RelativeRegion region{0.1, 0.2, 0.2, 0.4};  // centre 0.2, 0.4 -> 200, 200
  struct Case {
    WindowHandle under;
    WindowHandle overlay;
    bool expected;
  };
  // With 0 under the point and 0 as overlay the two are equal, yet the answer is false: no window
  // must not pass for the overlay. The overlay counts only when it is really what lies there.
  const Case cases[] = {{5, 0, true}, {0, 0, false}, {9, 0, false}, {9, 9, true}, {0, 9, false}};
  for (const Case& c : cases) {
    fake.window_at_point = [&](ScreenPoint) { return c.under; };
    EXPECT_EQ(point_on_game_window(fake, window, region, c.overlay), c.expected) << c.under << " " << c.overlay;
  }
  // The offset 200, 200 inside the window plus its origin 100, 50.
  EXPECT_EQ(fake.points_asked.back(), (ScreenPoint{300, 250}));
  fake.states[5].origin.reset();
  EXPECT_FALSE(point_on_game_window(fake, window, region, 0));
}

// Converting a double that is too large for an int, or not a number, is undefined in C++, so the
// offset has to be limited first. 1e12 times the width ends at the largest 32-bit int, and the
// undefined offset becomes 0.
TEST(PointOnGameWindow, HugeAndUndefinedOffsetsSaturate) {
  testing::FakeWindowSystem fake;
  fake.add_window(5, 77, "", 1000, 500);
  fake.window_at_point = [](ScreenPoint) { return WindowHandle{5}; };
  GameWindow window{"", 5, 1000, 500, true};
  EXPECT_TRUE(point_on_game_window(fake, window, {1e12, std::nan(""), 0, 0}, 0));
  EXPECT_EQ(fake.points_asked.back(), (ScreenPoint{2147483647, 0}));
}

}  // namespace
}  // namespace brindlet
