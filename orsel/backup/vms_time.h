// VMS times: a 64-bit count of 100-nanosecond units since 17 November 1858 00:00, little-endian
// on tape. Save sets hold local time, as VMS keeps it. All arithmetic is 64-bit, so every date
// up to the year 30000 and beyond converts both ways.
#pragma once

#include <cstdint>
#include <string>

namespace vmsbackup {

// Seconds between 17 November 1858 and 1 January 1970.
inline constexpr std::int64_t kVmsEpochOffset = 3506716800;
inline constexpr std::uint64_t kVmsTicksPerSecond = 10000000;

// The VMS time of `seconds` since 1 January 1970 (in the same zone); times before 1858 give 0.
std::uint64_t vms_time_from_unix(std::int64_t seconds);
// Seconds since 1 January 1970, rounded to the nearest second.
std::int64_t vms_time_to_unix(std::uint64_t vms_time);
// The current local time as a VMS time.
std::uint64_t vms_time_now();

struct VmsTm {
  std::int64_t year = 1858;
  int month = 11;   // 1-12
  int day = 17;     // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
};
// The broken-down time (the time is taken as it stands, no zone applied).
VmsTm vms_time_to_tm(std::uint64_t vms_time);

// "dd/mm/yy" with the year's last two digits.
std::string vms_date_text(const VmsTm& t);
// "hh:mm", both with two digits.
std::string vms_hour_text(const VmsTm& t);

}  // namespace vmsbackup
