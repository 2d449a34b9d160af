/*
 * Workers take tasks from one shared queue, oldest first, and run them with the lock released, so
 * a long task holds up neither spawn() nor the other workers.
 */
#include "shell/task_pool.h"

#include <algorithm>

namespace brindlet {

TaskPool::TaskPool(unsigned threads) {
  // A request for 0 threads still gets one, or queued tasks would never run.
  threads = std::max(threads, 1u);
  threads_.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

TaskPool::~TaskPool() {
  {
    LockGuard guard(lock_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (auto& t : threads_) t.join();
}

void TaskPool::spawn(std::function<void()> task) {
  {
    LockGuard guard(lock_);
    queue_.push_back(std::move(task));
  }
  ready_.notify_one();
}

unsigned TaskPool::default_size() { return std::clamp(std::thread::hardware_concurrency(), 2u, 8u); }

void TaskPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      UniqueLock guard(lock_);
      while (!stopping_ && queue_.empty()) guard.wait(ready_);
      // Stopping alone ends no worker: what is still queued runs first.
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

}  // namespace brindlet
