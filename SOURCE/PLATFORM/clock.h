// The time of day and the local calendar, so that what depends on them can
// be tested at any time of any day.
#pragma once

#include <cstdint>

namespace platform {

struct CivilDate {
  int year = 0;  // e.g. 1994
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
};

class Clock {
 public:
  virtual ~Clock() = default;
  static Clock& Default();
  virtual int64_t NowNs() = 0;  // nanoseconds since 1970
  // The local date of a moment; false when the host cannot tell.
  virtual bool LocalDate(int64_t timeNs, CivilDate& date) = 0;
};

}  // namespace platform
