// The tape commands of the Files-11 labelled-tape tool: list the recorded files, copy tape files
// to a PC directory, append PC files to the tape, write an empty labelled volume.
//
// Tape layout, as written and as expected when reading:
//   VOL1, then per file: HDR1 HDR2 HDR3 TM data-blocks TM EOF1 EOF2 EOF3 TM; after the last file
//   two more tape marks. Empty volume: VOL1 HDR1 HDR2 TM TM EOF1 EOF2 TM TM (HDR1 sequence 0).
// Reading takes each label group up to its tape mark and names the labels by their first four
// bytes: HDR1 is required, HDR2 gives the record format, HDR3, HDR4 and further labels (HDR5-9,
// user labels) may or may not be there, per file. An HDR1 with sequence 0, or a tape mark where
// HDR1 should be, ends the recorded files.
//
// Files written: 'D' (variable-length text, block 2048, record 2048, carriage control ' ') for
// names whose extension is in the text-extension table (any case), else 'F' (block 2048, record
// 512, carriage control 'M'; the last record filled with zeros). HDR1 carries the PC name made a
// valid ANSI name (tape_file_id), file set "PC", the sequence number on the volume.
//
// Texts: templates, names from tape and everything shown are CP866; PC directories and PC file
// names are Linux paths and names (UTF-8), used whole.
//
// Results: 1 (or a count) for success, 0 when nothing was found, -1 for failure; by the time -1
// comes back the failure has been shown through the program's error routine. Catalogue and copy
// from tape end with a rewind; copy to tape and initialisation leave it to their dialog.
//
// The tape buffer must hold kFiles11BufferSize bytes (a block of up to 65535 bytes is read).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/dos/clock.h"
#include "platform/machine/machine.h"
#include "solvard/record_stream.h"
#include "tape/labels.h"
#include "tape/mt_driver.h"
#include "toolkit/progress_bar.h"
#include "toolkit/window.h"

inline constexpr std::size_t kFiles11BufferSize = 65536;
inline constexpr int kFiles11Block = 2048;
inline constexpr int kFiles11FixedRecord = 512;
// Longest text line of a 'D' record; longer lines are split into records of this length.
inline constexpr int kFiles11MaxLine = 2043;

struct LabeledTape {
  const pc::DmaBuffer* buffer = nullptr;  // the program's tape buffer (kFiles11BufferSize)
  TapeDrive* drive = nullptr;
  ProgressBar* progress = nullptr;        // of the copy-to-tape dialog, set by tape_copy_to
  int has_label4 = 1;                     // of the file whose labels were read last
  const char* const* text_words = nullptr;  // the text-file extensions
  int text_word_count = 0;
  // Set while a file of the running copy to tape has been begun on the tape and the closing
  // tape marks are not yet written.
  bool volume_open = false;
  // The clock the creation dates come from.
  std::function<dos::DateTime()> clock = [] { return dos::local_now(); };
};

void labeled_tape_init(LabeledTape& tape, const pc::DmaBuffer& buffer, TapeDrive& drive);

// One label group as read: the labels named by their first four bytes.
struct LabelGroup {
  TapeLabel label1, label2, label3, label4;
  bool has1 = false, has2 = false, has3 = false, has4 = false;
};

// --- The four commands ---

// Lists the tape's files into the catalogue window (one line each, see format_catalog_line,
// the window scrolling), counting them and summing their sizes (block count x HDR2's block
// length). Rewinds at the end.
void tape_catalog(LabeledTape& tape, Window* list, int& file_count, std::uint64_t& total_bytes);

// Copies the files whose names match the template (see split_template) into `pc_dir`. With
// no_confirm 0 each file is asked for (" Копировать файл: "). An existing PC file is asked for
// and may be given a new name. Names from the tape become safe PC names inside `pc_dir`.
// `progress_window` shows the file being copied. Rewinds at the end. 1, or -1 after a failure.
int tape_copy_from(LabeledTape& tape, const char* tmpl, int no_confirm, const std::string& pc_dir,
                   Window* progress_window);

