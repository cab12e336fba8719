// Moving data between PC files and the block stream of a backup file (or of a KLEMB volume,
// which has no header and no block base).
//
// Reading: block k of the stream is fetched from the 8192-byte record that holds it; the
// object remembers which record is in the buffer and where the tape stands, so files read in
// ascending order move the tape forward only. After any failure the position is taken as lost,
// and the next fetch finds the file again from the load point (`tape_file`).
//
// Writing: blocks are packed sixteen to a record; the last record's unused slots are zero.
//
// Failures are shown through the program's error routine (tape/error_routine.h) with the
// operation " Копирование на МЛ " (writing) or " Копирование с МЛ " (reading, checksums) and
// end the running operation with -1.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dravin/backup/backup_catalog.h"
#include "lador/tape_directory.h"
#include "platform/machine/machine.h"
#include "tape/mt_driver.h"

// What a transfer shows while it runs; empty functions show nothing.
struct BackupProgress {
  std::function<void(const std::string& label, std::int64_t total)> start;
  std::function<void(std::int64_t done)> set;
};

// The question for a PC file that exists: false skips the file; true writes it, to `path` as
// the function leaves it (the user may give a new one).
using BackupAskExisting = std::function<bool(std::string& path)>;

struct BackupTransfer {
  TapeDrive* drive = nullptr;
  pc::DmaBuffer* buffer = nullptr;  // 8192 bytes, shared with the catalogue
  BackupProgress progress;
  BackupAskExisting ask_existing;   // empty: an existing file is overwritten

  // Reading.
  int block_base = 0;       // N for a backup file, 0 for a volume
  int tape_file = 0;        // tape files from the load point to the file's first record
  int origin_record = -1;   // the stream record the tape stands before at the file's start:
                            // -1 for a backup file (the header comes first), 0 for a volume
  int current_record = -1;  // the stream record the tape stands before; kPositionLost
  int buffer_record = -1;   // the stream record in the buffer, -1 none
  int buffer_bytes = 0;     // bytes of it that were read

  // Writing.
  std::uint32_t blocks_put = 0;
  int blocks_held = 0;
};

inline constexpr int kPositionLost = -32768;

void backup_transfer_create(BackupTransfer& t, TapeDrive& drive, pc::DmaBuffer& buffer);

// --- Reading ---

// Sets up reading the backup file that is tape file `tape_file` after its catalogue was read:
// the tape stands behind the catalogue records, the last of them still in the buffer.
void backup_begin_read(BackupTransfer& t, const BackupCatalog& cat, int tape_file);
// The same for a volume of fixed layout: block base 0, no header, `records_read` records read
// and the last still in the buffer (`last_bytes` of it).
void backup_begin_read_volume(BackupTransfer& t, int tape_file, int records_read, int last_bytes);

// Stream record and slot of file block k (the base added).
void block_locate(const BackupTransfer& t, int k, int& slot, int& record);
// Makes block k (block base added) available: `block` points at its 512 bytes. 1 or -1.
int fetch_block(BackupTransfer& t, const std::uint8_t*& block, int k);

// Copies entry `e` to `pc_name` (a tape name, made safe here) in `target_dir`. An existing
// file is asked for; a skipped file gives 1. The file is written whole (size x 512 bytes) to a
// temporary name and renamed into place only when complete. 1 or -1.
int copy_file_to_dos(BackupTransfer& t, const FileEntry& e, const std::string& target_dir,
                     const std::string& pc_name);
// The word checksum of entry `e`'s blocks. 1 or -1.
int file_checksum(BackupTransfer& t, const FileEntry& e, std::uint16_t& sum);

// The marked entries (mark 0) in table order, each from its stored start: restored into
// `target_dir`, or checksummed (`on_sum` gets each entry's index and sum, `total` their sum).
// The first -1 ends the pass; 1 when every marked entry was done.
int backup_restore_files(BackupTransfer& t, const std::uint16_t* marks,
                         const std::vector<FileEntry>& entries, int count,
                         const std::string& target_dir);
int backup_checksum_files(BackupTransfer& t, const std::uint16_t* marks,
                          const std::vector<FileEntry>& entries, int count,
                          const std::function<void(int, std::uint16_t)>& on_sum,
                          std::uint16_t& total);

// --- Writing ---

// Builds the header for `file_number` and N blocks into the start of the buffer.
void backup_make_header_record(BackupTransfer& t, int file_number, int catalog_blocks);
// Adds one 512-byte block, writing the buffer first when it holds 16. 1 or -1.
int backup_put_block(BackupTransfer& t, const std::uint8_t* block);
// Writes the buffer as one 8192-byte record, the slots behind the held blocks zeroed. 1 or -1.
int backup_flush(BackupTransfer& t);
// Appends `size` bytes of the PC file at `path` (`shown` is its name for the screen) as blocks,
// the last one filled up with zeros; an empty file gives one zero block. 1 or -1.
int backup_append_pc_file(BackupTransfer& t, const std::string& path, const std::string& shown,
                          std::uint64_t size);

// Writes the marked PC files (`paths` to open, `names` as the catalogue takes them, their
// `sizes`) as one backup file: skips `file_number` tape files from the load point, writes the
// header, the catalogue, the data and two tape marks, and rewinds. The sizes are taken again
// from the files before anything is written. The directory size of the new file (its records
// + 1), or -1: nothing was written when the skip, the names or the sizes failed (the tape is
// rewound); a failure after the header leaves the tape where it stopped, without tape marks.
int backup_write_stream(BackupTransfer& t, int file_number, const std::vector<std::string>& paths,
                        const std::vector<std::string>& names, const std::string& id);

// Writes the files as a new backup file behind every file of the tape directory (0x18 entries
// included) and enters it under `id`, `name1`, `name2`: the directory is read first (a full
// one is refused), the stream written, then the directory with the new entry; the tape ends
// rewound. 1 or -1 (shown); a failure while writing the stream leaves the directory as it was.
int backup_write_files(BackupTransfer& t, TapeDirectory& dir, const std::vector<std::string>& paths,
                       const std::vector<std::string>& names, const std::string& id,
                       const std::string& name1, const std::string& name2);

// The question for an existing PC file, in the program's boxes: " Файл: " path " уже существует,
// переписать ?"; yes opens an input box over the path (80 characters at least), whose text is
// the path written to.
bool backup_ask_existing(std::string& path);
