// A fixed pool of threads that runs the commands that are not synchronous.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <thread>
#include <vector>

#include "base/mutex.h"

namespace brindlet {

class TaskPool {
 public:
  explicit TaskPool(unsigned threads);
  // Runs what was queued, then joins the threads.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Queues a task; it runs on one of the pool's threads. Nothing waits for it.
  void spawn(std::function<void()> task);

  // Threads for a machine: its cores, kept between 2 and 8.
  static unsigned default_size();

 private:
  void work();

  Mutex lock_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_ GUARDED_BY(lock_);
  bool stopping_ GUARDED_BY(lock_) = false;
  std::vector<std::thread> threads_;
};

}  // namespace brindlet
