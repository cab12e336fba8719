// RT-11 file-structured tapes: the labels and the five tape commands of the RT-11 tool.
//
// Tape layout, as written:
//   empty volume: VOL1, HDR1 of the empty entry (sequence "0000"), TM, TM, EOF1, TM, TM, TM;
//   one file:     HDR1, TM, 512-byte data blocks (the last one zero-padded), TM, EOF1, TM;
//   after the last file written in a run: TM, TM.
// Every label written is the 80 label bytes at the start of a 512-byte block of zeros. Labels
// read may be 80-byte records or longer blocks (the first 80 bytes count), and a file's label
// group may hold HDR2 and further labels before its tape mark. The recorded files end at an
// HDR1 with sequence "0000" or at a tape mark where an HDR1 is expected.
//
// Labels (offsets from 0, blanks where nothing is said):
//   VOL1  "VOL1", 4 "TIVRAA" (6), 37 "D%B VARDO" (owner), 50 '1', 79 '3'
//   HDR1  "HDR1"/"EOF1", 4 file identifier NAME.TYP (17), 21 "TIVRAA", 27 "0001", 31 sequence
//         (4 digits), 35 "0001", 39 "00", 41 creation date, 47 " 00000", 54 block count (6),
//         60 "DECRT11A"
// The creation date is written as (years since 1900) * 1000 + day of the year: "126001" from
// 2000 on, " 99365" before; read are that form, the ANSI "cyyddd" and " yyddd".
//
// Commands end with a rewind, except the copy to tape and the initialisation, whose dialogs
// rewind.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "tape/labels.h"
#include "tivra/core/tape_tool.h"

// The year the label dates count from.
inline constexpr int kRt11DateBase = 1900;
// A write that failed before anything reached the tape.
inline constexpr int kRt11NothingWritten = -2;
// The file's HDR1, or the tape mark behind it, could not be written: a spoilt record may stand
// where the file was to begin.
inline constexpr int kRt11HeaderFailed = -3;

// The label record of one operation: the label image and the shared label field readers.
struct TivraLabel {
  TapeLabel label;
};

void tivra_label_init(TapeTool& tool, TivraLabel& label);

// Reads one label block: 1, 0 for a tape mark (no message), -1 after the driver's text. The
// buffer is cleared first; the image gets the record's first 80 bytes (blanks behind a shorter
// record).
int tivra_label_read(TapeTool& tool, TivraLabel& label);
// The first label of the tape; a tape mark there is " Неожиданный конец файла ". 1 or -1.
int tivra_label_read_first(TapeTool& tool, TivraLabel& label);
// Writes the label as a zero-filled 512-byte block. 1, or -1 after the driver's text.
int tivra_label_write(TapeTool& tool, const TivraLabel& label);

void tivra_build_volume_label(TivraLabel& label);
// "HDR" or "EOF"; the 6.3 name (blanks for the empty entry); the sequence number; block count 0.
void tivra_build_file_label(TivraLabel& label, std::string_view id, std::string_view name,
                            int sequence, const dos::DateTime& date);
void tivra_set_block_count(TivraLabel& label, long blocks);

// The file identifier without its trailing blanks (CP866, as on tape).
std::string tivra_label_name(const TivraLabel& label);
// The creation date as (years since 1900) * 1000 + day; 0 when there is none.
long tivra_label_date(const TivraLabel& label);
bool tivra_label_is_empty_entry(const TivraLabel& label);

// The commands.
void tivra_catalogue(TapeTool& tool, Window* list, int& count, std::int64_t& bytes);
void tivra_checksum(TapeTool& tool, Window* list, const char* tmpl, int& count, std::uint16_t& total);
// Confirm word 0 asks for each matching file.
int tivra_copy_from_tape(TapeTool& tool, const char* tmpl, int confirm, const std::string& dir,
                         Window* status);
// Appends every file whose mark is 0. The number of files written, or -1.
int tivra_copy_to_tape(TapeTool& tool, const std::string& dir, const char* const* names,
                       const std::uint64_t* sizes, int count, const std::uint16_t* marks, int confirm,
                       ProgressBar* progress);
int tivra_initialise_tape(TapeTool& tool);

// Positions the tape where the next HDR1 goes; `sequence` gets its number and `names` (when
// given) the names already on the tape. 1 or -1.
int tivra_find_append_point(TapeTool& tool, int& sequence, std::set<std::string>* names);
// Writes one PC file (`name` inside `dir`) as the file `tape_name` with the sequence number.
// After a failure inside the file it is closed with its EOF1 and the closing tape marks, so the
// tape still lists. 1, -1, kRt11NothingWritten when the failure came before the tape moved, or
// kRt11HeaderFailed.
int tivra_write_file(TapeTool& tool, const std::string& dir, const char* name, std::uint64_t size,
                     const std::string& tape_name, int sequence);
