/*
 * Converts between Unix seconds and VMS ticks and turns VMS times into calendar fields and short
 * texts. No zone is ever applied on the way back: vms_time_now adds the local offset first, and
 * the other functions take the count as it stands.
 */
#include "orsel/backup/vms_time.h"

#include <cstdio>
#include <ctime>

namespace vmsbackup {

namespace {

// Days since 1 January 1970 of a civil date, and back (proleptic Gregorian calendar).
void civil_from_days(std::int64_t z, std::int64_t& y, int& m, int& d) {
  // Counts days from 1 March of year 0, so a leap day ends its year. Day 0 becomes 719468: era 4,
  // yoe 369, doy 306, mp 10, which is 1 January 1970.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

}  // namespace

std::uint64_t vms_time_from_unix(std::int64_t seconds) {
  if (seconds < -kVmsEpochOffset) return 0;
  return static_cast<std::uint64_t>(seconds + kVmsEpochOffset) * kVmsTicksPerSecond;
}

std::int64_t vms_time_to_unix(std::uint64_t vms_time) {
  // Rounds by the remainder, as adding half a second first could overflow: 15000000 ticks give 2.
  const std::uint64_t s = vms_time / kVmsTicksPerSecond +
                          (vms_time % kVmsTicksPerSecond >= kVmsTicksPerSecond / 2 ? 1 : 0);
  return static_cast<std::int64_t>(s) - kVmsEpochOffset;
}

std::uint64_t vms_time_now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return vms_time_from_unix(static_cast<std::int64_t>(now) + local.tm_gmtoff);
}

VmsTm vms_time_to_tm(std::uint64_t vms_time) {
  const std::int64_t s = vms_time_to_unix(vms_time);
  std::int64_t days = s / 86400;
  std::int64_t rest = s % 86400;
  // Division truncates toward zero, so times before 1970 need a borrow: -1 becomes day -1, second
  // 86399.
  if (rest < 0) {
    rest += 86400;
    days -= 1;
  }
  VmsTm t;
  civil_from_days(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

std::string vms_date_text(const VmsTm& t) {
  char out[16];
  std::snprintf(out, sizeof out, "%02d/%02d/%02d", t.day, t.month, static_cast<int>(t.year % 100));
  return out;
}

std::string vms_hour_text(const VmsTm& t) {
  char out[8];
  std::snprintf(out, sizeof out, "%02d:%02d", t.hour, t.minute);
  return out;
}

}  // namespace vmsbackup
