/*
 * Keeps a tape's directory as a 2048-byte image in a DMA buffer and turns it into lines and
 * entries for the dialogs. tape_dir_create must come first; then tape_dir_read or tape_dir_clear
 * gives the image its contents. To append, call tape_dir_count, then tape_dir_add, then
 * tape_dir_write and tape_dir_finish with the tape at its start. `count` is shared and changes
 * meaning: listing leaves out hidden entries, counting includes them, and tape_dir_add places its
 * entry by the counted value.
 */
#include "lador/tape_directory.h"

#include <cstdio>
#include <cstring>

#include "lador/ebcdic.h"
#include "platform/dos/ascii.h"
#include "platform/console/cp866.h"
#include "tape/error_routine.h"
#include "tape/strings.h"

namespace {

const char* op_name() { return " Каталог МЛ "_cp; }

std::uint8_t* entry_at(const TapeDirectory& dir, int index) {
  // Steps over the 12 unused bytes at the end of each record: index 27 is slot 2 of record 1, at
  // 512 + 40 = 552.
  return dir.image() + (index / kTapeDirPerRecord) * kTapeDirRecord +
         (index % kTapeDirPerRecord) * kTapeDirEntrySize;
}

void report(int code, const TapeDrive& drive) { error_box(op_name(), mt_error_text(drive, code)); }

// One stored name field as CP866 text of `width` characters (not cut).
void decode_field(const std::uint8_t* src, int width, bool pat, char* dest) {
  if (pat) {
    ebcdic_to_pc_n(dest, src, width);
  } else {
    std::memcpy(dest, src, static_cast<std::size_t>(width));
    // `dest` therefore needs width + 1 bytes, hence the 7- and 3-byte arrays of the callers.
    dest[width] = '\0';
  }
}

// A name from tape as it may be shown: control bytes and NULs as '?'.
void shown_field(char* text, int width) {
  // A NUL left inside the field would end the "%s" early and shift the columns after it.
  for (int i = 0; i < width; ++i)
    if (ascii::is_control(text[i])) text[i] = '?';
}

// Writes `text` (NUL-terminated, at most width) blank-padded into a stored field.
void store_field(std::uint8_t* dest, const char* text, int width, std::uint8_t blank) {
  // Stops at `width` as well as at a NUL, so a text that fills the field needs no terminator.
  int i = 0;
  for (; i < width && text[i] != '\0'; ++i) dest[i] = static_cast<std::uint8_t>(text[i]);
  for (; i < width; ++i) dest[i] = blank;
}

}  // namespace

void tape_dir_create(TapeDirectory& dir, TapeDrive& drive, const pc::DmaBuffer& buffer) {
  dir.drive = &drive;
  dir.buffer = &buffer;
  // The lines point into this object's own text, so a plain copy of the structure would still
  // point at the original. The image itself is not touched here.
  for (int i = 0; i < kTapeDirMax; ++i) dir.lines[i] = dir.line_text[i];
  dir.count = 0;
  dir.total_bytes = 0;
}

void tape_dir_clear(TapeDirectory& dir) {
  std::memset(dir.image(), kEbcdicBlank, kTapeDirBytes);
  // The end marker in the first byte makes listing and counting stop at once, whatever the blanks
  // after it.
  dir.image()[0] = kTapeDirEnd;
  dir.count = 0;
  dir.total_bytes = 0;
}

int tape_dir_read(TapeDirectory& dir) {
  TapeDrive& drive = *dir.drive;
  int r = mt_command(drive, MT_CMD_REWIND, 1);
  if (r < 0) {
    report(r, drive);
    return -1;
  }
  for (int i = 0; i < kTapeDirRecords; ++i) {
    r = mt_read_block(drive, dma_far_at(*dir.buffer, i * kTapeDirRecord), kTapeDirRecord);
    // Only a full 512 bytes goes on to the next record; a short count and an error code both fall
    // through to the failure path.
    if (r == kTapeDirRecord) continue;
    // The result of this rewind is dropped, so `r` still tells which message to show.
    mt_command(drive, MT_CMD_REWIND, 1);
    // A short record would leave stale bytes listed as entries: the structure is wrong.
    if (r >= 0) {
      error_box(op_name(), " Недопустимая структура каталога МЛ "_cp);
    } else {
      report(r, drive);
    }
    // The image may be partly overwritten by now, so the old list must not stay in use.
    dir.count = 0;
    dir.total_bytes = 0;
    return -1;
  }
  r = mt_command(drive, MT_CMD_REWIND, 1);
  // Runs before the rewind is judged: if that rewind failed, -1 is returned although the entries
  // are already listed.
  tape_dir_list(dir);
  if (r < 0) {
    report(r, drive);
    return -1;
  }
  return 1;
}