// Appends the files whose mark word is 0 (names are Linux names inside `pc_dir`), in list order,
// after the last recorded file; with no_confirm 0 each is asked for. A failure inside a file
// finishes the volume: after a PC-side failure, Esc included, the file is closed with its
// trailer labels (block count so far) and said to be incomplete; after a tape failure the
// closing tape marks are tried. Gives the number of files written, or -1.
int tape_copy_to(LabeledTape& tape, const std::string& pc_dir, const char* const* names,
                 const std::uint64_t* sizes, int count, const std::uint16_t* marks, int no_confirm,
                 const char* const* words, int word_count, ProgressBar* progress);

// Writes the empty volume. 1 or -1.
int tape_initialize(LabeledTape& tape);

// --- Helpers ---

// Reads the label group of one file's header ("HDR") or trailer ("EOF"), up to and including
// the tape mark that ends it. 1 read; 0 the end of the recorded files (a tape mark first, or an
// HDR1 with sequence 0, which is left read: the tape stands behind it); -1 failure.
int read_label_group(LabeledTape& tape, std::string_view prefix, LabelGroup& group);

// Writes one file (see tape_copy_to). 1 or -1.
int write_file_to_tape(LabeledTape& tape, const std::string& pc_dir, const char* name,
                       std::uint64_t size, int sequence);
// Reads the data of one file. 1 copied; 2 skipped, its data still on the tape (also after a
// damaged record, shown, with the PC file kept as far as it got); -1 failure.
int read_file_from_tape(LabeledTape& tape, const LabelGroup& header, const std::string& pc_dir,
                        const std::string& name, Window* progress_window);
// 'D' when the extension of the PC name (after the last '.') is one of the text words, any case;
// else 'F'.
char record_format_for_name(const LabeledTape& tape, std::string_view name);
// " Копировать файл: " + name: 0 yes, 1 no.
int confirm_file_copy(LabeledTape& tape, std::string_view shown_name);
// The catalogue line (CP866): the name as base (8) "." extension (3), or as it is in 12 columns
// when it does not have that form (a longer one cut with '~' at the end), the length in
// 512-byte units in 8 columns, four blanks, the date dd/mm/yy. Bytes below 0x20 and 0x7F show
// as '?'.
std::string format_catalog_line(std::string_view name, std::uint64_t units, long julian_date);
// Passes the rest of the tape file (command 17, count 1); -1 after " Файлы МЛ ".
int skip_past_tape_mark(LabeledTape& tape);
// Positions the tape where the next file goes; `sequence` gets its number. 1 or -1.
int find_end_of_volume(LabeledTape& tape, int& sequence);
// (year - 1900) * 1000 + day of the year -> year - 1900, month, day. A day of 0 or beyond the
// year's length gives month 0 and day 0.
void decode_julian_date(long value, int& year, int& month, int& day);
// Name and extension split at the first '.' (extension empty without one).
void split_dos_name(std::string_view name, std::string& base, std::string& ext);
// The template split the same way, cut at its first blank; without a '.', the extension is
// "*" when the template ends in '*', else empty.
void split_template(std::string_view tmpl, std::string& base, std::string& ext);
// Whether a tape file name matches the split template (case-insensitive wildcards).
bool name_matches(std::string_view name, const std::string& tmpl_base, const std::string& tmpl_ext);

// The HDR1 file identifier for a Linux name: ASCII letters upper-cased, digits and . - _ $
// kept, every other character one '_', at most 17 characters (a longer name keeps an extension
// of up to three characters and loses the end of its base).
std::string tape_file_id(std::string_view linux_name);
// A text from tape made safe to show: bytes below 0x20 and 0x7F become '?'.
std::string shown_tape_text(std::string_view cp866_text);
