// The tape commands of the Files-11 labelled-tape tool: list the recorded files, copy tape files
// to a PC directory, append PC files to the tape, write an empty labelled volume.
//
// The volume's layout, its label groups and the empty volume are those of tape/labelled_volume.h.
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
#include <vector>

#include "platform/dos/clock.h"
#include "platform/machine/machine.h"
#include "lador/pc_transfer.h"
#include "solvard/record_stream.h"
#include "tape/labelled_volume.h"
#include "tape/labels.h"
#include "tape/names.h"
#include "tape/mt_driver.h"
#include "toolkit/catalog_writer.h"
#include "toolkit/dialog_kit.h"
#include "toolkit/progress_bar.h"
#include "toolkit/window.h"

inline constexpr std::size_t kFiles11BufferSize = 65536;
inline constexpr int kFiles11Block = 2048;
inline constexpr int kFiles11FixedRecord = 512;
// Longest text line of a 'D' record; longer lines are split into records of this length.
inline constexpr int kFiles11MaxLine = 2043;

// The program's labelled volume and the copy-to-tape dialog's progress bar.
struct LabeledTape : LabelledVolume {
  ProgressBar* progress = nullptr;  // of the copy-to-tape dialog, set by tape_copy_to
};

void labeled_tape_init(LabeledTape& tape, const pc::DmaBuffer& buffer, TapeDrive& drive);

// --- The four commands ---

// Lists the tape's files through the catalogue writer (one line each, see format_catalog_line),
// counting them and summing their sizes (block count x HDR2's block
// length). Rewinds at the end.
void tape_catalog(LabeledTape& tape, CatalogWriter out, int& file_count, std::uint64_t& total_bytes);

// Copies the files whose names match the template (see split_template) into `pc_dir`. With
// no_confirm 0 each file is asked for (" Копировать файл: "). An existing PC file is asked for
// and may be given a new name. Names from the tape become safe PC names inside `pc_dir`.
// `progress_window` shows the file being copied. Rewinds at the end. 1, or -1 after a failure.
int tape_copy_from(LabeledTape& tape, const char* tmpl, int no_confirm, const std::string& pc_dir,
                   Window* progress_window);

// Appends the files (prepared by files11_prepare), in order, after the last recorded file; with
// no_confirm 0 each is asked for. A failure inside a file
// finishes the volume: after a PC-side failure, Esc included, the file is closed with its
// trailer labels (block count so far) and said to be incomplete; after a tape failure the
// closing tape marks are tried. Gives the number of files written, or -1.
int tape_copy_to(LabeledTape& tape, const std::vector<PcFileToCopy>& files, int no_confirm,
                 ProgressBar* progress);
// The file's tape identifier (tape_file_id) and record format (record_format_for_name).
void files11_prepare(PcFileToCopy& file, const TextExtensions& extensions);

// Writes the empty volume (volume identifier "PC"). 1 or -1.
int tape_initialize(LabeledTape& tape);

// --- Helpers ---

// Writes one file (see tape_copy_to). 1 or -1.
int write_file_to_tape(LabeledTape& tape, const PcFileToCopy& file, int sequence);
// Reads the data of one file. 1 copied; 2 skipped, its data still on the tape (also after a
// damaged record, shown, with the PC file kept as far as it got); -1 failure.
int read_file_from_tape(LabeledTape& tape, const LabelGroup& header, const std::string& pc_dir,
                        const std::string& name, Window* progress_window);
// 'D' when the extension of the PC name (after the last '.') is one of the text words, any case;
// else 'F'.
char record_format_for_name(const TextExtensions& extensions, std::string_view name);
// The catalogue line (CP866): the name as base (8) "." extension (3), or as it is in 12 columns
// when it does not have that form (a longer one cut with '~' at the end), the length in
// 512-byte units in 8 columns, four blanks, the date dd/mm/yy. Bytes below 0x20 and 0x7F show
// as '?'.
std::string format_catalog_line(std::string_view name, std::uint64_t units, long julian_date);
// The HDR1 file identifier for a Linux name: ASCII letters upper-cased, digits and . - _ $
// kept, every other character one '_', at most 17 characters (a longer name keeps an extension
// of up to three characters and loses the end of its base).
std::string tape_file_id(std::string_view linux_name);
