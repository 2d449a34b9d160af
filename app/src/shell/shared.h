// The one record of live application state.
//
// Setup builds `Shared` once, after the stores are loaded, and hands it to the
// shell; every command, handler and worker thread then holds a reference.
// It is never replaced. It holds one part per subsystem, each in the
// subsystem's own folder with the table of its locks, their ranks and the
// order they keep; a worker or helper function receives the parts it uses.
// What stays here is the shell's own: the translated words and the flags of
// the windows and of quitting. There is no lock over the whole record.
//
// Rules every part keeps: each lock carries its rank (base/lock_rank.h):
// debug builds stop at the first lock taken out of order, and at a lock of
// rank `alone` taken while any other ranked lock is held (the ranks above
// `alone` nest only among themselves, in order). A lock not named in
// a part's order is taken alone: copy what is needed, release, then take the
// next. No lock is held while waiting for the GTK main thread, and no event
// is posted while a data lock is held. Each guarded value is GUARDED_BY its
// lock, so the thread-safety check of tools/test.sh refuses a use without it.
//
// | lock  | rank  | guards                                                     |
// |-------|-------|------------------------------------------------------------|
// | words | alone | the translated words of the tray and sign-in pages         |
//
// The flags are atomics read and written by any thread without a lock; a
// reader may act on a flag one round late. "Take" a flag means exchange it
// with false, so that a set flag is acted on once. The flags the engine acts
// on ring its bell when raised, so that an engine waiting for the desktop's
// news acts at once.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "account/account_part.h"
#include "base/guarded.h"
#include "base/lock_rank.h"
#include "base/mutex.h"
#include "builds/builds_part.h"
#include "helper/helper_part.h"
#include "market/market_part.h"
#include "overlay/overlay_part.h"
#include "recap/recap_part.h"
#include "settings/settings_part.h"
#include "trade/trade_part.h"
#include "update/update_part.h"

namespace brindlet {

// A flag that rings the engine's bell whenever it is raised (assigned or
// stored true); otherwise an atomic flag like the others.
class EngineFlag : public std::atomic<bool> {
 public:
  explicit EngineFlag(EngineBell& bell) : std::atomic<bool>(false), bell_(bell) {}
  EngineFlag(const EngineFlag&) = delete;
  EngineFlag& operator=(const EngineFlag&) = delete;

  bool operator=(bool value) {
    store(value);
    return value;
  }
  void store(bool value, std::memory_order order = std::memory_order_seq_cst) {
    std::atomic<bool>::store(value, order);
    if (value) bell_.ring();
  }

 private:
  EngineBell& bell_;
};

// The quit: an engine flag that also ends the threads sleeping between
// rounds in wait_for, at once when it is raised.
class QuitFlag : public EngineFlag {
 public:
  using EngineFlag::EngineFlag;

  bool operator=(bool value) {
    store(value);
    return value;
  }
  void store(bool value, std::memory_order order = std::memory_order_seq_cst) {
    EngineFlag::store(value, order);
    if (!value) return;
    // Taken once between the store and the notice, so that a waiter between
    // its look at the flag and its sleep cannot miss the notice (the bell's
    // lock is not taken inside this one).
    { LockGuard guard(lock_); }
    raised_.notify_all();
  }
  // Sleeps for `span` or until the flag is raised; answers whether it is.
  bool wait_for(std::chrono::nanoseconds span) const {
    const auto deadline = std::chrono::steady_clock::now() + span;
    UniqueLock guard(lock_);
    while (!load()) {
      if (guard.wait_until(raised_, deadline) == std::cv_status::timeout) break;
    }
    return load();
  }

 private:
  mutable Mutex lock_;
  mutable std::condition_variable raised_;
};

struct Shared {
  explicit Shared(std::filesystem::path settings, AppConfig config = default_config(), EngineStatus engine = {})
      : settings(std::move(settings), std::move(config)), helper(std::move(engine)) {}
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;

  SettingsPart settings;
  HelperPart helper;
  OverlayPart overlay;
  RecapPart recap;
  TradePart trade;
  MarketPart market;
  BuildsPart builds;
  account::AccountPart account;
  update::UpdatePart update;

  // English text -> the text shown to the player (tray items, sign-in pages).
  Guarded<std::map<std::string, std::string>> words{{}, LockRank::alone, "words"};

  EngineFlag placement_dirty{helper.engine_bell};
  std::atomic<bool> restore_maximized{false};
  QuitFlag quitting{helper.engine_bell};
};

// The text shown for an English text: its translation, else the text itself.
inline std::string shown_text(Shared& shared, const std::string& english) {
  return shared.words.with([&](const auto& words) {
    auto it = words.find(english);
    return it == words.end() ? english : it->second;
  });
}

}  // namespace brindlet
