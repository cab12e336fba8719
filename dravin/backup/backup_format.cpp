/*
 * Converts between the byte layout of a backup file and C++ values, and between PC names and the
 * two catalogue name fields. Decode and encode mirror each other offset by offset, so a change to
 * one needs the same change in the other. The name functions are not exact inverses: PROG.SRC is
 * stored as PROG and SOURCE and comes back as PROG.SOU. No state is kept, and callers must supply
 * buffers of full size.
 */
#include "dravin/backup/backup_format.h"

#include <algorithm>
#include <cstring>

namespace {

// Low byte first on any host: the bytes 34 12 read as 0x1234.
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
void put_le16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

// `text` blank-padded and cut to `width` into `out`.
void pad_field(std::string_view text, char* out, std::size_t width) {
  // The blanks go down first, so a short text keeps them behind it; no NUL is added.
  std::memset(out, ' ', width);
  text.copy(out, std::min(width, text.size()));
}

}  // namespace

BackupCatalogEntry backup_entry_decode(const std::uint8_t* p) {
  BackupCatalogEntry e;
  e.size = le16(p);
  e.start = le16(p + 2);
  std::memcpy(e.name1, p + 4, 6);
  std::memcpy(e.name2, p + 10, 6);
  std::memcpy(e.id, p + 16, 2);
  return e;
}

void backup_entry_encode(const BackupCatalogEntry& entry, std::uint8_t* p) {
  put_le16(p, entry.size);
  put_le16(p + 2, entry.start);
  std::memcpy(p + 4, entry.name1, 6);
  std::memcpy(p + 10, entry.name2, 6);
  std::memcpy(p + 16, entry.id, 2);
  std::memset(p + 18, 0, 6);
}

void backup_make_header(std::uint8_t* buffer, int file_number, int catalog_blocks) {
  std::memset(buffer, 0, kBackupHeaderSize);
  if (file_number < 0) file_number = 0;
  // Two digits: below 100 with a leading zero, from 100 on the first two digits.
  std::string digits = std::to_string(file_number);
  if (digits.size() < 2) digits.insert(0, 1, '0');
  buffer[0] = 0x7B;
  buffer[1] = 0x7F;
  buffer[2] = static_cast<std::uint8_t>(0xF0 + (digits[0] - '0'));
  buffer[3] = static_cast<std::uint8_t>(0xF0 + (digits[1] - '0'));
  buffer[4] = 0x15;
  buffer[5] = static_cast<std::uint8_t>(catalog_blocks);
}

int backup_header_blocks(const std::uint8_t* header, int length) {
  if (length < 6 || header[0] != 0x7B || header[1] != 0x7F || header[4] != 0x15) return -1;
  // One byte, 0 to 255, so a count is never mistaken for -1.
  return header[5];
}

int backup_catalog_blocks_for(int file_count) {
  // 21 files give 41 / 21 = 1 block, 22 give 42 / 21 = 2, none gives 0.
  return (file_count + kBackupEntriesPerBlock - 1) / kBackupEntriesPerBlock;
}

void split_pc_name(std::string_view pc_name, char name1[6], char name2[6]) {
  const std::size_t dot = pc_name.find('.');
  if (dot == std::string_view::npos) {
    pad_field(pc_name, name1, 6);
    pad_field({}, name2, 6);
    return;
  }
  const std::string_view ext = pc_name.substr(dot + 1);
  std::string_view type = ext;
  // Only the whole extension in capitals matches: "src" stays as it is, and so does the "B.SRC" of
  // A.B.SRC.
  if (ext == "SRC" || ext == "SOU") type = "SOURCE";
  else if (ext == "TXT") type = "TEXT";
  pad_field(pc_name.substr(0, dot), name1, 6);
  pad_field(type, name2, 6);
}

std::string backup_field_text(const char* field, std::size_t width) {
  std::size_t n = 0;
  while (n < width && field[n] != ' ' && field[n] != '\0') ++n;
  return std::string(field, n);
}

std::string backup_entry_pc_name(std::string_view name1, std::string_view name2) {
  std::string_view ext;
  if (name2 == "SOURCE") ext = "SOU";
  else if (name2.starts_with("TEXT")) ext = "TXT";
  else if (name2 == "ASSEMB") ext = "ASM";
  else if (name2.starts_with("PAT")) ext = name2.substr(3);
  else ext = name2.substr(0, 3);
  std::string name(name1);
  if (!ext.empty()) {  // no trailing dot for an empty type
    name += '.';
    name += ext;
  }
  // Searched after the extension is joined, so that its dot is the one kept: X+Y.Z with TEXT
  // becomes X+Y.Z.TXT, then X$Y$Z.TXT.
  const std::size_t last_dot = name.rfind('.');
  for (std::size_t i = 0; i < name.size(); ++i)
    if (name[i] == '+' || (name[i] == '.' && i != last_dot)) name[i] = '$';
  return name;
}
