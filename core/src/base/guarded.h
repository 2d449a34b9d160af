// A value under its own ranked lock, for the records of live state that
// several threads share.
#pragma once

#include <utility>

#include "base/lock_rank.h"
#include "base/mutex.h"
#include "base/thread_annotations.h"

namespace brindlet {

// Holders copy or update the value and let go at once.
template <class T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value, LockRank rank = LockRank::unranked, const char* name = "lock")
      : lock_(rank, name), value_(std::move(value)) {}

  T copy() const {
    LockGuard guard(lock_);
    return value_;
  }

  // Runs `f` with the value while holding the lock; answers what `f` answers.
  template <class F>
  decltype(auto) with(F&& f) {
    LockGuard guard(lock_);
    return std::forward<F>(f)(value_);
  }

  // The old value is destroyed after the lock is let go: a destructor that
  // takes time never holds up the other holders.
  void replace(T value) {
    T old;
    {
      LockGuard guard(lock_);
      std::swap(old, value_);
      value_ = std::move(value);
    }
  }

 private:
  mutable RankedMutex lock_;
  T value_ GUARDED_BY(lock_){};
};

}  // namespace brindlet
