// What the RT-11 and DOS-11 tape tools share below their tape formats: the program's one
// `TapeTool` (the 512-byte transfer buffer, the drive, the progress bar of the running copy to
// tape), the block checksum and the skip of a file's data, the PC-side copy of one tape file,
// the per-file question, the name and template rules, the date decode and the list lines.
//
// Texts: names from tape, templates and everything shown are CP866; PC directories and PC
// file names are Linux paths and names (UTF-8), used whole.
//
// Results: 1 (or a count) for success, -1 once the failure has been shown through the
// program's error routine (tape/error_routine.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/dos/clock.h"
#include "platform/machine/machine.h"
#include "tape/mt_driver.h"
#include "toolkit/progress_bar.h"
#include "toolkit/window.h"

inline constexpr int kToolBlock = 512;

struct TapeTool {
  const pc::DmaBuffer* buffer = nullptr;  // kToolBlock bytes at least
  TapeDrive* drive = nullptr;
  ProgressBar* progress = nullptr;        // of the copy-to-tape dialog, set by each copy to tape
  // The clock the creation dates come from.
  std::function<dos::DateTime()> clock = [] { return dos::local_now(); };
};

void tape_tool_init(TapeTool& tool, const pc::DmaBuffer& buffer, TapeDrive& drive);

void tool_rewind(TapeTool& tool);

// The data of the file under the head and its tape mark: `blocks` gets the records passed (the
// driver counts 16 bits). 1, or -1 after the driver's text.
int tape_skip_file_data(TapeTool& tool, long& blocks);
// Reads the file's records up to and over its tape mark, summing each as a zero-padded
// 512-byte block of little-endian words (end-around carry). 1, or -1 after the driver's text.
int tape_file_block_checksum(TapeTool& tool, std::uint16_t& sum, long& blocks);

// " Копировать файл: " and the name: 0 for " ~Да  ", 1 for " ~Нет " or Esc.
int tool_confirm_copy(std::string_view shown_name);

// How the records of a tape file go to the PC file.
enum class RecordCopy {
  whole_blocks,   // every record as a full 512-byte block (RT-11: the file holds whole blocks)
  record_length,  // every record with the length read from tape
};

// Copies the file under the head (its data up to and over its tape mark) to `dir`: the PC name
// is the tape name made safe (it never leaves `dir`); an existing file is asked about and may be
// given another name. A copy that fails is removed, so no PC file that looks whole is left. 1 copied; 2 skipped by the user (the data
// is still on the tape); -1 failed.
int tool_copy_file_from_tape(TapeTool& tool, const std::string& dir, std::string_view tape_name,
                             Window* status, RecordCopy mode);

// The name and type of a tape name: the name up to the first '.' or blank, the type after the
// '.' up to a blank (so a padded "AB    .TXT" is AB and TXT). Texts are kept whole.
void tape_split_name(std::string_view name, std::string& base, std::string& type);
// Templates are split by split_template (tape/names.h): without a '.', the type pattern is "*"
// when the template ends in '*' (A* takes every type), else empty (ABC only files without one).
// Whether the name matches the split template (wildcards, ASCII letters in any case).
bool tape_name_matches(std::string_view name, const std::string& tmpl_base,
                       const std::string& tmpl_type);

// The tape name of a Linux file name: ASCII letters upper-cased, letters, digits and '$' kept,
// every other character (a whole UTF-8 character counts as one) one '$'; the type is the text
// after the last '.', at most 3 characters; the name at most `name_max` characters. A name
// without a type has no '.'.
std::string tape_pc_name_to_6_3(std::string_view linux_name, std::size_t name_max = 6);

// The list line: the name left-aligned in 6, '.', the type left-aligned in 3, the block count
// in 6 (a longer name takes room from the count's blanks, so the dates keep their column), four
// blanks, dd/mm/yy with the year as years since 1900
// (126 for 2026), or "--/--/--" for a date that does not decode. Control bytes show as '?'.
std::string tape_catalogue_line(std::string_view name, long blocks, long date, int base_year);
// The same, two blanks and the checksum in five digits.
std::string tape_checksum_line(std::string_view name, long blocks, long date, int base_year,
                               std::uint16_t sum);
