// The directory of a Ладор tape: tape file 0, four 512-byte records and a tape mark.
//
// Layout of the 2048 bytes: record r holds entries 25r+1 to 25r+25, 20 bytes each, in bytes
// 0-499; bytes 500-511 hold no entry (filled with 0x18 once the record's 25th entry is
// written). An entry:
//   0-5   Name1, blank-padded        6-11  Name2 (the file's type), blank-padded
//   12-15 entry number n, 4 EBCDIC digits (0xF0 + digit)
//   16-17 user ID, blank-padded      18-19 size, 16-bit little-endian (512-byte data records)
// An entry whose Name2 begins with EBCDIC "PAT" holds its three names in EBCDIC (blank 0x40);
// every other entry holds them in CP866 (blank 0x20). A first byte 0x5B ends the directory;
// a first byte 0x18 marks an entry that is not listed but still counts (its tape file is
// there). An empty directory is 2048 bytes of 0x40 with 0x5B in byte 0.
//
// Tape file k (k >= 1) belongs to directory entry k, so a listed entry keeps its entry number
// (`FileEntry::tape_file`): the tape file to read for it, whatever 0x18 entries came before.
//
// Results: 1 for success, -1 for failure after the failure has been shown through the
// program's error routine.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"
#include "tape/mt_driver.h"

inline constexpr int kTapeDirBytes = 2048;
inline constexpr int kTapeDirRecord = 512;
inline constexpr int kTapeDirRecords = 4;
inline constexpr int kTapeDirEntrySize = 20;
inline constexpr int kTapeDirPerRecord = 25;
inline constexpr int kTapeDirMax = 100;
inline constexpr int kTapeDirLineSize = 26;  // a list line and its NUL
inline constexpr std::uint8_t kTapeDirEnd = 0x5B;
inline constexpr std::uint8_t kTapeDirHidden = 0x18;

// Offsets inside an entry.
enum : int {
  TDE_NAME1 = 0,
  TDE_NAME2 = 6,
  TDE_NUMBER = 12,
  TDE_ID = 16,
  TDE_SIZE = 18,
};

// A listed entry as the dialogs use it: the names as CP866 text, each cut at its first blank.
struct FileEntry {
  char id[3] = {};
  char name1[7] = {};
  char name2[7] = {};
  std::uint16_t size = 0;         // 512-byte blocks
  std::uint16_t start_block = 0;  // used by the backup and volume tools
  std::uint16_t tape_file = 0;    // the entry's number in the directory = its tape file
};

struct TapeDirectory {
  TapeDrive* drive = nullptr;
  // The directory image; the program's DMA buffer of at least kTapeDirBytes.
  const pc::DmaBuffer* buffer = nullptr;
  char line_text[kTapeDirMax][kTapeDirLineSize] = {};
  const char* lines[kTapeDirMax] = {};
  FileEntry entries[kTapeDirMax];
  // After tape_dir_read / tape_dir_list: the listed entries. After tape_dir_count: every entry
  // before the end marker, 0x18 ones included (tape_dir_add relies on this).
  int count = 0;
  std::uint32_t total_bytes = 0;  // the listed sizes times 512

  std::uint8_t* image() const { return buffer->data(); }
};

// The far address `offset` bytes into a DMA buffer (a buffer never crosses a 64 KiB page).
inline pc::FarPtr dma_far_at(const pc::DmaBuffer& buffer, int offset) {
  const std::uint32_t linear = buffer.far().linear() + static_cast<std::uint32_t>(offset);
  return {static_cast<std::uint16_t>(linear >> 4), static_cast<std::uint16_t>(linear & 15)};
}

void tape_dir_create(TapeDirectory& dir, TapeDrive& drive, const pc::DmaBuffer& buffer);
// An empty directory; count 0.
void tape_dir_clear(TapeDirectory& dir);
// Rewinds, reads the four records and lists them; rewinds again. A record shorter than 512
// bytes, or a tape mark before the fourth, is " Недопустимая структура каталога МЛ ".
int tape_dir_read(TapeDirectory& dir);
// Writes the four records at the current position.
int tape_dir_write(TapeDirectory& dir);
// Three tape marks, then a rewind.
int tape_dir_finish(TapeDirectory& dir);
// Builds the lines, the entries, the count and the total from the image.
void tape_dir_list(TapeDirectory& dir);
// Counts the entries before the end marker (0x18 ones included), stores and returns it.
int tape_dir_count(TapeDirectory& dir);
// Looks up a name given as CP866 text (each argument is cut at its first blank, within 2, 6
// and 6 characters); every entry is compared in its own coding, 0x18 entries are passed over.
// 0 found, -1 the end marker came first, 1 all 100 places searched.
int tape_dir_find(TapeDirectory& dir, char* id, char* name1, char* name2);
// Whether the directory has room for one more entry (count as tape_dir_count leaves it).
bool tape_dir_full(const TapeDirectory& dir);
// Whether an entry with this Name1 (CP866; stored in EBCDIC when `pat`) would begin with the
// end marker or the hidden mark, so that it, and every entry after it, would not be listed.
bool tape_dir_name_is_marker(const char* name1, bool pat);
// Appends an entry after `count` entries (as tape_dir_count leaves it) and moves the end
// marker. -1 without a change when the directory is full, a name of a PAT entry holds a
// character without an EBCDIC code, or Name1 would read as a marker (nothing is shown: the
// caller checks first).
int tape_dir_add(TapeDirectory& dir, const char* id, const char* name1, const char* name2,
                 std::uint16_t size);

// Writes `number` (0-9999) as 4 EBCDIC digits, leading zeros as 0xF0.
void int_to_ebcdic4(int number, std::uint8_t* dest);
// Converts a NUL-terminated CP866 text in place to EBCDIC and pads it with the EBCDIC blank to
// `width`, without a terminator. False (the text untouched) when a character has no code.
bool pc_to_ebcdic_padded(char* text, int width);
// Whether every character of `text` has an EBCDIC code.
bool pc_text_has_ebcdic(const char* text);
// Whether the 6 bytes of a stored Name2 begin with EBCDIC "PAT".
bool tape_dir_is_pat(const std::uint8_t* name2);
// The three stored names of an entry as CP866 text, each NUL-terminated (`id` holds 3 bytes,
// the names 7) and cut at the first blank; a PAT entry is converted from EBCDIC.
void tape_dir_entry_split(const std::uint8_t* entry, char* name1, char* name2, char* id);
