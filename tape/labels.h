// The 80-byte ANSI labels of labelled tapes (VOL1, HDR1-HDR4, EOF1-EOF4), as the VMS side reads
// and writes them: one `TapeLabel` object per label an operation handles, bound to the program's
// `TapeDrive` and tape buffer. It reads one label record into its image, writes its image as one
// record, builds each kind of label field by field and takes fields out of a label that was read.
//
// Label images (offsets from 0; unlisted bytes are blanks; numbers are decimal, right-aligned,
// zero-filled; a number longer than its field keeps its leading digits):
//   VOL1  0 "VOL1", 4 volume identifier (6), 50 '1', 79 '3'
//   HDR1  0 "HDR1"/"EOF1", 4 file identifier (17), 21 file-set identifier (6), 27 "0001",
//         31 file sequence number (4), 35 "0001", 39 "00", 41 creation date "cyyddd" (c is a
//         blank for 19yy, '0' for 20yy), 47 " 00000", 53 ' ', 54 block count (6),
//         60 "DECFILE11A"
//   HDR2  0 "HDR2"/"EOF2", 4 record format, 5 block length (5), 10 record length (5),
//         36 carriage control, 50 "00"
//   HDR3, HDR4: the identifier and 76 blanks.
//
// The kind of a label object decides what a tape mark read in its place gives:
//   0 VOL1        failure: " EOF вместо метки тома "
//   1 HDR1/EOF1   -2 without a message (end of the recorded files)
//   2 HDR2/EOF2   failure: " EOF вместо метки файла "
//   3 HDR3/EOF3   failure: " EOF вместо метки файла "
//   4 HDR4/EOF4   -2 without a message (the label is absent)
// The backup tool's older form makes kinds 0-2 only and builds HDR2/EOF2 with carriage control
// 'M' (the builder without that argument); everything else is shared.
//
// Failures are reported once through the program's error routine (tape/error_routine.h) and
// then give -1; a failed read leaves the image as it was.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/clock.h"
#include "platform/machine/machine.h"
#include "tape/mt_driver.h"

inline constexpr int kLabelLength = 80;

enum : int {
  LABEL_VOLUME = 0,
  LABEL_FILE1 = 1,
  LABEL_FILE2 = 2,
  LABEL_FILE3 = 3,
  LABEL_FILE4 = 4,
};

// tape_label_read's result for a tape mark met by a kind-1 or kind-4 object.
inline constexpr int LABEL_TAPE_MARK = -2;

// The largest block count EOF1 can hold.
inline constexpr long kLabelMaxBlockCount = 999999;

struct TapeLabel {
  TapeDrive* drive = nullptr;
  int kind = LABEL_VOLUME;
  const pc::DmaBuffer* buffer = nullptr;  // the program's tape buffer; a label is read into it
  std::array<char, kLabelLength> image{};  // the label as recorded on tape
};

// Binds the label to the drive and the tape buffer (which must outlive it) and sets its kind.
void tape_label_init(TapeLabel& label, TapeDrive& drive, const pc::DmaBuffer& buffer, int kind);

// Reads the next record, at most 80 bytes: 1 with the image replaced (a shorter record is
// followed by blanks), LABEL_TAPE_MARK for a tape mark with kind 1 or 4, or -1 after the message
// (a tape mark with kind 0, 2 or 3; a driver failure, a record longer than 80 bytes included),
// shown under " Чтение заголовка ".
int tape_label_read(TapeLabel& label);
// Writes the image as one record: 1, or -1 after the driver's message (" Запись заголовка ").
int tape_label_write(TapeLabel& label);

// Builders: each sets all 80 bytes. Identifiers are upper-cased (ASCII letters).
void tape_label_build_vol1(TapeLabel& label, std::string_view volume_id);
// `date` is the creation date written (the PC's clock unless a caller gives one).
void tape_label_build_file1(TapeLabel& label, std::string_view label_id, std::string_view file_id,
                            std::string_view file_set_id, int sequence, long block_count,
                            const dos::DateTime& date = dos::local_now());
void tape_label_build_file2(TapeLabel& label, std::string_view label_id, char record_format,
                            int block_length, int record_length, char carriage_control);
// The backup tool's form: carriage control 'M'.
void tape_label_build_file2(TapeLabel& label, std::string_view label_id, char record_format,
                            int block_length, int record_length);
void tape_label_build_file3(TapeLabel& label, std::string_view label_id);
void tape_label_build_file4(TapeLabel& label, std::string_view label_id);

// Readers.
// The first four bytes ("HDR1", "EOF2", "UHL1", ...).
std::string_view tape_label_id(const TapeLabel& label);
// The file identifier of an HDR1/EOF1 (17 bytes from offset 4) up to its first blank, as the
// tape has it (CP866 bytes, not yet a safe PC name: see dos::tape_name_to_linux).
std::string tape_label_file_name(const TapeLabel& label);
// The file sequence number (offsets 31-34); 0 marks an empty volume or the end of the files.
int tape_label_file_seq(const TapeLabel& label);
// The creation date as (year - 1900) * 1000 + day of the year, read from its six characters:
// "cyyddd" with c a blank (19yy) or '0' or '1' (20yy; this suite once wrote '1' for 20yy), or
// the older five-digit "yyddd" of 19yy followed by a NUL or a blank. 0 when there is no date.
long tape_label_creation_date(const TapeLabel& label);
// The block count of an HDR1/EOF1 (offsets 54-59).
long tape_label_block_count(const TapeLabel& label);
// The fields of an HDR2/EOF2.
void tape_label_parse_file2(const TapeLabel& label, char& record_format, int& block_length,
                            int& record_length, char& carriage_control);

// The decimal value of a field: leading blanks skipped, digits up to the first non-digit.
long label_field_value(const TapeLabel& label, int offset, int width);
