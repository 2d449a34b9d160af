/*
 * Works out how long to wait before the next request, and learns the limits from the headers of
 * each answer. A limiter holds its rules, the send times of recent requests and a lock-out time;
 * waiting reads all three, noting a request adds a time, and applying headers can change each of
 * them. The site's own counts are merged in by adding send times, so the wait needs just one kind
 * of record.
 */
#include "trade/limits.h"
#include "base/ascii_text.h"

#include <algorithm>
#include <limits>

namespace brindlet {

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Comparing with kMax - b cannot wrap, whereas testing a + b would come too late.
std::uint64_t add_sat(std::uint64_t a, std::uint64_t b) { return a > kMax - b ? kMax : a + b; }

// The end of a wait of `seconds` the site asked for at `now`, at most the
// longest period its rules may name.
std::uint64_t wait_end(std::uint64_t now, std::uint64_t seconds) {
  // Clamping first keeps the product at 604,800,000 or less, so only the sum has to saturate.
  return add_sat(now, std::min(seconds, kLongestLimitSeconds) * 1000);
}

// Empty pieces are passed on too: "a,,b" gives three, and an empty text gives one.
template <class F>
void split(std::string_view text, char by, F&& each) {
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find(by, start);
    each(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}

bool visible_ascii(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 32 && u <= 126) || u == '\t';
  });
}

// `name` is in lower case already.
bool same_name(std::string_view a, std::string_view name) { return equals_ascii_nocase(a, name); }

// The first header of that lower-case name whose value is visible ASCII.
std::optional<std::string_view> find_header(const HeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (same_name(key, name) && visible_ascii(value)) return std::string_view(value);
  }
  return std::nullopt;
}

}  // namespace

std::vector<RateLimitRule> parse_rate_limit_rules(std::optional<std::string_view> value) {
  std::vector<RateLimitRule> rules;
  split(value.value_or(std::string_view{}), ',', [&](std::string_view item) {
    std::vector<std::uint64_t> numbers;
    bool readable = true;
    split(trim_ascii(item), ':', [&](std::string_view part) {
      auto n = parse_plus_digits(part);
      if (!n)
        readable = false;
      else
        numbers.push_back(*n);
    });
    // "5:10:60" becomes 5 hits, period 10, penalty 60; an item with more or fewer than three
    // numbers is dropped.
    if (readable && numbers.size() == 3) rules.push_back({numbers[0], numbers[1], numbers[2]});
  });
  return rules;
}

// A request counts until its time plus `period`, and the wait lasts until fewer than `hits` still
// count. With 2 hits, a period of 6000, times 1000, 3000 and 4000 and now 5000, the ends are 7000,
// 9000 and 10000; the second is picked and the wait is 4000. `hits` must be at least 1, or the
// index runs past the end.
std::uint64_t rule_wait(const std::vector<std::uint64_t>& times, std::uint64_t now, std::uint64_t hits,
                        std::uint64_t period) {
  std::vector<std::uint64_t> ends;
  for (auto t : times) {
    auto end = add_sat(t, period);
    if (end > now) ends.push_back(end);
  }
  if (ends.size() < hits) return 0;
  std::sort(ends.begin(), ends.end());
  return ends[ends.size() - hits] - now;
}

std::uint64_t limiter_wait(const RateLimiter& limiter, std::uint64_t now) {
  std::uint64_t wait = limiter.blocked_until > now ? limiter.blocked_until - now : 0;
  // The waits run side by side, so the longest one covers the others and they are not added up.
  for (const auto& rule : limiter.rules) wait = std::max(wait, rule_wait(limiter.times, now, rule.hits, rule.period));
  return wait;
}

void note_request_time(RateLimiter& limiter, std::uint64_t now) {
  std::uint64_t longest = 0;
  for (const auto& rule : limiter.rules) longest = std::max(longest, rule.period);
  // A time is kept for the longest period because every shorter rule counts from the same list.
  std::erase_if(limiter.times, [&](std::uint64_t t) { return add_sat(t, longest) <= now; });
  limiter.times.push_back(now);
}

void apply_rate_limit_headers(RateLimiter& limiter, const HeaderList& headers, std::uint64_t now) {
  if (auto retry = find_header(headers, "retry-after")) {
    if (auto seconds = parse_plus_digits(trim_ascii(*retry))) {
      limiter.blocked_until = std::max(limiter.blocked_until, wait_end(now, *seconds));
    }
  }
  auto names = find_header(headers, "x-rate-limit-rules");
  if (!names) return;
  // find_header expects lower-case names, and the header names built below come from this text.
  std::string lowered = ascii_lowered(*names);

  std::vector<LimitRule> learned;
  split(lowered, ',', [&](std::string_view raw) {
    std::string_view name = trim_ascii(raw);
    if (name.empty() || learned.size() == kMostLimitRules) return;
    std::string header = "x-rate-limit-" + std::string(name);
    auto rules = parse_rate_limit_rules(find_header(headers, header));
    auto states = parse_rate_limit_rules(find_header(headers, header + "-state"));
    for (const auto& rule : rules) {
      // These bounds give rule_wait its minimum of one hit, keep the product below from
      // overflowing, and cap how many times the loop further down can add.
      if (rule.hits < 1 || rule.hits > 100000 || rule.period < 1 || rule.period > kLongestLimitSeconds) continue;
      const std::uint64_t period_ms = rule.period * 1000;
      // States are paired with rules by period, not by their place in the header.
      auto state = std::find_if(states.begin(), states.end(), [&](const auto& s) { return s.period == rule.period; });
      if (state != states.end()) {
        std::uint64_t counted = std::count_if(limiter.times.begin(), limiter.times.end(),
                                              [&](std::uint64_t t) { return add_sat(t, period_ms) > now; });
        const std::uint64_t reported = std::min(state->hits, rule.hits);
        // Requests the limiter has not seen are entered as sent now: with 5 reported and 3
        // counted, two are added. They then count for the rules that follow as well.
        while (counted < reported) {
          limiter.times.push_back(now);
          ++counted;
        }
        if (state->penalty > 0) {
          limiter.blocked_until = std::max(limiter.blocked_until, wait_end(now, state->penalty));
        }
      }
      // The learned period is a second longer than the site's, so 10 seconds becomes 11,000
      // milliseconds.
      learned.push_back({rule.hits, period_ms + 1000});
      if (learned.size() == kMostLimitRules) break;
    }
  });
  // When no usable rule was named the old rules stay, though a lock-out from "retry-after" still
  // holds.
  if (!learned.empty()) limiter.rules = std::move(learned);
}

}  // namespace brindlet
