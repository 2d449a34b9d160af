// Requests to the trade site, each waiting on the rate limiter of its kind.
//
// The "price" worker owns one TradeRequester and sends one request at a time.
// A wait sleeps in steps of at most 100 ms and stops as soon as the job it
// serves is no longer current; an answer with status 429 is sent again after
// the learned wait, three sends in all.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include "net/http_client.h"
#include "trade/limits.h"

namespace brindlet {

// The worker's clock: whole milliseconds since the worker started.
class TradeClock {
 public:
  virtual ~TradeClock() = default;
  virtual std::uint64_t now() = 0;
  virtual void sleep_ms(std::uint64_t ms) = 0;
};

class SteadyTradeClock : public TradeClock {
 public:
  std::uint64_t now() override;
  void sleep_ms(std::uint64_t ms) override;

 private:
  std::chrono::steady_clock::time_point origin_ = std::chrono::steady_clock::now();
};

// Wall-clock milliseconds since 1970 (0 before), for times shown or kept.
std::uint64_t now_ms();

// What a wait reports to the job it serves.
struct LimitHooks {
  std::function<bool()> current;               // false: the job is gone, stop
  std::function<void(std::uint64_t)> limited;  // called each step of a wait with the wait left
  std::function<void()> searching_again;       // after a wait that was long enough to show
};

// Waits longer than this show the job as limited.
inline constexpr std::uint64_t kShownWaitMs = 1500;

struct TradeStopped {};
struct TradeOffline {};
struct TradeRefused {
  std::string text;
};
// The answer's body, or why there is none.
using TradeOutcome = std::variant<std::string, TradeStopped, TradeOffline, TradeRefused>;

class TradeRequester {
 public:
  TradeRequester(HttpClient client, TradeClock& clock);

  // True when a request of `kind` may go now; false when the job stopped.
  bool wait_for_rate_limit(RequestKind kind, const LimitHooks& hooks);
  TradeOutcome send_limited(RequestKind kind, const HttpRequest& request, const LimitHooks& hooks);

  RateLimiter& limiter(RequestKind kind) { return limiters_[static_cast<int>(kind)]; }
  // The client itself, for the requests that go outside the limits.
  HttpClient& client() { return client_; }

 private:
  HttpClient client_;
  TradeClock& clock_;
  std::array<RateLimiter, 3> limiters_;
};

}  // namespace brindlet
