#include "tape/names.h"

#include "platform/dos/ascii.h"
#include "tape/strings.h"

void split_dos_name(std::string_view name, std::string& base, std::string& ext) {
  const std::size_t dot = name.find('.');
  base = std::string(name.substr(0, dot));
  ext = dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

void split_template(std::string_view tmpl, std::string& base, std::string& ext) {
  const std::size_t blank = tmpl.find(' ');
  if (blank != std::string_view::npos) tmpl = tmpl.substr(0, blank);
  if (tmpl.find('.') != std::string_view::npos) {
    split_dos_name(tmpl, base, ext);
    return;
  }
  base = std::string(tmpl);
  ext = !tmpl.empty() && tmpl.back() == '*' ? "*" : "";
}

bool name_matches(std::string_view name, const std::string& tmpl_base, const std::string& tmpl_ext) {
  std::string base, ext;
  split_dos_name(name, base, ext);
  return wildcard_mismatch(base, tmpl_base) == 0 && wildcard_mismatch(ext, tmpl_ext) == 0;
}

std::string shown_tape_text(std::string_view text) { return ascii::printable(text); }

bool date_from_day_of_year(int full_year, int day_of_year, int& month, int& day) {
  const bool leap = (full_year % 4 == 0 && full_year % 100 != 0) || full_year % 400 == 0;
  const int lengths[12] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  month = 0;
  day = 0;
  if (day_of_year < 1 || day_of_year > (leap ? 366 : 365)) return false;
  for (int m = 0; m < 12; ++m) {
    if (day_of_year <= lengths[m]) {
      month = m + 1;
      day = day_of_year;
      return true;
    }
    day_of_year -= lengths[m];
  }
  return false;
}

void decode_julian_date(long value, int& year, int& month, int& day, int base_year) {
  const long years = value / 1000;
  year = static_cast<int>(years);
  // The leap-year rule repeats every 400 years: the full year goes in as its place in that
  // cycle, so no value of the field can overflow it.
  const long cycle = (years % 400 + base_year % 400 + 800) % 400;
  date_from_day_of_year(2000 + static_cast<int>(cycle), static_cast<int>(value % 1000), month, day);
}
