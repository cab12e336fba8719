// The block layer of a save set: the tape file of fixed-size blocks between the labels.
//
// Block header (bytes 0-255, little-endian):
//   0 header size 256, 2 operating system 0x0400, 4 subsystem 1, 6 block kind (1 data, 2 XOR),
//   8 block number (32 bit, from 1, XOR blocks counted), 12-31 zero, 32 structure level 0x0101,
//   34 volume number 1, 36 block CRC (32 bit), 40 block size (32 bit), 44 flags (bit 0: the
//   block CRC is not computed), 48 save-set name (count byte, the name, NUL), 80 file id (three
//   words), 86 directory id (1, 1, 1), 92 file name (count byte, the name, NUL), 220 record type,
//   221 record attributes, 222 record size, 224 bucket size, 225 VFC size, 226 longest record,
//   228 allocated blocks (32 bit), 232-253 zero, 254 header checksum (16 bit).
// The file fields (80-85, 92-231) describe the file whose data the block continues at its start.
// Both check values are computed with both check fields zero: the block CRC over the whole
// block, the header checksum over its 256 bytes. "No CRC" leaves only the block CRC out: the
// header checksum is always written and always checked.
//
// Records follow the header; a data block's free tail is one null record. After every group of
// data blocks the writer adds one XOR block (their bytes 256 to the end XOR-ed together); XOR
// blocks are recognised by their kind when reading and passed over, never used for repair.
//
// Failures are shown through the program's error routine (tape/error_routine.h) when they happen;
// callers only see the result.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine/machine.h"
#include "tape/mt_driver.h"

namespace vmsbackup {

// Blocks of up to 65535 bytes are read (VMS writes 8192, 9000, 32256 and more); the reader's
// buffer must hold kMaxBlockSize bytes.
inline constexpr std::size_t kMaxBlockSize = 65535;
// Blocks written, and the XOR group written.
inline constexpr std::size_t kWriteBlockSize = 8192;
inline constexpr std::uint16_t kWriteGroupSize = 10;
inline constexpr std::uint32_t kBlockFlagNoCrc = 1;

enum : std::uint16_t { BLOCK_DATA = 1, BLOCK_XOR = 2 };

enum BlockResult : int {
  BB_DATA = 0,       // a data block is in the buffer
  BB_TAPE_MARK = 1,  // the end of the set's blocks
  BB_ERROR = 3,      // shown
  BB_MISSING = 4,    // a block was missing (shown once); the block that came is in the buffer
};

struct BackupBlockReader {
  TapeDrive* drive = nullptr;
  const pc::DmaBuffer* buffer = nullptr;  // kMaxBlockSize bytes or more
  std::uint32_t current = 0;              // number of the last block read
  std::uint32_t expected = 1;             // number of the next data block
  std::uint16_t kind = 0;                 // of the last block read
  std::size_t length = 0;                 // bytes of the last block read
  std::uint32_t block_size = kWriteBlockSize;  // of the set, from its summary
  std::uint16_t group_size = kWriteGroupSize;  // of the set, from its summary (0: no XOR blocks)
};

void bb_reader_init(BackupBlockReader& r, TapeDrive& drive, const pc::DmaBuffer& buffer);
// Starts over for the next save set: the numbering from 1, the default geometry.
void bb_reader_restart(BackupBlockReader& r);
// Takes the set's geometry from its summary: 1, or -1 after " Недопустимые паpаметpы в summary "
// when the block size is absent, below 512 or above kMaxBlockSize.
int bb_set_geometry(BackupBlockReader& r, std::uint32_t block_size, std::uint16_t group_size);
// One block from tape with its checks: BB_DATA (any kind), BB_TAPE_MARK or BB_ERROR. A block
// must hold at least the header, name its own header size and a block size equal to the bytes
// read; the header checksum is always checked, the block CRC unless the block's flag says
// there is none.
int bb_read_raw(BackupBlockReader& r);
// The next data block: XOR blocks are passed over, a block that comes again (a number below
// the expected one) is read past, and a gap is reported once and the count taken up from the
// block that came. `block` points at the buffer, `length` is its size in bytes.
int bb_read_next(BackupBlockReader& r, const std::uint8_t*& block, std::size_t& length);

struct BackupBlockWriter {
  TapeDrive* drive = nullptr;
  const pc::DmaBuffer* data = nullptr;      // kWriteBlockSize bytes or more
  const pc::DmaBuffer* xor_block = nullptr; // kWriteBlockSize bytes or more
  std::size_t fill = 256;                   // where the next record goes
  std::uint32_t next_number = 1;
  int group_pos = 1;                        // data blocks of the current group written, plus 1
  bool no_crc = false;
  std::string set_name;
  // The current file, for the file fields of the headers.
  std::string file_name;
  std::uint16_t file_number = 0;
  std::uint32_t allocated = 0;
  std::array<std::uint8_t, 32> record_attributes{};
  bool no_file_fields = true;               // the next header carries no file fields
  std::uint16_t last_type = 0;              // of the last record put
  long rewritten = 0;                       // writes that had to be made twice
  bool failed = false;                      // a block could not be written; nothing more goes
  bool stopped_by_user = false;             // Esc during a write (that block is on tape)
};

void bb_writer_init(BackupBlockWriter& w, TapeDrive& drive, const pc::DmaBuffer& data,
                    const pc::DmaBuffer& xor_block, bool no_crc, std::string_view set_name);
// The file the next records belong to (called when its file record is built).
void bb_set_file_info(BackupBlockWriter& w, std::string_view name,
                      const std::array<std::uint8_t, 32>& record_attributes,
                      std::uint32_t allocated, std::uint16_t file_number);
// The most data one record may hold.
inline constexpr std::size_t kMaxRecordData = kWriteBlockSize - 256 - 16;
// Puts one record (type, data, VBN for data records): 1, or -1 after a write failure (shown).
int bb_put_record(BackupBlockWriter& w, std::uint16_t type, const std::uint8_t* data,
                  std::size_t size, std::uint32_t vbn);
// Writes the last block when it holds a record: 1, or -1 (shown). No XOR block follows it.
int bb_flush_last(BackupBlockWriter& w);
// Blocks written so far, XOR blocks included (the block count of EOF1).
inline std::uint32_t bb_block_count(const BackupBlockWriter& w) { return w.next_number - 1; }

// Inner steps, open to tests: the check values of a block as stored.
void bb_seal_block(std::uint8_t* block, std::size_t length, bool no_crc);

}  // namespace vmsbackup
