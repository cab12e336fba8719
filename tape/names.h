// Names and dates as the format programs read them from tapes and match them against the user's
// templates: DOS-style name and extension, the copy templates, the text of a tape made safe to
// show, and the "Julian" dates (years since a base year x 1000 + day of the year) of labels and
// file headers.
#pragma once

#include <string>
#include <string_view>

// Name and extension split at the first '.' (extension empty without one).
void split_dos_name(std::string_view name, std::string& base, std::string& ext);

// The template split the same way, cut at its first blank; without a '.', the extension is
// "*" when the template ends in '*', else empty.
void split_template(std::string_view tmpl, std::string& base, std::string& ext);

// Whether a tape file name matches the split template (wildcards, ASCII letters in any case).
bool name_matches(std::string_view name, const std::string& tmpl_base, const std::string& tmpl_ext);

// A text from tape made safe to show: bytes below 0x20 and 0x7F become '?'.
std::string shown_tape_text(std::string_view cp866_text);

// Day of the year (1 = 1 January) of a full year -> month and day; false, with month and day 0,
// for a day of 0 or beyond the year's length.
bool date_from_day_of_year(int full_year, int day_of_year, int& month, int& day);

// (year - base_year) * 1000 + day of the year -> year - base_year, month, day. A day of 0 or
// beyond the year's length gives month 0 and day 0.
void decode_julian_date(long value, int& year, int& month, int& day, int base_year = 1900);
