// Files between a Ладор copy tape and the PC, their checksums, and the names both ways.
//
// A copy tape: file 0 is the directory (tape_directory.h); tape file k (k >= 1) belongs to
// directory entry k: a 512-byte header record (0x16 0x7F, k as 4 EBCDIC digits, 0x15, zeros),
// the data records of 512 bytes (the last one padded with zeros) and one tape mark. After the
// last file come two more tape marks (three after the directory of an empty tape).
//
// Texts: tape names and everything shown are CP866; PC directories and PC file names are Linux
// paths and names, used whole. A name from the tape becomes a safe PC name inside the chosen
// directory (dos::tape_name_path).
//
// Results: 1 (or a count) for success, -1 for failure after the failure has been shown through
// the program's error routine. Every command sets the current tape file to 0 at its start and
// leaves the tape rewound.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "lador/tape_directory.h"
#include "platform/machine/machine.h"
#include "tape/mt_driver.h"
#include "toolkit/progress_bar.h"

inline constexpr int kCopyBufferSize = 20480;
inline constexpr int kCopyRecord = 512;
inline constexpr int kCopyRecordsPerStep = 30;
// The largest PC file a 16-bit count of 512-byte records can hold.
inline constexpr std::uint64_t kCopyMaxFileBytes = 65535ull * kCopyRecord;

struct CopyTransfer {
  // The tape file the head is in (behind its header), 0 after a rewind. When `past_mark` is
  // set, the head already stands behind that file's tape mark (a file that ended early).
  int current_file = 0;
  bool past_mark = false;
  TapeDrive* drive = nullptr;
  const pc::DmaBuffer* buffer = nullptr;  // kCopyBufferSize bytes at least
  int records_per_step = kCopyRecordsPerStep;
  ProgressBar* progress = nullptr;  // of the running dialog; may be null
};

void copy_transfer_create(CopyTransfer& t, TapeDrive& drive, const pc::DmaBuffer& buffer,
                          int records_per_step = kCopyRecordsPerStep);

// The data records of one file, read in steps of up to records_per_step.
struct TapeRecordReader {
  CopyTransfer* transfer = nullptr;
  int done = 0;
  int per_step = 0;
  int total = 0;
};

TapeRecordReader tape_record_reader(CopyTransfer& t, int records);
// The records read into the buffer (from byte 0), 0 at the normal end of the file, -1 after a
// failure (shown): a driver error, a record that is not 512 bytes, or " Неожиданный конец
// файла " when the tape mark comes early (the head then stands at the start of the next file,
// and the transfer knows it).
int tape_record_reader_step(TapeRecordReader& r);

// Positions the tape behind the header record of tape file k (k after the current file).
// 0, or -1 after a driver error (shown).
int tape_seek_file(CopyTransfer& t, int k);
// The header record of file n+1 in the first 512 bytes of `buffer`.
void make_copy_file_header(std::uint8_t* buffer, int n);

// Copies every entry whose mark is 0 into `target_dir`, in list order; stops at the first file
// that fails. Rewinds at the end. 1, or -1.
int copy_files_from_tape(CopyTransfer& t, const FileEntry* entries, int count,
                         const std::uint16_t* marks, const std::string& target_dir);
// One file, the tape standing behind its header. The PC file is written under a temporary name
// and renamed into place only once it is complete. 1 copied or skipped, -1 failure.
int copy_file_from_tape(CopyTransfer& t, const FileEntry& entry, const std::string& target_dir,
                        const std::string& pc_name);

// Writes the PC files whose mark is 0 (Linux names inside `pc_dir`) as new tape files with
// directory entries under the user ID `id` (its first 2 characters). A file that cannot be
// named, is too large, or is declined is skipped with its message. A failure, Esc included,
// stops the copy at that file: the end marks are written where that file began and the
// directory lists the files that were completed. The number of files written, or -1.
int copy_files_to_tape(CopyTransfer& t, TapeDirectory& dir, const std::string& pc_dir,
                       const char* const* names, const std::uint64_t* sizes, int count,
                       const std::uint16_t* marks, const char* id);
// One PC file as tape file e+1 (the tape positioned by the caller). `records` gets the data
// records written. 1, or -1 (shown).
int copy_file_to_tape(CopyTransfer& t, const std::string& path, int e, std::uint16_t& records);

// The checksums of the entries whose mark is 0: texts[i] gets the sum of entry i (5 columns),
// `shown(i)` is called after each so the caller can bring line i into view, and `total` sums
// the file sums. Stops at the first file that cannot be read; its text then stays empty.
// Rewinds at the end. 1, or -1.
int checksum_tape_files(CopyTransfer& t, const std::uint16_t* marks, const FileEntry* entries,
                        int count, char (*texts)[6], std::uint16_t& total,
                        const std::function<void(int)>& shown);
// The checksum of one file, the tape standing behind its header. 1, or -1 (the sum is then
// not the file's).
int copy_file_checksum(CopyTransfer& t, const FileEntry& entry, std::uint16_t& sum);

// --- Names ---

// The PC name (CP866, 8.3 as a rule) of a tape file from its Name1 and Name2 (as in FileEntry).
std::string tape_name_to_pc_name(const char* name1, const char* name2);
// Name1 and Name2 (6 characters each, blank-padded, NUL-terminated: 7 bytes) of a PC name
// (CP866). ASCII letters are upper-cased first. 1, or -1 after its message: a blank in the name,
// or a PAT or OBJ name that split_pat_obj_name refuses (" Недопустимый формат PAT или OBJ
// имени ").
int pc_name_to_tape_name(const std::string& pc_name, char* name1, char* name2);
// A PAT or OBJ name: the base longer than 2 characters and ending in two digits nn gives Name2
// ext + "0" + nn and Name1 the base without the digits, padded with '.' to 6. False otherwise.
bool split_pat_obj_name(const std::string& base, const std::string& ext, char* name1, char* name2);
// " Файл: ID NAME1 NAME2 уже существует, копировать ?": on " ~Да  " a new name (three words)
// replaces id, name1, name2 (3, 7, 7 bytes) and the result is 0; else 1.
int ask_new_tape_name(char* id, char* name1, char* name2);
