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
// together. `unranked` locks are not checked. Each record of the live state
// names the ranks of its own locks beside them (`LockRank{n}`), with the
// order they keep towards the other records' locks; the ranks in use:
//   10 build switch, 14 price history, 16 market history, 20 builds store,
//   30 settings write, 40 price check, 50 stash typing, 60 app settings and
//   engine status (never both), 70 game window and overlay state (never
//   both), 80 names loading, 90 names cache, 100 mod pool, 110 price
//   requests; above `alone`, 1010 log state, 1020 run store.
// A rank above `alone` is taken like an `alone` one, except under a lock of
// a lower rank that is also above `alone`: a few locks that are otherwise
// taken alone nest among themselves, in the order of their ranks.
enum class LockRank : int {
  unranked = 0,
  alone = 1000,  // taken with no other ranked lock held, before it or after it
};

namespace detail {
void note_taking(LockRank rank, const char* name);
void note_released(LockRank rank);
}  // namespace detail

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
  void check() { detail::note_taking(rank_, name_); }
  void forget() { detail::note_released(rank_); }
#else
  void check() {}
  void forget() {}
#endif

  std::mutex mutex_;
  LockRank rank_;
  const char* name_;
};

}  // namespace brindlet
