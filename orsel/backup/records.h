// The records a save set's blocks carry and their attribute lists.
//
// Record header (16 bytes, little-endian): 0 data size (16 bit, unsigned), 2 type, 4 flags,
// 8 for data records the virtual block number (VBN, from 1) of the file's first 512-byte block
// that the record carries, 12 spare. Summary and file records hold a 16-bit structure level
// (0x0101) and then attributes: 16-bit length, 16-bit code, the value. Every walk here is
// bounded by its record and block: a length that runs past the end is a format error.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vmsbackup {

inline constexpr std::size_t kBlockHeaderSize = 256;
inline constexpr std::size_t kRecordHeaderSize = 16;
inline constexpr std::uint16_t kStructureLevel = 0x0101;

enum RecordType : std::uint16_t {
  REC_NULL = 0,
  REC_SUMMARY = 1,
  REC_VOLUME = 2,
  REC_FILE = 3,
  REC_VBN = 4,
};

// Summary attribute codes.
enum : std::uint16_t {
  BSA_SSNAME = 1,
  BSA_COMMAND = 2,
  BSA_USERNAME = 4,
  BSA_DATE = 6,
  BSA_SYSVER = 8,
  BSA_DRIVEID = 11,
  BSA_BACKVER = 12,
  BSA_BLOCKSIZE = 13,
  BSA_XORSIZE = 14,
};
// File attribute codes.
enum : std::uint16_t {
  BSA_FILENAME = 42,
  BSA_FID = 44,
  BSA_FILESIZE = 46,
  BSA_RECATTR = 52,
  BSA_CREDATE = 54,
};

// Record formats (low nibble of record-attribute byte 0) and record attribute bits (byte 1).
enum : std::uint8_t {
  RFM_UDF = 0,
  RFM_FIX = 1,
  RFM_VAR = 2,
  RFM_VFC = 3,
  RFM_STM = 4,
  RFM_STMLF = 5,
  RFM_STMCR = 6,
};
inline constexpr std::uint8_t RAT_FTN = 0x01;
inline constexpr std::uint8_t RAT_CR = 0x02;
inline constexpr std::uint8_t RAT_PRN = 0x04;
inline constexpr std::uint8_t RAT_BLK = 0x08;

struct RecordHeader {
  std::uint16_t size = 0;
  std::uint16_t type = 0;
  std::uint32_t flags = 0;
  std::uint32_t vbn = 0;
};

// The records of one block, from offset 256 up to the block's length.
class RecordWalk {
 public:
  RecordWalk(const std::uint8_t* block, std::size_t length) : block_(block), length_(length) {}
  // The next record: true with its header and data, false at the end. A record whose data runs
  // past the block sets error() and ends the walk.
  bool next(RecordHeader& header, const std::uint8_t*& data);
  bool error() const { return error_; }
  std::size_t offset() const { return pos_; }

 private:
  const std::uint8_t* block_;
  std::size_t length_;
  std::size_t pos_ = kBlockHeaderSize;
  bool error_ = false;
};

// Writes a record header at `at`.
void put_record_header(std::uint8_t* at, std::uint16_t size, std::uint16_t type, std::uint32_t vbn);

// One attribute of a summary or file record.
struct Attribute {
  std::uint16_t code = 0;
  const std::uint8_t* value = nullptr;
  std::size_t length = 0;
  std::string_view text() const {
    return {reinterpret_cast<const char*>(value), length};
  }
};
// All attributes of a record's data (structure level first); nullopt when one runs past the end.
std::optional<std::vector<Attribute>> parse_attributes(const std::uint8_t* data, std::size_t size);

// The 32-byte record attributes of a file (attribute 52).
struct RecordAttributes {
  std::uint8_t rtype = 0;     // byte 0: format in the low nibble, organisation in the high one
  std::uint8_t rattrib = 0;   // byte 1
  std::uint16_t rsize = 0;    // bytes 2-3: record size (fixed), longest record (others)
  std::uint32_t hiblk = 0;    // bytes 4-7, high word first: allocated blocks
  std::uint32_t efblk = 0;    // bytes 8-11, high word first: end-of-file block
  std::uint16_t ffbyte = 0;   // bytes 12-13: first free byte in the end-of-file block
  std::uint8_t bktsize = 0;   // byte 14
  std::uint8_t vfcsize = 0;   // byte 15: the fixed control area of VFC records (0 means 2)
  std::uint16_t maxrec = 0;   // bytes 16-17
  std::array<std::uint8_t, 32> raw{};  // the bytes as read or written

