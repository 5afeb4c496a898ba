/*
 * Turns nanoseconds since 1970 into a UTC calendar date with integer arithmetic alone, asking no
 * system time zone, and reports success for every input.
 */
#include "test_host.h"

namespace testing_support {

bool FixedClock::LocalDate(int64_t timeNs, platform::CivilDate& date) {
  int64_t seconds = timeNs / 1000000000;
  // Division truncates toward zero, so a negative remainder steps down one: -1 ns gives second -1,
  // day -1, 1969-12-31.
  if (timeNs % 1000000000 < 0) --seconds;
  int64_t days = seconds / 86400;
  if (seconds % 86400 < 0) --days;
  // Days since 1970-01-01 to a civil date, in the proleptic Gregorian calendar.
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  date.year = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
  date.month = static_cast<int>(m);
  date.day = static_cast<int>(d);
  return true;
}

}  // namespace testing_support
