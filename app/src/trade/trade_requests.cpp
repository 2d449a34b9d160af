/*
 * Sends a request once the limiter of its kind allows it, and updates that limiter from the
 * answer's headers. The limiters live as long as the requester, so what one job's answer taught
 * also holds back the next job of that kind.
 */
#include "trade/trade_requests.h"

#include <algorithm>
#include <thread>

namespace brindlet {

std::uint64_t SteadyTradeClock::now() {
  auto elapsed = std::chrono::steady_clock::now() - origin_;
  if (elapsed.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void SteadyTradeClock::sleep_ms(std::uint64_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::uint64_t now_ms() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

TradeRequester::TradeRequester(HttpClient client, TradeClock& clock) : client_(std::move(client)), clock_(clock) {}

bool TradeRequester::wait_for_rate_limit(RequestKind kind, const LimitHooks& hooks) {
  RateLimiter& limiter = limiters_[static_cast<int>(kind)];
  bool shown = false;
  for (;;) {
    // Tested before the limiter, so a job that is gone sends nothing even when no wait is left.
    if (hooks.current && !hooks.current()) return false;
    std::uint64_t wait = limiter_wait(limiter, clock_.now());
    if (wait == 0) {
      if (shown && hooks.searching_again) hooks.searching_again();
      return true;
    }
    // Stays set while the wait shrinks: one of 2000 ms still ends with searching_again.
    if (wait > kShownWaitMs) shown = true;
    if (hooks.limited) hooks.limited(wait);
    clock_.sleep_ms(std::min<std::uint64_t>(wait, 100));
  }
}

TradeOutcome TradeRequester::send_limited(RequestKind kind, const HttpRequest& request, const LimitHooks& hooks) {
  RateLimiter& limiter = limiters_[static_cast<int>(kind)];
  for (int sends = 0; sends < kRateLimitedTries;) {
    if (!wait_for_rate_limit(kind, hooks)) return TradeStopped{};
    // Noted before the send, so a request that gets no answer counts too.
    note_request_time(limiter, clock_.now());
    HttpResult answer = client_.send(request);
    if (!answer) return TradeOffline{};
    ++sends;
    apply_rate_limit_headers(limiter, answer->headers, clock_.now());
    if (answer->status == 429) continue;
    return std::move(answer->body);
  }
  return TradeRefused{std::string(kRateLimitedText)};
}

}  // namespace brindlet
