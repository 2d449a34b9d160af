/*
 * Checks how rate limit headers become rules, and how rules, past request times and a lock-out
 * become a wait. Header text goes through parse_rate_limit_rules, or through
 * apply_rate_limit_headers into a RateLimiter that limiter_wait then reads. The current time is
 * passed in as a number, so no test sleeps or reads a clock. Headers count in seconds, the limiter
 * in milliseconds.
 */
#include "trade/limits.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace brindlet {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// An item is three numbers joined by colons, and a bad item is dropped without losing its
// neighbours. Blanks around an item are trimmed but not those inside it, so "8: 10:60" gives
// nothing, while a leading plus is accepted. The largest 64-bit value still reads; one more is
// refused instead of wrapping to 0.
TEST(RateLimitHeader, ParsesItemsAndSkipsUnreadableOnes) {
  struct Case {
    std::optional<std::string_view> value;
    std::vector<RateLimitRule> rules;
  };
  const Case cases[] = {
      {"8:10:60,15:60:120", {{8, 10, 60}, {15, 60, 120}}},
      {" 8:10:60 , 15:60:120 ", {{8, 10, 60}, {15, 60, 120}}},
      {"8:10,15:60:120", {{15, 60, 120}}},
      {"8:10:60:1,15:60:120", {{15, 60, 120}}},
      {"8:1a:60,15:60:120", {{15, 60, 120}}},
      {"8:-10:60,15:60:120", {{15, 60, 120}}},
      {"+8:+10:+60", {{8, 10, 60}}},
      {"8: 10:60", {}},
      {"8::60", {}},
      {"18446744073709551615:1:0", {{kMax, 1, 0}}},
      {"18446744073709551616:1:0", {}},
      {"", {}},
      {std::nullopt, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_rate_limit_rules(c.value), c.rules) << c.value.value_or("(absent)");
  }
}

// A rule with limit n is free once fewer than n requests are in its window. With limit 2 at 5000,
// the three windows end at 11000, 12000 and 13000, so two must end first and the wait is 12000 -
// 5000 = 7000.
TEST(RateLimitWait, RuleWaitCountsRequestsStillInTheWindow) {
  EXPECT_EQ(rule_wait({1000, 2000, 3000}, 5000, 2, 10000), 7000u);
  EXPECT_EQ(rule_wait({1000, 2000, 3000}, 5000, 4, 10000), 0u);
  EXPECT_EQ(rule_wait({1000, 2000, 3000}, 13000, 1, 10000), 0u);  // every end at or before now
  EXPECT_EQ(rule_wait({1000, 2000, 3000}, 12999, 1, 10000), 1u);
  EXPECT_EQ(rule_wait({}, 0, 1, 6000), 0u);
  EXPECT_EQ(rule_wait({kMax - 5}, 10, 1, 100), kMax - 10);  // saturates, never wraps
}

TEST(RateLimitWait, LimiterWaitTakesTheLongestOfRulesAndLockOut) {
  RateLimiter l;
  l.rules = {{2, 10000}, {1, 3000}};
  l.times = {1000, 2000};
  // The first rule needs the request at 1000 to expire at 11000, 8500 away; the second needs the
  // one at 2000 to expire at 5000, 2500 away. The longer wait wins until the lock-out at 20000
  // exceeds it.
  EXPECT_EQ(limiter_wait(l, 2500), 8500u);
  l.blocked_until = 20000;
  EXPECT_EQ(limiter_wait(l, 2500), 17500u);
  EXPECT_EQ(limiter_wait(l, 20000), 0u);
  RateLimiter fresh;
  EXPECT_EQ(limiter_wait(fresh, 0), 0u);
  note_request_time(fresh, 0);
  EXPECT_EQ(limiter_wait(fresh, 100), 5900u);  // one request per 6 s at start
}

TEST(RateLimitWait, NoteRequestTimeForgetsTimesOlderThanTheLongestPeriod) {
  RateLimiter l;
  l.rules = {{8, 11000}, {15, 61000}};
  l.times = {0, 39000, 39001, 50000};
  // The longest period is 61000, so a request at or before 100000 - 61000 = 39000 can no longer
  // count. With the rules cleared, no old time is kept.
  note_request_time(l, 100000);
  EXPECT_EQ(l.times, (std::vector<std::uint64_t>{39001, 50000, 100000}));
  l.rules.clear();
  note_request_time(l, 100001);
  EXPECT_EQ(l.times, (std::vector<std::uint64_t>{100001}));
}

TEST(RateLimitHeaders, LearnRulesStatesAndLockOuts) {
  RateLimiter l;
  l.times = {95000, 97000};
  apply_rate_limit_headers(
      l, {{"X-Rate-Limit-Rules", "Ip"}, {"x-rate-limit-ip", "8:10:60"}, {"x-rate-limit-ip-state", "5:10:0"}}, 100000);
  // A learned period is the header's plus one second, so 10 s becomes 11000 ms. The state reports
  // five requests where two are known, so the times are padded to five, ending with the current
  // time.
  EXPECT_EQ(l.rules, (std::vector<LimitRule>{{8, 11000}}));
  EXPECT_EQ(l.times.size(), 5u);
  EXPECT_EQ(l.times.back(), 100000u);
  EXPECT_EQ(l.blocked_until, 0u);

  RateLimiter over;
  apply_rate_limit_headers(over,
                           {{"x-rate-limit-rules", "ip,Account"},
                            {"x-rate-limit-ip", "8:10:60,15:60:120"},
                            {"x-rate-limit-ip-state", "9:10:30,1:60:0"},
                            {"x-rate-limit-account", "3:5:60"}},
                           1000);
  EXPECT_EQ(over.rules, (std::vector<LimitRule>{{8, 11000}, {15, 61000}, {3, 6000}}));
  EXPECT_EQ(over.times.size(), 8u);  // padded to the smaller of 9 and 8
  // The 30 s restriction in the first state item blocks from 1000 to 31000; the zero in the second
  // does not lift it.
  EXPECT_EQ(over.blocked_until, 31000u);
  EXPECT_EQ(limiter_wait(over, 1000), 30000u);
}