int tape_dir_write(TapeDirectory& dir) {
  for (int i = 0; i < kTapeDirRecords; ++i) {
    const int r = mt_write_block(*dir.drive, dma_far_at(*dir.buffer, i * kTapeDirRecord), kTapeDirRecord);
    // Stops at the first failure; records written before it are already on the tape.
    if (r < 0) {
      report(r, *dir.drive);
      return -1;
    }
  }
  return 1;
}

int tape_dir_finish(TapeDirectory& dir) {
  int r = mt_command(*dir.drive, MT_CMD_WRITE_TM, 3);
  // Skipped when the tape marks failed, so `r` keeps the first error for the report.
  if (r >= 0) r = mt_command(*dir.drive, MT_CMD_REWIND, 1);
  if (r < 0) {
    report(r, *dir.drive);
    return -1;
  }
  return 1;
}

bool tape_dir_is_pat(const std::uint8_t* name2) {
  // The type alone tells an entry's coding: CP866 "PAT" is 0x50 0x41 0x54 and does not match. Only
  // three bytes count, so a longer type beginning with them matches too.
  return name2[0] == 0xD7 && name2[1] == 0xC1 && name2[2] == 0xE3;
}

void tape_dir_entry_split(const std::uint8_t* entry, char* name1, char* name2, char* id) {
  const bool pat = tape_dir_is_pat(entry + TDE_NAME2);
  decode_field(entry + TDE_NAME1, 6, pat, name1);
  decode_field(entry + TDE_NAME2, 6, pat, name2);
  decode_field(entry + TDE_ID, 2, pat, id);
  str_cut_at_blank(name1, 6);
  str_cut_at_blank(name2, 6);
  str_cut_at_blank(id, 2);
}

void tape_dir_list(TapeDirectory& dir) {
  dir.count = 0;
  dir.total_bytes = 0;
  for (int i = 0; i < kTapeDirMax; ++i) {
    const std::uint8_t* e = entry_at(dir, i);
    // The markers are tested on the raw byte, before any decoding, so they work alike for both
    // codings.
    if (e[0] == kTapeDirEnd) break;
    if (e[0] == kTapeDirHidden) continue;
    const bool pat = tape_dir_is_pat(e + TDE_NAME2);
    char n1[7], n2[7], id[3];
    decode_field(e + TDE_NAME1, 6, pat, n1);
    decode_field(e + TDE_NAME2, 6, pat, n2);
    decode_field(e + TDE_ID, 2, pat, id);
    // Low byte first: 0x2C 0x01 is 300 blocks, which adds 153600 to the total.
    const std::uint16_t size = static_cast<std::uint16_t>(e[TDE_SIZE] | e[TDE_SIZE + 1] << 8);

    FileEntry& f = dir.entries[dir.count];
    // The entry gets copies to cut, while n1, n2 and id keep their blanks so that the columns of
    // the line stay aligned.
    std::memcpy(f.name1, n1, sizeof n1);
    std::memcpy(f.name2, n2, sizeof n2);
    std::memcpy(f.id, id, sizeof id);
    str_cut_at_blank(f.name1, 6);
    str_cut_at_blank(f.name2, 6);
    str_cut_at_blank(f.id, 2);
    f.size = size;
    f.start_block = 0;
    // Taken from the place in the image, not from the list: if entry 2 is hidden, entry 3 becomes
    // entries[1] but keeps tape file 3.
    f.tape_file = static_cast<std::uint16_t>(i + 1);

    shown_field(n1, 6);
    shown_field(n2, 6);
    shown_field(id, 2);
    // At most 6 + 1 + 6 + 1 + 2 + 1 + 5 = 22 characters and a NUL, within the 26 bytes of a line.
    std::snprintf(dir.line_text[dir.count], kTapeDirLineSize, "%s %s %s %u", n1, n2, id,
                  static_cast<unsigned>(size));
    ++dir.count;
    // Even 100 entries of 65535 blocks make 3355392000 bytes, which fits 32 bits.
    dir.total_bytes += std::uint32_t{size} * 512u;
  }
}

int tape_dir_count(TapeDirectory& dir) {
  // Reaches 100 when there is no end marker. The entries, lines and total of the last listing are
  // left as they were.
  int n = 0;
  while (n < kTapeDirMax && entry_at(dir, n)[0] != kTapeDirEnd) ++n;
  dir.count = n;
  return n;
}

int tape_dir_find(TapeDirectory& dir, char* id, char* name1, char* name2) {
  // The cuts change the caller's own buffers, which must be writable. Stored names are cut the
  // same way, so padding does not affect the comparison.
  str_cut_at_blank(id, 2);
  str_cut_at_blank(name1, 6);
  str_cut_at_blank(name2, 6);
  for (int i = 0; i < kTapeDirMax; ++i) {
    const std::uint8_t* e = entry_at(dir, i);
    if (e[0] == kTapeDirEnd) return -1;
    if (e[0] == kTapeDirHidden) continue;
    char n1[7], n2[7], eid[3];
    tape_dir_entry_split(e, n1, n2, eid);
    if (std::strcmp(eid, id) == 0 && std::strcmp(n1, name1) == 0 && std::strcmp(n2, name2) == 0)
      return 0;
  }
  return 1;
}

