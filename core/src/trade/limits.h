// The trade site's rate limits: one limiter per kind of request, learned
// from the answers' "x-rate-limit-*" headers, waited on before each request.
//
// Times are whole milliseconds of one monotonic clock (since the trade worker
// started). Every sum and product that meets a time saturates at the largest
// value instead of wrapping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brindlet {

enum class RequestKind { search = 0, fetch = 1, exchange = 2 };

struct LimitRule {
  std::uint64_t hits = 1;
  std::uint64_t period = 6000;  // milliseconds

  bool operator==(const LimitRule&) const = default;
};

struct RateLimiter {
  std::vector<LimitRule> rules{LimitRule{1, 6000}};
  std::vector<std::uint64_t> times;  // send times of recent requests, oldest first
  std::uint64_t blocked_until = 0;   // no request before this time; 0 when not blocked
};

// The most rules a limiter learns from one answer, the first ones named; the
// site names three to five a policy. Every wait looks at every recent
// request under every rule, so headers naming hundreds of rules would make
// each wait take seconds.
inline constexpr std::size_t kMostLimitRules = 16;

// One item of a rate-limit header: "hits:period:penalty".
struct RateLimitRule {
  std::uint64_t hits = 0;
  std::uint64_t period = 0;   // seconds
  std::uint64_t penalty = 0;  // seconds

  bool operator==(const RateLimitRule&) const = default;
};

// The longest period, in seconds, a rule of the site may name (a week); a
// rule of a longer one is not learned, and a longer wait the site asks for
// (a "retry-after", a rule state's restriction) is taken as this: no answer
// can stop the searches for longer.
inline constexpr std::uint64_t kLongestLimitSeconds = 604'800;

// Items joined by ","; unreadable items are skipped. An absent header is empty.
std::vector<RateLimitRule> parse_rate_limit_rules(std::optional<std::string_view> value);

// Milliseconds to wait under one rule; 0 when a request may go now.
std::uint64_t rule_wait(const std::vector<std::uint64_t>& times, std::uint64_t now, std::uint64_t hits,
                        std::uint64_t period);

// Milliseconds to wait under every rule and the lock-out; 0 when a request may go now.
std::uint64_t limiter_wait(const RateLimiter& limiter, std::uint64_t now);

// Records a request sent at `now`, forgetting times older than the longest period.
void note_request_time(RateLimiter& limiter, std::uint64_t now);

// Header name (any case) and value, as an answer carries them.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Learns the rules, the site's own counts and any lock-out from an answer.
void apply_rate_limit_headers(RateLimiter& limiter, const HeaderList& headers, std::uint64_t now);

// Tries in all for a request the site answers with status 429.
inline constexpr int kRateLimitedTries = 3;
inline constexpr std::string_view kRateLimitedText = "It is limiting searches. Try again later.";

}  // namespace brindlet
