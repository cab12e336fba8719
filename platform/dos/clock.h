// Local date and time, as DOS's get-date and get-time gave them. TZ is honoured (localtime_r).
#pragma once

#include <cstdint>

namespace dos {

struct DateTime {
  int year = 1980;     // four digits
  int month = 1;       // 1-12
  int day = 1;         // 1-31
  int day_of_year = 1; // 1-366
  int hour = 0;        // 0-23
  int minute = 0;      // 0-59
  int second = 0;      // 0-59 (60 for a leap second)
  int weekday = 2;     // 0 = Sunday
};

// The local date and time now.
DateTime local_now();
// The local date and time of a POSIX time stamp (seconds since 1970).
DateTime local_time(std::int64_t seconds);

}  // namespace dos
