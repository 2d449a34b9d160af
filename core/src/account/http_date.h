// The time in an HTTP "Date" header, and the service's clock offset from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace brindlet::account {

// Seconds since 1970 of a header value in one of the three forms of HTTP
// dates, white space around it allowed:
//   "Sun, 06 Nov 1994 08:49:37 GMT"   (the fixed form)
//   "Sunday, 06-Nov-94 08:49:37 GMT"  (the obsolete form; 70-99 are 19xx)
//   "Sun Nov  6 08:49:37 1994"        (the C library's form)
// Nothing for any other text, a value with bytes that are not visible ASCII,
// spaces or tabs, a day that does not exist, a weekday that does not match,
// or a moment before 1970.
std::optional<std::int64_t> read_http_date(std::string_view value);

// The service's clock minus this PC's, in seconds, from a "Date" header
// value; nothing when the value is no HTTP date. A PC clock before 1970
// counts as 0.
std::optional<std::int64_t> clock_offset_from(std::string_view date_value, std::int64_t now_ms);

}  // namespace brindlet::account
