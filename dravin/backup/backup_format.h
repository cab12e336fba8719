// The bytes of a Ладор backup file: the 512-byte header record, the 24-byte catalogue entries
// (21 to a 512-byte block) and the names they hold. Pure functions on byte buffers; the tape
// side is in backup_catalog.h and backup_transfer.h.
//
// A backup file is one tape file: the header, then a stream of 512-byte blocks packed sixteen
// to an 8192-byte record (the catalogue blocks first, then each file's data), then two tape
// marks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kBackupBlockSize = 512;
inline constexpr int kBackupRecordSize = 8192;
inline constexpr int kBackupBlocksPerRecord = kBackupRecordSize / kBackupBlockSize;
inline constexpr int kBackupHeaderSize = 512;
inline constexpr int kBackupEntrySize = 24;
inline constexpr int kBackupEntriesPerBlock = 21;
// Sizes and starts are 16-bit block counts.
inline constexpr std::uint32_t kBackupMaxBlocks = 0xFFFF;

// One catalogue entry as stored. Names are CP866, blank-padded, not NUL-terminated.
struct BackupCatalogEntry {
  std::uint16_t size = 0;   // blocks
  std::uint16_t start = 0;  // first block, from 0 at the first block after the catalogue
  char name1[6] = {};
  char name2[6] = {};
  char id[2] = {};
};

// Reads the 24 bytes at `p` (bytes 18-23 are not looked at).
BackupCatalogEntry backup_entry_decode(const std::uint8_t* p);
// Writes the 24 bytes at `p`, bytes 18-23 zero.
void backup_entry_encode(const BackupCatalogEntry& entry, std::uint8_t* p);

// The header record (512 bytes at `buffer`) of the backup file written as tape file
// `file_number` (the directory is tape file 0): 7B 7F, the number as two EBCDIC digits (the
// first two decimal digits from 100 on), 15, N, zeros.
void backup_make_header(std::uint8_t* buffer, int file_number, int catalog_blocks);

// The catalogue block count N of a header record of `length` bytes, or -1 when the record is
// not a backup header (too short, or bytes 0, 1 and 4 are not 7B 7F 15).
int backup_header_blocks(const std::uint8_t* header, int length);

// N for n files: ceil(n / 21).
int backup_catalog_blocks_for(int file_count);

// A PC name split into the catalogue's Name1 and Name2 (each exactly 6 characters, blank
// padded): the base before the first '.' cut to 6; the extension SRC or SOU as "SOURCE", TXT
// as "TEXT  ", any other as it is, cut to 6; six blanks without a '.'.
void split_pc_name(std::string_view pc_name, char name1[6], char name2[6]);

// The PC file name (CP866) of a catalogue entry, from Name1 and Name2 each cut at their first
// blank: Name2 "SOURCE" gives .SOU, one that begins TEXT .TXT, ASSEMB .ASM, one that begins PAT
// the rest after PAT, any other its first three characters; an empty extension gives
// no dot. Then every '+', and every '.' but the last, becomes '$'. This is still a tape
// name: a path is made of it with dos::tape_name_path.
std::string backup_entry_pc_name(std::string_view name1, std::string_view name2);

// A blank-padded field cut at its first blank (or NUL).
std::string backup_field_text(const char* field, std::size_t width);
