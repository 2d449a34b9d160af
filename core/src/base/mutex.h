// A mutex and lock guards that Clang's thread-safety analysis follows.
// libstdc++'s std::mutex, std::lock_guard and std::unique_lock carry no
// annotations, so a member GUARDED_BY a std::mutex could never be proved
// held; these wrap them and say what they take and let go.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "base/thread_annotations.h"

namespace brindlet {

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() ACQUIRE() { mutex_.lock(); }
  bool try_lock() TRY_ACQUIRE(true) { return mutex_.try_lock(); }
  void unlock() RELEASE() { mutex_.unlock(); }

 private:
  friend class UniqueLock;
  std::mutex mutex_;
};

// Holds a lock from construction to the end of the scope, as std::lock_guard
// does, for any annotated lock type (Mutex, RankedMutex).
template <class M>
class SCOPED_CAPABILITY LockGuard {
 public:
  explicit LockGuard(M& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  // Takes over a lock the caller already holds, such as one a try_lock()
  // just took, so that it is let go however the scope ends.
  LockGuard(M& mutex, std::adopt_lock_t) REQUIRES(mutex) : mutex_(mutex) {}
  ~LockGuard() RELEASE() { mutex_.unlock(); }
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;

 private:
  M& mutex_;
};

// Holds a Mutex for a scope and waits on condition variables with it: each
// wait lets go of the lock and holds it again before it returns. Callers
// wait in a loop over their condition rather than handing a predicate: the
// analysis checks a lambda as a function of its own, which does not hold the
// lock, while the loop's test stands where the lock is known to be held.
class SCOPED_CAPABILITY UniqueLock {
 public:
  explicit UniqueLock(Mutex& mutex) ACQUIRE(mutex) : lock_(mutex.mutex_) {}
  ~UniqueLock() RELEASE() {}
  UniqueLock(const UniqueLock&) = delete;
  UniqueLock& operator=(const UniqueLock&) = delete;

  // May return without a notice (spurious wake-up): test the condition again.
  void wait(std::condition_variable& ready) { ready.wait(lock_); }
  template <class Clock, class Duration>
  std::cv_status wait_until(std::condition_variable& ready, std::chrono::time_point<Clock, Duration> deadline) {
    return ready.wait_until(lock_, deadline);
  }

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace brindlet
