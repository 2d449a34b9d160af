/*
 * Turns the text of an HTTP date into seconds since 1970, and that into the distance between two
 * clocks. Three readers each try one fixed layout and fill a shared Parts. They check only shape
 * and digits, so read_http_date does the range, calendar and weekday checks once for all three.
 * clock_offset_from builds on that result and passes on its refusal.
 */
#include "account/http_date.h"

#include <array>
#include <chrono>
#include <span>
#include <string>

namespace brindlet::account {

namespace {

// The order matters: an index here is compared with the C weekday number, where Sunday is 0.
constexpr std::array<std::string_view, 7> kDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 7> kLongDays{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                    "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Unsigned decimal only: a sign, a space or empty text fails. There is no overflow check, so
// callers pass slices of at most four characters.
bool digits(std::string_view text, int& out) {
  if (text.empty()) return false;
  out = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  return true;
}

// Matches case and spelling exactly. The -1 for an unknown name is not refused by the readers but
// by read_http_date.
int index_of(std::string_view text, std::span<const std::string_view> names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == text) return static_cast<int>(i);
  }
  return -1;
}

// A reader that returns true has set every field, so values left by a reader that failed halfway
// never reach the result.
struct Parts {
  int weekday = -1;
  int day = 0;
  int month = -1;
  int year = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// "08:49:37"
bool read_clock(std::string_view text, Parts& parts) {
  return text.size() == 8 && text[2] == ':' && text[5] == ':' && digits(text.substr(0, 2), parts.hour) &&
         digits(text.substr(3, 2), parts.minute) && digits(text.substr(6, 2), parts.second);
}

// "Sun, 06 Nov 1994 08:49:37 GMT"
bool read_fixdate(std::string_view t, Parts& parts) {
  // The length test comes first, because the fixed positions after it are only valid in a text of
  // 29 characters.
  if (t.size() != 29 || t.substr(3, 2) != ", " || t[7] != ' ' || t[11] != ' ' || t[16] != ' ' ||
      t.substr(25) != " GMT") {
    return false;
  }
  parts.weekday = index_of(t.substr(0, 3), kDays);
  parts.month = index_of(t.substr(8, 3), kMonths);
  return digits(t.substr(5, 2), parts.day) && digits(t.substr(12, 4), parts.year) && read_clock(t.substr(17, 8), parts);
}

// "Sunday, 06-Nov-94 08:49:37 GMT"
bool read_rfc850(std::string_view t, Parts& parts) {
  // Long weekday names differ in length, so the comma is located first and the 22 characters after
  // it are read by position.
  auto comma = t.find(", ");
  if (comma == std::string_view::npos) return false;
  parts.weekday = index_of(t.substr(0, comma), kLongDays);
  std::string_view rest = t.substr(comma + 2);
  if (rest.size() != 22 || rest[2] != '-' || rest[6] != '-' || rest[9] != ' ' || rest.substr(18) != " GMT") {
    return false;
  }
  parts.month = index_of(rest.substr(3, 3), kMonths);
  if (!digits(rest.substr(0, 2), parts.day) || !digits(rest.substr(7, 2), parts.year) ||
      !read_clock(rest.substr(10, 8), parts)) {
    return false;
  }
  // Two-digit years pivot at 70: "94" becomes 1994 and "69" becomes 2069.
  parts.year += parts.year < 70 ? 2000 : 1900;
  return true;
}

// "Sun Nov  6 08:49:37 1994" (the day may also be written "06")
bool read_asctime(std::string_view t, Parts& parts) {
  if (t.size() != 24 || t[3] != ' ' || t[7] != ' ' || t[10] != ' ' || t[19] != ' ') return false;
  parts.weekday = index_of(t.substr(0, 3), kDays);
  parts.month = index_of(t.substr(4, 3), kMonths);
  std::string_view day = t.substr(8, 2);
  // A one-digit day is padded with a space, which digits would refuse: " 6" is read as "6".
  if (day[0] == ' ') day = day.substr(1);
  return digits(day, parts.day) && digits(t.substr(20, 4), parts.year) && read_clock(t.substr(11, 8), parts);
}

bool allowed_byte(char c) { return c == '\t' || (c >= ' ' && c <= '~'); }

}  // namespace

std::optional<std::int64_t> read_http_date(std::string_view value) {
  for (char c : value) {
    if (!allowed_byte(c)) return std::nullopt;
  }
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  Parts parts;
  if (!read_fixdate(value, parts) && !read_rfc850(value, parts) && !read_asctime(value, parts)) return std::nullopt;
  // The unknown-name markers must be refused before the casts to unsigned below. A seconds value
  // of 60 is refused too.
  if (parts.weekday < 0 || parts.month < 0 || parts.year < 1970 || parts.year > 9999 || parts.hour > 23 ||
      parts.minute > 59 || parts.second > 59) {
    return std::nullopt;
  }
  using namespace std::chrono;
  year_month_day date{year{parts.year}, month{static_cast<unsigned>(parts.month + 1)},
                      day{static_cast<unsigned>(parts.day)}};
  // Must come before the conversion to days, which would carry 31 April over into 1 May.
  if (!date.ok()) return std::nullopt;
  sys_days days_since{date};
  if (weekday{days_since}.c_encoding() != static_cast<unsigned>(parts.weekday)) return std::nullopt;
  // Widened to 64 bits before multiplying, since late years exceed 32 bits. 6 Nov 1994 08:49:37 is
  // day 9075, so 784080000 + 31777 = 784111777.
  return static_cast<std::int64_t>(days_since.time_since_epoch().count()) * 86400 + parts.hour * 3600 +
         parts.minute * 60 + parts.second;
}

std::optional<std::int64_t> clock_offset_from(std::string_view date_value, std::int64_t now_ms) {
  auto date = read_http_date(date_value);
  if (!date) return std::nullopt;
  // Milliseconds are cut to whole seconds: with a date of 784111777 and now_ms of 784111770900 the
  // offset is 7, a PC clock that is behind.
  std::int64_t now = now_ms < 0 ? 0 : now_ms / 1000;
  return *date - now;
}

}  // namespace brindlet::account