bool tape_dir_full(const TapeDirectory& dir) { return dir.count >= kTapeDirMax; }

bool pc_text_has_ebcdic(const char* text) {
  for (; *text != '\0'; ++text)
    if (pc_to_ebcdic_char(static_cast<std::uint8_t>(*text)) == kNoEbcdic) return false;
  return true;
}

bool tape_dir_name_is_marker(const char* name1, bool pat) {
  int c = static_cast<unsigned char>(name1[0]);
  // Tests the byte that would be stored. In CP866 '[' is 0x5B, so a Name1 of "[A" is a marker
  // unless the entry is PAT. An empty name skips conversion and is no marker.
  if (pat && c != '\0') c = pc_to_ebcdic_char(static_cast<std::uint8_t>(c));
  return c == kTapeDirEnd || c == kTapeDirHidden;
}

int tape_dir_add(TapeDirectory& dir, const char* id, const char* name1, const char* name2,
                 std::uint16_t size) {
  if (tape_dir_full(dir) || dir.count < 0) return -1;
  // Zeroed and one byte longer than strncpy may fill, so each copy ends in a NUL; longer arguments
  // are cut to the field.
  char cid[3] = {}, c1[7] = {}, c2[7] = {};
  std::strncpy(cid, id, 2);
  std::strncpy(c1, name1, 6);
  std::strncpy(c2, name2, 6);
  const bool pat = std::strncmp(c2, "PAT", 3) == 0;
  if (tape_dir_name_is_marker(c1, pat)) return -1;
  std::uint8_t blank = ' ';
  if (pat) {
    // All three are checked before any conversion or change to the image, so a refusal leaves the
    // directory as it was.
    if (!pc_text_has_ebcdic(cid) || !pc_text_has_ebcdic(c1) || !pc_text_has_ebcdic(c2)) return -1;
    pc_to_ebcdic_padded(cid, 2);
    pc_to_ebcdic_padded(c1, 6);
    pc_to_ebcdic_padded(c2, 6);
    blank = kEbcdicBlank;
  }
  // `n` is the entry's number, from 1. Its place is the one where the old end marker stood, which
  // Name1 now overwrites.
  const int n = ++dir.count;
  std::uint8_t* e = entry_at(dir, n - 1);
  store_field(e + TDE_NAME1, c1, 6, blank);
  store_field(e + TDE_NAME2, c2, 6, blank);
  store_field(e + TDE_ID, cid, 2, blank);
  e[TDE_SIZE] = static_cast<std::uint8_t>(size & 0xFF);
  e[TDE_SIZE + 1] = static_cast<std::uint8_t>(size >> 8);
  int_to_ebcdic4(n, e + TDE_NUMBER);
  // After entry 25 the bytes 500-511 are filled and the end marker goes to byte 512, where entry
  // 26 will start. After entry 26 it simply follows, at byte 532.
  if (n % kTapeDirPerRecord == 0 && n < kTapeDirMax) {
    std::uint8_t* record = dir.image() + (n / kTapeDirPerRecord - 1) * kTapeDirRecord;
    std::memset(record + kTapeDirPerRecord * kTapeDirEntrySize, kTapeDirHidden,
                kTapeDirRecord - kTapeDirPerRecord * kTapeDirEntrySize);
    record[kTapeDirRecord] = kTapeDirEnd;
  } else {
    // For the 100th entry this is byte 2036, in the last record's unused tail.
    e[kTapeDirEntrySize] = kTapeDirEnd;
  }
  return 1;
}

void int_to_ebcdic4(int number, std::uint8_t* dest) {
  std::memset(dest, 0xF0, 4);
  // 25 becomes F0 F0 F2 F5. A number above 9999 keeps its last four digits, and zero or less gives
  // four zeros.
  for (int i = 3; i >= 0 && number > 0; --i) {
    dest[i] = static_cast<std::uint8_t>(0xF0 + number % 10);
    number /= 10;
  }
}

bool pc_to_ebcdic_padded(char* text, int width) {
  if (!pc_text_has_ebcdic(text)) return false;
  // Measured before the loop rewrites the text. A text longer than `width` is converted whole and
  // gets no padding; a shorter one needs a buffer of at least `width` bytes.
  const int len = static_cast<int>(std::strlen(text));
  for (int i = 0; i < len; ++i)
    text[i] = static_cast<char>(pc_to_ebcdic_char(static_cast<std::uint8_t>(text[i])));
  for (int i = len; i < width; ++i) text[i] = static_cast<char>(kEbcdicBlank);
  return true;
}
