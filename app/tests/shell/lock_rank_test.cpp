// The lock ranks of the shared record: a debug build stops at the first lock
// taken out of order and names both locks; locks taken in the documented
// order, or one after another, pass.
#include "base/lock_rank.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "base/mutex.h"
#include "shell/shared.h"

namespace brindlet {
namespace {

#ifdef NDEBUG
constexpr bool kRanksChecked = false;  // release builds keep plain mutexes
#else
constexpr bool kRanksChecked = true;
#endif

// The record's own locks, with their own ranks and names. Nothing here
// reads or writes the settings file.
Shared make_shared_record() { return Shared("/nonexistent/brindlet/config.json"); }

TEST(LockRankDeathTest, ALockBelowOneHeldStops) {
  if (!kRanksChecked) GTEST_SKIP() << "ranks are checked in debug builds only";
  EXPECT_DEATH(
      {
        Shared shared = make_shared_record();
        shared.helper.engine_status.with([&](EngineStatus&) { LockGuard write(shared.settings.settings_write_lock); });
      },
      "lock order: settings_write_lock taken while engine_status is held");
  EXPECT_DEATH(
      {
        Shared shared = make_shared_record();
        LockGuard write(shared.settings.settings_write_lock);
        LockGuard build(shared.settings.build_switch_lock);
      },
      "lock order: build_switch_lock taken while settings_write_lock is held");
}

TEST(LockRankDeathTest, TheHistoriesAreTakenOnlyUnderTheBuildSwitch) {
  if (!kRanksChecked) GTEST_SKIP() << "ranks are checked in debug builds only";
  EXPECT_DEATH(
      {
        Shared shared = make_shared_record();
        shared.builds.builds_store.with([&](BuildsStore&) { (void)shared.trade.price_history.copy(); });
      },
      "lock order: price_history taken while builds_store is held");
  EXPECT_DEATH(
      {
        Shared shared = make_shared_record();
        shared.market.market_history.with([&](MarketHistory&) { (void)shared.trade.price_history.copy(); });
      },
      "lock order: price_history taken while market_history is held");
  EXPECT_DEATH(
      {
        Shared shared = make_shared_record();
        shared.market.market_history.with([&](MarketHistory&) { (void)shared.trade.price_window.copy(); });
      },
      "lock order: price_window taken while market_history is held");
}

TEST(LockRankDeathTest, TwoLocksOfOneRankStop) {
  if (!kRanksChecked) GTEST_SKIP() << "ranks are checked in debug builds only";
  // The settings and the engine status share a rank: never both at once.
  EXPECT_DEATH(
      {
        Shared shared = make_shared_record();
        shared.settings.app_settings.with([&](AppConfig&) { (void)shared.helper.engine_status.copy(); });
      },
      "lock order: engine_status taken while app_settings is held");
  EXPECT_DEATH(
      {
        Shared shared = make_shared_record();
        shared.overlay.overlay_state.with([&](OverlayState&) { (void)shared.helper.game_window.copy(); });
      },
      "lock order: game_window taken while overlay_state is held");
}

TEST(LockRankDeathTest, ATryLockOutOfOrderStops) {
  if (!kRanksChecked) GTEST_SKIP() << "ranks are checked in debug builds only";
  // The price check's lock is taken with try_lock; out of order it stops
  // the same way, before it could succeed.
  EXPECT_DEATH(
      {
        Shared shared = make_shared_record();
        LockGuard typing(shared.helper.stash_typing_lock);
        if (shared.trade.price_check_lock.try_lock()) shared.trade.price_check_lock.unlock();
      },
      "lock order: price_check_lock taken while stash_typing_lock is held");
}

TEST(LockRankDeathTest, AnAloneLockRefusesALowerLockHeldFirst) {
  if (!kRanksChecked) GTEST_SKIP() << "ranks are checked in debug builds only";
  EXPECT_DEATH(
      {
        Shared shared = make_shared_record();
        shared.helper.game_window.with([&](std::optional<GameWindow>&) { (void)shared.recap.progress_store.copy(); });
      },
      "lock order: progress_store taken while game_window is held");
  EXPECT_DEATH(
      {
        Shared shared = make_shared_record();
        shared.helper.engine_status.with([&](EngineStatus&) { (void)shown_text(shared, "Quit"); });
      },
      "lock order: words taken while engine_status is held");
  // Even under the lowest rank of all.
  EXPECT_DEATH(
      {
        Shared shared = make_shared_record();
        LockGuard build(shared.settings.build_switch_lock);
        shared.recap.log_state.with([](GameLog&) {});
      },
      "lock order: log_state taken while build_switch_lock is held");
}

TEST(LockRankDeathTest, NothingIsTakenUnderAnAloneLock) {
  if (!kRanksChecked) GTEST_SKIP() << "ranks are checked in debug builds only";
  EXPECT_DEATH(
      {
        Shared shared = make_shared_record();
        shared.recap.log_state.with([&](GameLog&) { LockGuard build(shared.settings.build_switch_lock); });
      },
      "lock order: build_switch_lock taken while log_state is held");
  EXPECT_DEATH(
      {
        Shared shared = make_shared_record();
        shared.trade.price_window.with([&](PriceWindow&) { (void)shared.market.market_state.copy(); });
      },
      "lock order: market_state taken while price_window is held");
}

TEST(LockRankDeathTest, TheRecapLocksNestOnlyLogStateFirst) {
  if (!kRanksChecked) GTEST_SKIP() << "ranks are checked in debug builds only";
  EXPECT_DEATH(
      {
        Shared shared = make_shared_record();
        shared.recap.progress_store.with([&](RunStore&) { (void)shared.recap.log_state.copy(); });
      },
      "lock order: log_state taken while progress_store is held");
  EXPECT_DEATH(
      {
        Shared shared = make_shared_record();
        shared.recap.log_state.with([&](GameLog&) { (void)shown_text(shared, "Quit"); });
      },
      "lock order: words taken while log_state is held");
  EXPECT_DEATH(
      {
        Shared shared = make_shared_record();
        shared.words.with([&](auto&) { (void)shared.recap.progress_store.copy(); });
      },
      "lock order: progress_store taken while words is held");
}

TEST(LockRank, LocksInTheDocumentedOrderPass) {
  Shared shared = make_shared_record();
  {
    LockGuard build(shared.settings.build_switch_lock);
    LockGuard write(shared.settings.settings_write_lock);
    EXPECT_EQ(shared.settings.app_settings.copy().volume, default_config().volume);
    shared.helper.engine_status.with([&](EngineStatus&) { EXPECT_FALSE(shared.helper.game_window.copy()); });
  }
  {
    // A build switch puts the saved searches in place after the builds.
    LockGuard build(shared.settings.build_switch_lock);
    (void)shared.builds.builds_store.copy();
    (void)shared.trade.price_history.copy();
    (void)shared.market.market_history.copy();
  }
  {
    LockGuard price(shared.trade.price_check_lock);
    LockGuard typing(shared.helper.stash_typing_lock);
    EXPECT_FALSE(shared.overlay.overlay_state.copy().overlay_frame);
  }
  // The progress view adds the runs to the journal it builds from the log.
  shared.recap.log_state.with([&](GameLog&) { (void)shared.recap.progress_store.copy(); });
  // Every alone lock, one after another.
  (void)shared.recap.log_state.copy();
  (void)shown_text(shared, "Quit");
  (void)shared.recap.progress_store.copy();
  (void)shared.trade.price_window.copy();
  (void)shared.trade.league_list.copy();
  (void)shared.trade.trade_data.copy();
  (void)shared.market.market_state.copy();
}

TEST(LockRank, ALockLetGoIsForgotten) {
  Shared shared = make_shared_record();
  shared.helper.engine_status.with([](EngineStatus&) {});
  LockGuard write(shared.settings.settings_write_lock);  // below the rank let go
  (void)shared.settings.app_settings.copy();
}

TEST(LockRank, AFailedTryLockIsForgotten) {
  Shared shared = make_shared_record();
  std::latch held(1);
  std::latch done(1);
  std::thread holder([&] {
    LockGuard price(shared.trade.price_check_lock);
    held.count_down();
    done.wait();
  });
  held.wait();
  const bool taken = shared.trade.price_check_lock.try_lock();
  if (taken) shared.trade.price_check_lock.unlock();
  EXPECT_FALSE(taken);
  // Were the failed attempt still counted as held, this would stop.
  LockGuard write(shared.settings.settings_write_lock);
  done.count_down();
  holder.join();
}

TEST(LockRank, UnrankedLocksAreNotChecked) {
  Shared shared = make_shared_record();
  // One plain lock on each side of the alone lock: the same one both ways
  // round would be a true order inversion.
  RankedMutex before;
  RankedMutex after;
  {
    LockGuard outer(before);
    (void)shared.recap.progress_store.copy();
  }
  shared.recap.progress_store.with([&](RunStore&) { LockGuard inner(after); });
}

}  // namespace
}  // namespace brindlet
