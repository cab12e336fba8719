/*
 * Turns label fields into 80-byte images and back, and moves the images to and from the drive one
 * record at a time. A label is bound by tape_label_init, then either filled by a builder and
 * written, or read and taken apart by the field readers. Both directions go through the shared
 * tape buffer, so a label operation destroys a data block still waiting there. The field readers
 * work at fixed offsets and do not check which label they are given, so callers look at
 * tape_label_id first.
 */
#include "tape/labels.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/console/cp866.h"
#include "platform/dos/ascii.h"
#include "tape/error_routine.h"

namespace {

// Ten characters, exactly the width of its field in the first file label.
constexpr const char* kSystemCode = "DECFILE11A";

void blank(TapeLabel& label) { label.image.fill(' '); }

// Copies at most `width` characters of `text` to `offset`, upper-cased when asked.
void put_text(TapeLabel& label, int offset, int width, std::string_view text, bool to_upper) {
  // Longer text is cut; after shorter text the field keeps the blanks the builder put there first.
  const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(width));
  for (std::size_t i = 0; i < n; ++i) {
    label.image[offset + i] = to_upper ? ascii::upper(text[i]) : text[i];
  }
}

// The number right-aligned and zero-filled in `width` digits; a longer number keeps its
// leading digits.
void put_number(TapeLabel& label, int offset, int width, long value) {
  // A minus sign would take up a digit position and stop label_field_value at once, so negative
  // numbers are stored as 0. In a field of 4, 7 becomes "0007" and 12345 becomes "1234".
  if (value < 0) value = 0;
  char digits[24];
  const int len = std::snprintf(digits, sizeof digits, "%0*ld", width, value);
  std::memcpy(&label.image[offset], digits, static_cast<std::size_t>(std::min(len, width)));
}

