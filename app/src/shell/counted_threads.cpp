#include "shell/counted_threads.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace brindlet {

CountedThreads::~CountedThreads() { wait_idle(); }

void CountedThreads::spawn(std::function<void()> body) {
  {
    std::lock_guard guard(lock_);
    ++running_;
  }
  try {
    std::thread([this, body = std::move(body)]() mutable {
      body();
      // What the body holds goes before the count: the owner may be gone as
      // soon as it sees the count reach zero.
      body = nullptr;
      std::lock_guard guard(lock_);
      if (--running_ == 0) idle_.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    std::fputs("failed to spawn thread\n", stderr);
    std::abort();
  }
}

void CountedThreads::wait_idle() {
  std::unique_lock guard(lock_);
  idle_.wait(guard, [this] { return running_ == 0; });
}

}  // namespace brindlet
