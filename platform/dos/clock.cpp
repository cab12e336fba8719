/*
 * Converts POSIX time stamps to local calendar fields.
 */
#include "platform/dos/clock.h"

#include <ctime>

namespace dos {

DateTime local_time(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  DateTime out;
  ::tzset();  // localtime_r need not look at TZ again by itself
  // A time that cannot be converted yields the default DateTime, 1 January 1980.
  if (::localtime_r(&t, &tm) == nullptr) return out;
  // struct tm counts years from 1900 and months from 0.
  out.year = tm.tm_year + 1900;
  out.month = tm.tm_mon + 1;
  out.day = tm.tm_mday;
  out.day_of_year = tm.tm_yday + 1;
  out.hour = tm.tm_hour;
  out.minute = tm.tm_min;
  out.second = tm.tm_sec;
  out.weekday = tm.tm_wday;
  return out;
}

DateTime local_now() { return local_time(static_cast<std::int64_t>(std::time(nullptr))); }

}  // namespace dos