  std::uint8_t format() const { return rtype & 0x0F; }
};
RecordAttributes decode_record_attributes(const std::uint8_t* value, std::size_t length);
std::array<std::uint8_t, 32> encode_record_attributes(const RecordAttributes& a);

// A file's size in bytes by the VMS rule: (end-of-file block - 1) x 512 + first free byte.
std::uint64_t file_size(const RecordAttributes& a);
// The end-of-file position of a file of `size` bytes: block size / 512 + 1, byte size % 512.
void set_file_size(RecordAttributes& a, std::uint64_t size);
// 512-byte blocks of `size` bytes rounded up, and that rounded up to a multiple of 3 (the
// allocation written).
std::uint64_t used_blocks(std::uint64_t size);
std::uint64_t allocated_blocks(std::uint64_t size);

// How a file's data comes to the PC.
enum class RecordLayout {
  raw,          // the bytes as they are (FIX without carriage control, UDF, unknown)
  variable,     // VAR: length-prefixed records, each a line
  vfc,          // VFC: as VAR, the fixed control area of each record skipped
  stream,       // STM, STMLF, STMCR: the bytes as they are, the line ends in them
  fixed_lines,  // FIX with carriage control: CR LF after each record
};
RecordLayout record_layout(const RecordAttributes& a);
// The fixed control area of a VFC record.
inline std::size_t vfc_size(const RecordAttributes& a) { return a.vfcsize == 0 ? 2 : a.vfcsize; }

// Record attributes written for a text file (VAR with carriage control) of `size` bytes in its
// record form with its longest record, and for any other file (FIX 512) of `size` bytes.
RecordAttributes text_file_attributes(std::uint64_t size, std::uint16_t longest);
RecordAttributes binary_file_attributes(std::uint64_t size);

// --- Summary record ---

struct SummaryInfo {
  std::string set_name;
  std::string command;
  std::string user;
  std::string os_version;
  std::string device;
  std::string backup_version;
  std::optional<std::uint64_t> date;
  std::uint32_t block_size = 0;    // 0 when absent
  std::uint16_t group_size = 0;    // 0 when absent (and also a valid value: no XOR blocks)
  bool has_block_size = false;
  bool has_group_size = false;
};
std::optional<SummaryInfo> parse_summary(const std::uint8_t* data, std::size_t size);
// The summary record data: codes 1, 2, 6, 12, 13, 14; texts filled to even length with a blank,
// the whole filled with zeros to a multiple of 16.
std::vector<std::uint8_t> build_summary(std::string_view set_name, std::string_view command,
                                        std::uint64_t date, std::uint32_t block_size,
                                        std::uint16_t group_size);

// --- File record ---

struct FileInfo {
  std::string name;  // attribute 42, as the save set has it
  RecordAttributes attrs;
  bool has_attrs = false;
  std::uint64_t size = 0;  // by the VMS rule
  std::uint64_t created = 0;
};
// nullopt for a format error (an attribute past the end, no name, a name longer than 255).
std::optional<FileInfo> parse_file_record(const std::uint8_t* data, std::size_t size);
// The file record data: codes 42, 44 (file number, 1, 1), 46 (allocated blocks), 52, 54; the
// whole filled with zeros to a multiple of 16.
std::vector<std::uint8_t> build_file_record(std::string_view vms_name, std::uint16_t file_number,
                                            const RecordAttributes& attrs, std::uint64_t created);

// Little-endian access.
inline std::uint16_t get16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::uint32_t get32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}
inline std::uint64_t get64(const std::uint8_t* p) {
  return std::uint64_t{get32(p)} | std::uint64_t{get32(p + 4)} << 32;
}
inline void put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void put64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace vmsbackup