// Takes three characters of the identifier, so one builder serves both "HDR" and "EOF".
void put_label_id(TapeLabel& label, std::string_view label_id, char number) {
  put_text(label, 0, 3, label_id, true);
  label.image[3] = number;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The blank image gives a label that is not yet read defined contents: its numbers and its date
// come out as 0.
void tape_label_init(TapeLabel& label, TapeDrive& drive, const pc::DmaBuffer& buffer, int kind) {
  label.drive = &drive;
  label.buffer = &buffer;
  label.kind = kind;
  blank(label);
}

int tape_label_read(TapeLabel& label) {
  const int n = mt_read_block(*label.drive, label.buffer->far(), kLabelLength);
  if (n > 0) {
    // Blanked only once a record has arrived, which keeps the old image on failure. After a
    // 60-byte record, offsets 60 to 79 are blanks and not remains of the previous label.
    blank(label);
    std::memcpy(label.image.data(), label.buffer->data(), static_cast<std::size_t>(n));
    return 1;
  }
  if (n == 0) {
    // At these two kinds a tape mark is an ordinary end, and read_label_group relies on getting it
    // without a message.
    if (label.kind == LABEL_FILE1 || label.kind == LABEL_FILE4) return LABEL_TAPE_MARK;
    error_box(" Чтение заголовка "_cp, label.kind == LABEL_VOLUME ? " EOF вместо метки тома "_cp
                                                                  : " EOF вместо метки файла "_cp);
    return -1;
  }
  error_box(" Чтение заголовка "_cp, mt_error_text(*label.drive, n));
  return -1;
}

// The kind plays no part in writing; the image goes out as it stands, always 80 bytes.
int tape_label_write(TapeLabel& label) {
  std::memcpy(label.buffer->data(), label.image.data(), kLabelLength);
  const int r = mt_write_block(*label.drive, label.buffer->far(), kLabelLength);
  if (r < 0) {
    error_box(" Запись заголовка "_cp, mt_error_text(*label.drive, r));
    return -1;
  }
  return 1;
}

void tape_label_build_vol1(TapeLabel& label, std::string_view volume_id) {
  blank(label);
  put_label_id(label, "VOL", '1');
  put_text(label, 4, 6, volume_id, true);
  label.image[50] = '1';
  label.image[79] = '3';
}

void tape_label_build_file1(TapeLabel& label, std::string_view label_id, std::string_view file_id,
                            std::string_view file_set_id, int sequence, long block_count,
                            const dos::DateTime& date) {
  blank(label);
  put_label_id(label, label_id, '1');
  put_text(label, 4, 17, file_id, true);
  put_text(label, 21, 6, file_set_id, false);
  put_text(label, 27, 4, "0001", false);
  put_number(label, 31, 4, sequence);
  put_text(label, 35, 4, "0001", false);
  put_text(label, 39, 2, "00", false);
  // "cyyddd": the century character is a blank for 19yy and '0' for 20yy.
  const int year = std::clamp(date.year, 1900, 2199);
  // 1999 gives a blank and "99", 2024 gives '0' and "24". The clamp above keeps this a single
  // digit.
  label.image[41] = year < 2000 ? ' ' : static_cast<char>('0' + (year - 2000) / 100);
  put_number(label, 42, 2, year % 100);
  put_number(label, 44, 3, std::clamp(date.day_of_year, 1, 366));
  put_text(label, 47, 6, " 00000", false);
  // Counts above kLabelMaxBlockCount lose their last digits: 1234567 is stored as "123456".
  put_number(label, 54, 6, block_count);
  put_text(label, 60, 10, kSystemCode, false);
}

void tape_label_build_file2(TapeLabel& label, std::string_view label_id, char record_format,
                            int block_length, int record_length, char carriage_control) {
  blank(label);
  put_label_id(label, label_id, '2');
  label.image[4] = record_format;
  // Five digits hold lengths up to 99999.
  put_number(label, 5, 5, block_length);
  put_number(label, 10, 5, record_length);
  label.image[36] = carriage_control;
  put_text(label, 50, 2, "00", false);
}

void tape_label_build_file2(TapeLabel& label, std::string_view label_id, char record_format,
                            int block_length, int record_length) {
  tape_label_build_file2(label, label_id, record_format, block_length, record_length, 'M');
}

void tape_label_build_file3(TapeLabel& label, std::string_view label_id) {
  blank(label);
  put_label_id(label, label_id, '3');
}

void tape_label_build_file4(TapeLabel& label, std::string_view label_id) {
  blank(label);
  put_label_id(label, label_id, '4');
}

// The view points into the label's own image: it must not outlive the label, and it shows the new
// bytes after the next read or init.
std::string_view tape_label_id(const TapeLabel& label) {
  return std::string_view(label.image.data(), 4);
}

std::string tape_label_file_name(const TapeLabel& label) {
  std::string name(&label.image[4], 17);
  // The explicit length 2 puts the NUL into the search set; as a plain C string the set would be
  // the blank alone. An identifier that fills all 17 bytes is returned whole, a blank one as an
  // empty string.
  const std::size_t cut = name.find_first_of(std::string_view(" \0", 2));
  if (cut != std::string::npos) name.resize(cut);
  return name;
}

// "  12" gives 12 and "12A4" gives 12. A field without digits gives 0, which callers cannot tell
// from a recorded zero.
long label_field_value(const TapeLabel& label, int offset, int width) {
  int i = offset;
  const int end = offset + width;
  while (i < end && label.image[i] == ' ') ++i;
  long value = 0;
  for (; i < end && is_digit(label.image[i]); ++i) value = value * 10 + (label.image[i] - '0');
  return value;
}

int tape_label_file_seq(const TapeLabel& label) {
  return static_cast<int>(label_field_value(label, 31, 4));
}

long tape_label_creation_date(const TapeLabel& label) {
  const char* d = &label.image[41];
  // One non-digit makes the whole part -1, which the final test turns into "no date".
  const auto digits = [d](int from, int n) {
    long v = 0;
    for (int i = from; i < from + n; ++i) {
      if (!is_digit(d[i])) return -1L;
      v = v * 10 + (d[i] - '0');
    }
    return v;
  };
  long century = -1;  // years since 1900 of the century
  long yy = -1, ddd = -1;
  // This form is tried first, so the older one is recognised only when its year starts with 2 to
  // 9. " 99123" gives 99123, "024060" gives (100 + 24) * 1000 + 60 = 124060, and "99123" with a
  // blank behind it takes the second branch to 99123.
  if (d[0] == ' ' || d[0] == '0' || d[0] == '1') {
    century = d[0] == ' ' ? 0 : 100;
    yy = digits(1, 2);
    ddd = digits(3, 3);
  } else if (is_digit(d[0]) && (d[5] == '\0' || d[5] == ' ')) {
    century = 0;  // the older "yyddd" form of 19yy
    yy = digits(0, 2);
    ddd = digits(2, 3);
  }
  // Day 0 counts as no date; the upper end of the day is not checked.
  if (century < 0 || yy < 0 || ddd <= 0) return 0;
  return (century + yy) * 1000 + ddd;
}

long tape_label_block_count(const TapeLabel& label) { return label_field_value(label, 54, 6); }

// A blank label gives a blank format and carriage control and lengths of 0, so has2 of the group
// tells whether the values came from tape.
void tape_label_parse_file2(const TapeLabel& label, char& record_format, int& block_length,
                            int& record_length, char& carriage_control) {
  record_format = label.image[4];
  block_length = static_cast<int>(label_field_value(label, 5, 5));
  record_length = static_cast<int>(label_field_value(label, 10, 5));
  carriage_control = label.image[36];
}
