// The time in the service's "Date" header, in each of its written forms.
#include "account/http_date.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace brindlet::account {
namespace {

// Five spellings below must all give this one number of seconds since 1970.
constexpr std::int64_t kNov1994 = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT

TEST(HttpDate, ReadsTheThreeFormsAndRefusesTheRest) {
  struct Case {
    std::string text;
    std::optional<std::int64_t> seconds;
  };
  // A two-digit year of 70 or more belongs to the 1900s, so 94 is 1994 and 70 is 1970, while 27 is
  // 2027. Spaces and tabs around the text are dropped, but a line end or a no-break space is not.
  // A one-digit day is accepted only in the third form, padded with a space. A moment before 1970
  // gives nothing rather than a negative number.
  const Case cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", kNov1994},
      {"Sunday, 06-Nov-94 08:49:37 GMT", kNov1994},
      {"Sun Nov  6 08:49:37 1994", kNov1994},
      {"Sun Nov 06 08:49:37 1994", kNov1994},
      {"  \tSun, 06 Nov 1994 08:49:37 GMT \t", kNov1994},
      {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
      {"Thursday, 01-Jan-70 00:00:00 GMT", 0},
      // Two-digit years below 70 are this century's.
      {"Friday, 01-Jan-27 00:00:00 GMT", 1798761600},
      {"Fri, 01 Jan 2027 00:00:00 GMT", 1798761600},
      {"Tue, 29 Feb 2028 23:59:59 GMT", 1835481599},
      {"Wed, 31 Dec 1969 23:59:59 GMT", std::nullopt},
      {"Mon, 06 Nov 1994 08:49:37 GMT", std::nullopt},  // the weekday is wrong
      {"Thu, 29 Feb 2027 00:00:00 GMT", std::nullopt},  // no such day
      {"Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 08:60:37 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37 UTC", std::nullopt},
      {"Sun, 6 Nov 1994 08:49:37 GMT", std::nullopt},
      {"sun, 06 nov 1994 08:49:37 GMT", std::nullopt},
      {"Sun,  06 Nov 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37 GMT\r\n", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37 GMT\xC2\xA0", std::nullopt},
      {"784111777", std::nullopt},
      {"garbage", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_http_date(c.text), c.seconds) << '"' << c.text << '"';
  }
}

TEST(HttpDate, OffsetIsTheServiceClockMinusThisPc) {
  struct Case {
    const char* date;
    std::int64_t now_ms;
    std::optional<std::int64_t> offset;
  };
  // The PC's time is in milliseconds and the offset in whole seconds, with the fraction dropped
  // first. In the first case the PC is at 784111747.999 s, which counts as 784111747, so the
  // offset is 30; rounding up would give 29. With the clock at -5000 the offset is 60 and not 65.
  const Case cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", (kNov1994 - 30) * 1000 + 999, 30},
      {"Sun, 06 Nov 1994 08:49:37 GMT", (kNov1994 + 5) * 1000, -5},
      {"Thu, 01 Jan 1970 00:00:00 GMT", 1798761600123, -1798761600},
      // This PC's clock before 1970 counts as 1970.
      {"Thu, 01 Jan 1970 00:01:00 GMT", -5000, 60},
      {"not a date", 1000, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clock_offset_from(c.date, c.now_ms), c.offset) << c.date;
  }
}

}  // namespace
}  // namespace brindlet::account
