// The tape operations of the BACKUP tool on labelled tapes: the summary of save sets, their file
// lists, the copy of chosen files to a PC directory, appending a new save set made of PC files,
// and initialising a tape.
//
// Tape layout: VOL1; per save set HDR1 HDR2 (and HDR3, HDR4 when VMS wrote them) TM, the set's
// blocks, TM, EOF1 EOF2 (EOF3, EOF4) TM; after the last set a further TM. Sets written here:
// HDR1 (the set name, sequence n) HDR2 ('F', 8192, 8192, 'M') TM blocks TM EOF1 EOF2 TM TM.
// Save sets are found by the file identifier of HDR1; label groups are read to their tape mark.
//
// Texts: patterns, set names and everything shown are CP866; PC directories and file names are
// Linux paths and names (UTF-8). Results: 1 (or a count) for success, 0 when nothing was done,
// -1 for failure, shown through the program's error routine when it happened. The caller
// rewinds after each operation.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "orsel/backup/block.h"
#include "orsel/backup/records.h"
#include "platform/machine/machine.h"
#include "tape/labelled_volume.h"
#include "toolkit/progress_bar.h"

// The buffers: one of kMaxBlockSize bytes or more for labels and blocks (read and written), one
// of kWriteBlockSize for the XOR block being built.
inline constexpr std::size_t kSaveSetBufferSize = 65536;

struct VmsSaveSet : LabelledVolume {
  const pc::DmaBuffer* xor_buffer = nullptr;
  ProgressBar* progress = nullptr;  // of the copy dialogs, may be null
  // The time written into new save sets and file records.
  std::function<std::uint64_t()> now;
};

void save_set_init(VmsSaveSet& s, const pc::DmaBuffer& block_buffer, const pc::DmaBuffer& xor_buffer,
                   TapeDrive& drive);

// --- Reading ---

// Whether a set name matches the set pattern (DOS rule: "*.*" and "*" match every name).
bool set_name_matches(const std::string& pattern, const std::string& name);
// Whether a VMS file part ("NAME.EXT;3") matches a file pattern such as "*.*;*": the part before
// ';' by the DOS rule ("*.*" matches names without a dot too), the version by wildcards; a pattern
// without ';' takes every version.
bool vms_file_matches(const std::string& pattern, const std::string& file_part);

// The summary of each matching save set: `clear` before each set, then `show` with what its
// summary record holds. A pattern without '*' ends after the first matching set.
int ss_summary_scan(VmsSaveSet& s, const std::string& set_pattern,
                    const std::function<void()>& clear,
                    const std::function<void(const vmsbackup::SummaryInfo&)>& show);

// One line of the file list: the VMS name in 30 columns (a longer one by its last 30
// characters), the length in 512-byte blocks (rounded up) in 8, date and time.
std::string ss_list_line(const vmsbackup::FileInfo& f);
// Hands each matching file of the matching sets to `line` (its list line); counts them and sums
// their lengths in 512-byte blocks times 512.
int ss_list_files(VmsSaveSet& s, const std::string& set_pattern, const std::string& file_pattern,
                  const std::function<void(const std::string&)>& line, int& count, std::uint64_t& total);

struct CopyFromOptions {
  bool confirm = false;    // " Копировать файл: " for every file
  bool make_dirs = false;  // the VMS directories rebuilt under the target directory
  int eight_bit = 0;       // text files through the 8-bit table
};
// Copies the matching files of the matching sets into `target_dir`. Directory files (.DIR) are
// never copied; names become safe Linux names inside `target_dir`.
int ss_copy_from_tape(VmsSaveSet& s, const std::string& set_pattern, const std::string& file_pattern,
                      const CopyFromOptions& options, const std::string& target_dir);

// --- Writing ---

struct CopyToOptions {
  bool confirm = false;   // " Копировать файл: " for every file
  bool subdirs = false;   // the subdirectories too (at most 8 levels)
  bool crc = true;        // blocks with their CRC
  int eight_bit = 0;
  std::vector<std::string> text_exts;
};
// Text lines longer than this become more than one VMS record.
inline constexpr std::size_t kMaxTextRecord = 32767;
// Appends a save set named `set_name` (checked: 1-17 VMS characters) holding the files of
// `pc_dir` that match `file_pattern`. Nothing is written when no file is taken. After a failure
// once the set has begun, its trailer is written (blocks so far) and the set is said to be
// incomplete. 1 written, 0 nothing to write, -1 failure.
int ss_copy_to_tape(VmsSaveSet& s, const std::string& pc_dir, const std::string& set_name,
                    const std::string& file_pattern, const CopyToOptions& options);

// Writes the empty volume: VOL1 "PC", HDR1 (sequence 0) HDR2, TM TM, EOF1 EOF2, TM TM.
int ss_init_tape(VmsSaveSet& s);
