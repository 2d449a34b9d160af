// What a quit keeps, for every shell: the runs, and the main window's place
// only when it moved and differs from what was saved.
#include "shell/quit_steps.h"

#include <gtest/gtest.h>

#include <thread>

#include "shell/tray_menu.h"
#include "support/temp_folder.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;

Run one_run(std::int64_t start) {
  Run run;
  run.start = start;
  run.who = "Fenna";
  return run;
}

TEST(QuitSteps, RaisesTheFlagAndKeepsTheRuns) {
  testing::TempFolder folder;
  Shared shared(folder.path() / "config.json");
  shared.recap.progress_store.with([&](RunStore& store) {
    store.path = folder.path() / "progress.json";
    store.runs = {one_run(1700000000)};
  });
  keep_for_quit(shared, {}, std::nullopt);
  EXPECT_TRUE(shared.quitting.load());
  RunStore again = load_run_store(folder.path() / "progress.json");
  ASSERT_EQ(again.runs.size(), 1u);
  EXPECT_EQ(again.runs[0].who, "Fenna");
}

// A thread sleeping between its rounds wakes as the quit is raised, however
// long its sleep, also when the quit comes as the sleep begins; without the
// quit it sleeps its span out.
TEST(QuitSteps, TheQuitEndsASleepBetweenRounds) {
  testing::TempFolder folder;
  Shared shared(folder.path() / "config.json");
  EXPECT_FALSE(shared.quitting.wait_for(std::chrono::milliseconds(20)));
  for (int round = 0; round < 200; ++round) {
    Shared again(folder.path() / "config.json");
    std::thread raiser([&] { keep_for_quit(again, {}, std::nullopt); });
    // A missed notice would sleep this test out for an hour.
    EXPECT_TRUE(again.quitting.wait_for(std::chrono::hours(1)));
    raiser.join();
  }
}

TEST(QuitSteps, WritesThePlaceOnlyWhenItMovedAndDiffers) {
  const Placement saved{{100, 80, 1220, 940}, false};
  const Placement moved{{300, 80, 1220, 940}, false};
  struct Case {
    const char* what;
    bool dirty;
    std::optional<Placement> saved;
    std::optional<Placement> now;
    bool asked;
    std::optional<Placement> written;
  } cases[] = {
      {"moved elsewhere", true, saved, moved, true, moved},
      {"never saved", true, std::nullopt, saved, true, saved},
      {"moved back where it was", true, saved, saved, true, std::nullopt},
      {"not moved", false, saved, moved, false, std::nullopt},
      {"no window to ask", true, saved, std::nullopt, true, std::nullopt},
  };
  for (const Case& c : cases) {
    testing::TempFolder folder;
    Shared shared(folder.path() / "config.json");
    shared.placement_dirty.store(c.dirty);
    bool asked = false;
    keep_for_quit(
        shared,
        [&] {
          asked = true;
          return c.now;
        },
        c.saved);
    EXPECT_EQ(asked, c.asked) << c.what;
    EXPECT_EQ(read_placement(placement_path(shared.settings.settings_path)), c.written) << c.what;
    EXPECT_FALSE(shared.placement_dirty.load()) << c.what;
  }
}

TEST(TrayMenu, EveryItemHasAnActionAndTheTextsAreThePlayers) {
  for (const TrayItem& item : kTrayItems) EXPECT_TRUE(tray_action(item.id)) << item.id;
  EXPECT_EQ(tray_action("quit"), TrayAction::quit);
  EXPECT_EQ(tray_action("show"), TrayAction::show_main_window);
  EXPECT_EQ(tray_action("toggle"), TrayAction::toggle_helper);
  EXPECT_FALSE(tray_action("Quit"));
  EXPECT_FALSE(tray_action(""));

  Shared shared("/nonexistent/brindlet/config.json");
  EXPECT_EQ(tray_item_texts(shared), (std::vector<std::string>{"Open Brindlet", "Start / Stop", "Quit"}));
  shared.words.replace({{"Quit", "Beenden"}, {"Open Brindlet", "Brindlet öffnen"}});
  EXPECT_EQ(tray_item_texts(shared), (std::vector<std::string>{"Brindlet öffnen", "Start / Stop", "Beenden"}));
}

}  // namespace
}  // namespace brindlet
