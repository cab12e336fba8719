// The catalogue of a backup file read from tape into list tables, and the catalogue blocks
// built from the marked files of a PC file list.
//
// Failures are shown through the program's error routine (tape/error_routine.h) with the
// operation " Чтение каталога "; the functions then give -1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dravin/backup/backup_format.h"
#include "lador/tape_directory.h"
#include "platform/machine/machine.h"
#include "tape/mt_driver.h"

inline constexpr int kBackupCatalogMax = 500;

struct BackupCatalog {
  TapeDrive* drive = nullptr;
  // The program's 8192-byte record buffer, shared with the transfer.
  pc::DmaBuffer* buffer = nullptr;
  int capacity = kBackupCatalogMax;
  // One list line and one entry (the names cut at their first blank, start_block as stored)
  // per listed file; `line_table` points at the lines for the list dialogs.
  std::vector<std::string> lines;
  std::vector<const char*> line_table;
  std::vector<FileEntry> entries;
  int count = 0;
  std::uint32_t total_bytes = 0;  // sizes times 512
  int blocks = 0;                 // N of the header last read
  int records_read = 0;           // catalogue records read behind the header
  int last_record_bytes = 0;      // bytes of the last of them, still in the buffer
  // Some entry's stored start is not the sum of the sizes listed before it.
  bool starts_disagree = false;
  bool truncated = false;  // more entries than the capacity; the first `capacity` are listed
};

void backup_catalog_create(BackupCatalog& cat, TapeDrive& drive, pc::DmaBuffer& buffer,
                           int capacity = kBackupCatalogMax);
void backup_catalog_clear(BackupCatalog& cat);

// Reads the header and the catalogue of the backup file at whose first record the tape
// stands; the tape is left behind the catalogue records read (`records_read`). The count, or
// -1 after the error box: a failed read, a record that is not a backup header, or a catalogue
// that ends (tape mark) before its N blocks. More entries than the capacity are said once and
// the first `capacity` kept.
int backup_catalog_read(BackupCatalog& cat);

// Takes the entries of one 512-byte block up to the first of size 0 (or the capacity). The
// number taken, 0 to 21.
int backup_catalog_parse_block(BackupCatalog& cat, const std::uint8_t* block);

// Appends one list line and entry (the count goes up).
void backup_catalog_add_entry(BackupCatalog& cat, const BackupCatalogEntry& entry);

// The list line: Name1, blank, Name2, blank, ID, blank, the size in decimal. Bytes below 0x20
// and 0x7F show as '?'.
std::string backup_catalog_line(const BackupCatalogEntry& entry);

// --- Building the catalogue of a write ---

// The PC files to write: the list's names (CP866 as shown), sizes and mark words (0 = marked).
struct BackupBuilder {
  std::string id;  // the user identifier, blank-padded to 2
  const char* const* names = nullptr;
  const std::uint64_t* sizes = nullptr;
  const std::uint16_t* marks = nullptr;
  int name_count = 0;
  int next = 0;                    // the next PC name to look at
  std::uint32_t running_start = 0;
};

void backup_builder_begin(BackupBuilder& b, std::string_view id, const char* const* names,
                          const std::uint64_t* sizes, const std::uint16_t* marks, int count);
// Fills the next 512-byte catalogue block (zeros behind its entries): 1 when at least one
// entry went in, -1 when no marked name is left.
int backup_builder_next_block(BackupBuilder& b, std::uint8_t* block);

// The blocks a PC file takes: (size + 511) / 512, and one for an empty file, which would
// otherwise end its catalogue block and go unlisted.
std::uint32_t backup_file_blocks(std::uint64_t bytes);

// Checks the marked files before anything is written: every name without blanks, every file
// under 65536 blocks and every start within 16 bits. The number of marked files, or -1 with
// `why` (CP866) and `name` (the name at fault) set.
int backup_plan_check(const char* const* names, const std::uint64_t* sizes,
                      const std::uint16_t* marks, int count, std::string& why, std::string& name);
