// The trade site's rate-limit headers, one "name: value" a line as an
// answer carries them: learned by a search limiter at some moment, which
// then says how long the next request waits and notes it.
#include <string>

#include "fuzz_support.h"
#include "trade/limits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brindlet;
  std::string_view text = input_text(data, size);
  HeaderList headers;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view value = line.substr(colon + 1);
    while (value.starts_with(' ')) value.remove_prefix(1);
    headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    (void)parse_rate_limit_rules(value);
  }
  for (std::uint64_t now : {std::uint64_t{0}, std::uint64_t{123456}, ~std::uint64_t{0} - 5}) {
    RateLimiter limiter;
    for (std::uint64_t t = 0; t < 3; ++t) note_request_time(limiter, now > 10 ? now - 10 + t : t);
    apply_rate_limit_headers(limiter, headers, now);
    const std::uint64_t wait = limiter_wait(limiter, now);
    note_request_time(limiter, now);
    (void)limiter_wait(limiter, now + (wait > 1000 ? 1000 : wait));
  }
  return 0;
}
