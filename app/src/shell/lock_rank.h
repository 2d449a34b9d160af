// Locks that know their place in the lock order. In debug builds each
// thread keeps the ranks of the locks it holds, and taking a lock whose rank
// is not above every rank held stops the program with both names; release
// builds keep a plain mutex. A RankedMutex is a capability for Clang's
// thread-safety analysis: hold it with LockGuard (base/mutex.h).
#pragma once

#include <mutex>

#include "base/mutex.h"
#include "base/thread_annotations.h"

namespace brindlet {

// Lower ranks are taken first. Two locks of the same rank are never held
// together. `unranked` locks are not checked.
enum class LockRank : int {
  unranked = 0,
  build_switch = 10,
  builds_store = 20,
  settings_write = 30,
  price_check = 40,
  stash_typing = 50,
  settings = 60,       // app_settings; engine_status shares the rank: never both
  engine_status = 60,
  game_window = 70,    // after engine_status (the status record holds both)
  overlay_state = 70,  // never together with game_window
  alone = 90,          // taken with no other ranked lock held, before it or after it
};

namespace lock_rank_detail {
void note_taking(LockRank rank, const char* name);
void note_released(LockRank rank);
}  // namespace lock_rank_detail

class CAPABILITY("mutex") RankedMutex {
 public:
  explicit RankedMutex(LockRank rank = LockRank::unranked, const char* name = "lock") : rank_(rank), name_(name) {}
  RankedMutex(const RankedMutex&) = delete;
  RankedMutex& operator=(const RankedMutex&) = delete;

  void lock() ACQUIRE() {
    check();
    mutex_.lock();
  }
  bool try_lock() TRY_ACQUIRE(true) {
    check();
    if (mutex_.try_lock()) return true;
    forget();
    return false;
  }
  void unlock() RELEASE() {
    forget();
    mutex_.unlock();
  }

 private:
#ifndef NDEBUG
  void check() { lock_rank_detail::note_taking(rank_, name_); }
  void forget() { lock_rank_detail::note_released(rank_); }
#else
  void check() {}
  void forget() {}
#endif

  std::mutex mutex_;
  LockRank rank_;
  const char* name_;
};

}  // namespace brindlet
