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

// The data of the file under the head and its tape mark: `blocks` gets the records passed. 1, or
// -1 after the driver's text.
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

// One file of a tape as its format's reader gives it to the walks below.
struct ToolTapeFile {
  std::string name;     // as on tape (CP866): listed, matched against the template, asked about
  std::string pc_name;  // the name the copy from tape gives the PC file
  long date = 0;        // in the format's coding, for the list lines
  bool listed = true;   // false for a deleted entry: its data is passed over
};

// What a tape format gives the walks over its files.
struct ToolTapeFormat {
  // Before the first file (a volume label): 1 to go on, anything else ends the walk as failed.
  // Empty when the files begin at the load point.
  std::function<int()> begin;
  // The next file's header: 1 with `file` filled, 0 when the recorded files end, -1 once its
  // failure was shown.
  std::function<int(ToolTapeFile& file)> next_file;
  // What follows a file's data (its trailer): 1 to go on, 0 ends the walk, -1 ends it as failed.
  // Empty when nothing follows.
  std::function<int()> after_data;
  int date_base = 0;  // for tape_catalogue_line
  RecordCopy copy_mode = RecordCopy::whole_blocks;
};

// The catalogue: a line for each listed file, `count` and `bytes` (512 a record). Rewinds.
void tool_catalogue(TapeTool& tool, const ToolTapeFormat& format, Window* list, int& count,
                    std::int64_t& bytes);
// The block checksum of each listed file matching the template, a line each, their `count` and
// `total`. Rewinds.
void tool_checksum(TapeTool& tool, const ToolTapeFormat& format, Window* list, const char* tmpl,
                   int& count, std::uint16_t& total);
// Copies each listed file matching the template to `dir` (asked about one by one unless
// `confirm` is nonzero). Rewinds. 1, or -1 after a failure.
int tool_copy_from_tape(TapeTool& tool, const ToolTapeFormat& format, const char* tmpl, int confirm,
                        const std::string& dir, Window* status);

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
