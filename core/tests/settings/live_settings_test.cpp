/*
 * Checks that settings shared between threads are read through snapshots, and that a change
 * publishes a new snapshot instead of altering one already handed out. A change goes in through a
 * callback or as a whole record, and the parsed price shortcut is renewed along with the text it
 * comes from. The last test runs readers against a writer to show that a record is never seen half
 * changed.
 */
#include "settings/live_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace brindlet {
namespace {

TEST(LiveSettings, AReadKeepsTheSnapshotAndAChangePublishesAnotherLeavingTheOldOneAlone) {
  LiveSettings live(default_config());
  const auto first = live.snapshot();
  EXPECT_EQ(first->config, default_config());

  // A callback taking a const record only reads, so the same snapshot stays published; compare the
  // pointers on the next line.
  EXPECT_EQ(live.with([](const AppConfig& c) { return c.volume; }), default_config().volume);
  EXPECT_EQ(live.snapshot(), first);

  // Taking the record by plain reference makes this a change; the callback's own result still
  // comes back.
  const std::uint8_t answered = live.with([](AppConfig& c) {
    c.volume = 7;
    return c.volume;
  });
  EXPECT_EQ(answered, 7);
  const auto second = live.snapshot();
  EXPECT_NE(second, first);
  EXPECT_EQ(second->config.volume, 7);
  EXPECT_EQ(live.copy().volume, 7);
  EXPECT_EQ(first->config, default_config());  // a reader holding it sees no change under it

  live.with([](AppConfig& c) { c.recap = false; });
  EXPECT_FALSE(live.snapshot()->config.recap);
  EXPECT_EQ(second->config.recap, default_config().recap);

  AppConfig next = default_config();
  next.toggle_shortcut = "Ctrl+8";
  live.replace(next);
  EXPECT_EQ(live.snapshot()->config, next);
  EXPECT_EQ(live.copy(), next);
}

TEST(LiveSettings, TheSnapshotHoldsThePriceShortcutAsTheDesktopReadsIt) {
  struct Case {
    const char* text;
    std::optional<Shortcut> read;
  } cases[] = {
      {"Ctrl+D", Shortcut{true, false, false, false, 'D'}},
      {"Alt+Shift+F5", Shortcut{false, true, true, false, 0x74}},
      {"Ctrl+", std::nullopt},
      {"", std::nullopt},
  };
  LiveSettings live(default_config());
  EXPECT_EQ(live.snapshot()->price_shortcut, (Shortcut{true, false, false, false, 'D'}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    live.with([&](AppConfig& config) { config.price.shortcut = c.text; });
    // Text that names no key gives no shortcut rather than the one of the case before.
    EXPECT_EQ(live.snapshot()->price_shortcut, c.read);
  }
}

// Readers on other threads take whole records only: each snapshot holds the
// two members one change set together.
TEST(LiveSettings, ReadersOnOtherThreadsNeverSeeHalfAChange) {
  LiveSettings live(default_config());
  // Both members must agree before the readers start, or the first reads would count as torn.
  live.with([](AppConfig& c) {
    c.captures_per_second = 0;
    c.price.league = "0";
  });
  constexpr int kChanges = 2000;
  std::vector<std::thread> readers;
  // Each reader counts in its own element, so the counters need no lock; they are read after the
  // joins.
  std::vector<int> torn(4, 0);
  for (int r = 0; r < 4; ++r) {
    readers.emplace_back([&, r] {
      for (int i = 0; i < kChanges; ++i) {
        // Both members must come from one snapshot; two calls could straddle a change.
        const auto snapshot = live.snapshot();
        if (std::to_string(snapshot->config.captures_per_second) != snapshot->config.price.league) ++torn[r];
      }
    });
  }
  for (int i = 1; i <= kChanges; ++i) {
    live.with([i](AppConfig& c) {
      c.captures_per_second = static_cast<std::uint32_t>(i);
      c.price.league = std::to_string(i);
    });
  }
  for (auto& reader : readers) reader.join();
  for (int r = 0; r < 4; ++r) EXPECT_EQ(torn[r], 0) << r;
  EXPECT_EQ(live.snapshot()->config.price.league, std::to_string(kChanges));
}

}  // namespace
}  // namespace brindlet
