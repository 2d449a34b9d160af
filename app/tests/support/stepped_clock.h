// A trade worker's clock for tests: worker time passes only when the worker
// sleeps, a little real time per sleep so that the test thread sees the
// waits. A test may hold the clock at a time: the sleep that reaches it
// blocks until released.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "trade/trade_requests.h"

namespace brindlet::testing {

class SteppedClock : public TradeClock {
 public:
  std::uint64_t now() override { return now_.load(); }
  void sleep_ms(std::uint64_t ms) override {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return !hold_ || now_.load() < *hold_; });
    now_ += ms;
    changed_.notify_all();
    guard.unlock();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  void hold_at(std::uint64_t at) {
    std::lock_guard guard(lock_);
    hold_ = at;
  }
  void release() {
    std::lock_guard guard(lock_);
    hold_.reset();
    changed_.notify_all();
  }
  // Waits until the worker's sleeps reached the held time.
  bool reached_hold() {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, std::chrono::seconds(30), [&] { return hold_ && now_.load() >= *hold_; });
  }

 private:
  std::atomic<std::uint64_t> now_{0};
  std::mutex lock_;
  std::condition_variable changed_;
  std::optional<std::uint64_t> hold_;
};

}  // namespace brindlet::testing
