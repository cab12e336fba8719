// DOS-11 tapes: the 14-byte file headers, RADIX-50 names, and the tape commands of the DOS-11
// tool.
//
// Tape layout, as written and read: per file the header record, the data records (512 bytes
// each; the last holds the rest, a rest of one byte written as two), a tape mark; after the last
// file two tape marks. No labels. The files end at a tape mark where a header is expected.
//
// Header (16-bit words little-endian):
//   0  name, letters 1-6 (two RADIX-50 words)   4  type (one word)
//   6  user code (100), 7 group code (100)      8  protection (1)
//   10 date: (year - 1970) * 1000 + day of the year, 16 bits
//   12 letters 7-9 of the name (RADIX-50), 0 for names of up to six letters
// Some writers write 12-byte headers (the missing word reads as 0). A header whose name and
// type are blank is a deleted entry: the listings and copies pass over it.
//
// Commands end with a rewind, except the copy to tape, whose dialog rewinds.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tivra/core/tape_tool.h"

inline constexpr int kHeaderLength = 14;
inline constexpr int kDos11DateBase = 1970;
// A write that failed before anything reached the tape.
inline constexpr int kNothingWritten = -2;
// The file's header could not be written: a spoilt record may stand where the file was to
// begin.
inline constexpr int kHeaderFailed = -3;

// RADIX-50: three characters a word, from " abcdefghijklmnopqrstuvwxyz$.@0123456789". A word of
// 64000 or more ends the text at its first character.
std::string rad50_decode(const std::uint16_t* words, int count);
// One word per three characters (a short last group padded with blanks). Letters in either
// case, digits, blank, '$' and '.' have their codes; a byte of 128 or more counts as that byte
// less 128; every other character is code 29.
std::vector<std::uint16_t> rad50_encode(std::string_view text);

struct TapeFileHeader {
  std::array<std::uint8_t, kHeaderLength> bytes{};
};

std::uint16_t header_word(const TapeFileHeader& h, int offset);
void header_set_word(TapeFileHeader& h, int offset, std::uint16_t value);

// The tape name of a PC name for a header: up to nine letters (letters 7-9 go into word 12) and
// a type of up to three, RADIX-50 characters only (see tape_pc_name_to_6_3).
std::string hesko_tape_name(std::string_view linux_name);
// Sets words 0-2 and 12 from a tape name "NAME.TYP".
void pc_name_to_header(std::string_view tape_name, TapeFileHeader& h);
// The name of a header in lower case: name (letters 1-9, trailing blanks dropped), '.' and the
// type when there is one.
std::string header_name_to_pc(const TapeFileHeader& h);
// Name and type both blank.
bool header_is_deleted(const TapeFileHeader& h);
// A header for writing: the name, user and group 100, protection 1, the date of `now`.
void hesko_new_header(TapeFileHeader& h, std::string_view tape_name, const dos::DateTime& now);
long hesko_header_date(const TapeFileHeader& h);

// Reads one header record (at most 14 bytes, the header cleared first): 1, 0 at a tape mark,
// -1 after the driver's text.
int hesko_header_read(TapeTool& tool, TapeFileHeader& h);
int hesko_header_write(TapeTool& tool, const TapeFileHeader& h);

// The commands.
void hesko_catalogue(TapeTool& tool, Window* list, int& count, std::int64_t& bytes);
void hesko_checksum(TapeTool& tool, Window* list, const char* tmpl, int& count, std::uint16_t& total);
int hesko_copy_from_tape(TapeTool& tool, const char* tmpl, int confirm, const std::string& dir,
                         Window* status);
// append 1: behind the last file on the tape; 0: from the load point, replacing what the tape
// held. The number of files written, or -1.
int hesko_copy_to_tape(TapeTool& tool, const std::string& dir, const char* const* names,
                       const std::uint64_t* sizes, int count, const std::uint16_t* marks, int confirm,
                       int append, ProgressBar* progress);

// Positions the tape where the next header goes (in place of the second tape mark behind the
// last file; at the load point on an empty tape or one that begins with a tape mark). 1 or -1.
int hesko_find_append_point(TapeTool& tool);
// Writes one PC file. After a failure inside the file the file's tape mark is written, so the
// tape still lists. 1, -1, kNothingWritten when the failure came before the tape moved, or
// kHeaderFailed.
int hesko_write_file(TapeTool& tool, const std::string& dir, const char* name, std::uint64_t size,
                     const std::string& tape_name);
