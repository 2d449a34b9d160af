// Short-lived threads that nobody joins one by one, counted so that their
// owner can wait, when it goes, for the ones still running.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

namespace brindlet {

class CountedThreads {
 public:
  CountedThreads() = default;
  // Waits for the threads still running.
  ~CountedThreads();
  CountedThreads(const CountedThreads&) = delete;
  CountedThreads& operator=(const CountedThreads&) = delete;

  // Runs `body` on a thread of its own and returns at once. A thread that
  // cannot start ends the program: the caller has no way to do the work
  // later.
  void spawn(std::function<void()> body);

  // Blocks until no thread started here runs.
  void wait_idle();

 private:
  std::mutex lock_;
  std::condition_variable idle_;
  std::size_t running_ = 0;
};

}  // namespace brindlet