// Headers of a few kilobytes naming hundreds of rules teach only the first
// ones, across the scopes in their order, so a wait stays quick.
TEST(RateLimitHeaders, LearnAtMostTheFirstRules) {
  std::string ip;
  std::string account;
  for (int period = 1; period <= 300; ++period) {
    // Periods 1 to 10 go to the ip scope and the rest to account, so the numbers run on across
    // both lists in scope order.
    std::string& list = period <= 10 ? ip : account;
    list += (list.empty() ? "" : ",") + std::to_string(period) + ":" + std::to_string(period) + ":0";
  }
  RateLimiter l;
  apply_rate_limit_headers(
      l, {{"x-rate-limit-rules", "Ip,Account"}, {"x-rate-limit-ip", ip}, {"x-rate-limit-account", account}}, 1000);
  ASSERT_EQ(l.rules.size(), kMostLimitRules);
  for (std::size_t i = 0; i < kMostLimitRules; ++i) {
    EXPECT_EQ(l.rules[i], (LimitRule{i + 1, (i + 1) * 1000 + 1000})) << i;
  }
}

TEST(RateLimitHeaders, BadRulesKeepTheOldOnesAndRetryAfterBlocks) {
  RateLimiter l;
  l.rules = {{4, 5000}};
  // Zero requests, a zero period and a period one second over a week are each refused. With no
  // usable rule left, the earlier set stays instead of being emptied.
  apply_rate_limit_headers(l, {{"x-rate-limit-rules", "ip"}, {"x-rate-limit-ip", "0:10:60,5:0:60,5:604801:60"}}, 0);
  EXPECT_EQ(l.rules, (std::vector<LimitRule>{{4, 5000}}));
  apply_rate_limit_headers(l, {{"content-type", "application/json"}}, 0);
  EXPECT_EQ(l.rules, (std::vector<LimitRule>{{4, 5000}}));

  apply_rate_limit_headers(l, {{"retry-after", " 5 "}}, 1000);
  EXPECT_EQ(l.blocked_until, 6000u);
  apply_rate_limit_headers(l, {{"retry-after", "2"}}, 1000);
  EXPECT_EQ(l.blocked_until, 6000u);  // the later of the two stays
  for (const char* bad : {"5s", "", "-3", "1.5"}) {
    RateLimiter b;
    apply_rate_limit_headers(b, {{"retry-after", bad}}, 1000);
    EXPECT_EQ(b.blocked_until, 0u) << bad;
  }
  RateLimiter huge;
  // The seconds are cut to the longest wait; multiplied by 1000 uncut, this value would overflow
  // 64 bits.
  apply_rate_limit_headers(huge, {{"retry-after", "18446744073709551615"}}, 1000);
  EXPECT_EQ(huge.blocked_until, 1000 + kLongestLimitSeconds * 1000);
  RateLimiter penalty;
  apply_rate_limit_headers(penalty,
                           {{"x-rate-limit-rules", "ip"},
                            {"x-rate-limit-ip", "1:604800:0"},
                            {"x-rate-limit-ip-state", "1:604800:18446744073709551615"}},
                           kMax - 1);
  EXPECT_EQ(penalty.blocked_until, kMax);
}

// No answer blocks the searches for longer than the longest period a rule
// of the site may name.
TEST(RateLimitHeaders, AWaitLongerThanTheLongestPeriodIsCutToIt) {
  const std::uint64_t now = 5000;
  const struct {
    const char* what;
    HeaderList headers;
    std::uint64_t until;
  } cases[] = {
      {"an absurd retry-after", {{"retry-after", "99999999999"}}, now + 604'800'000},
      {"a retry-after of one week", {{"retry-after", "604800"}}, now + 604'800'000},
      {"a retry-after just over a week", {{"retry-after", "604801"}}, now + 604'800'000},
      {"a retry-after under a week", {{"retry-after", "604799"}}, now + 604'799'000},
      {"an absurd restriction",
       {{"x-rate-limit-rules", "ip"}, {"x-rate-limit-ip", "5:60:60"}, {"x-rate-limit-ip-state", "1:60:99999999999"}},
       now + 604'800'000},
      {"a restriction of an hour",
       {{"x-rate-limit-rules", "ip"}, {"x-rate-limit-ip", "5:60:60"}, {"x-rate-limit-ip-state", "1:60:3600"}},
       now + 3'600'000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RateLimiter l;
    apply_rate_limit_headers(l, c.headers, now);
    EXPECT_EQ(l.blocked_until, c.until);
    EXPECT_LE(limiter_wait(l, now), kLongestLimitSeconds * 1000);
  }
}

TEST(RateLimitHeaders, OnlyVisibleAsciiHeadersAndTheFirstOfARepeatCount) {
  RateLimiter l;
  // The control character rules out the first header, so it does not count as the first of the
  // repeat and the 2 applies.
  apply_rate_limit_headers(l, {{"retry-after", "9\x01"}, {"retry-after", "2"}}, 0);
  EXPECT_EQ(l.blocked_until, 2000u);
  RateLimiter first;
  // Names match in any letter case, so these two are one repeated header and the earlier 3 wins.
  apply_rate_limit_headers(first, {{"retry-after", "3"}, {"Retry-After", "7"}}, 0);
  EXPECT_EQ(first.blocked_until, 3000u);
}

}  // namespace
}  // namespace brindlet
