/*
 * Packs backup records into 8192-byte tape blocks, and reads blocks of up to 65535 bytes back with
 * their checks. When writing, bb_put_record fills the data buffer; once a record does not fit,
 * write_block numbers, XORs and seals the block, passes it to tape_write and prepares the next
 * header. When reading, bb_read_next loops over bb_read_raw and hands out data blocks in rising
 * number order. A writer needs bb_writer_init first and bb_flush_last at the end; after a failed
 * write its failed flag makes bb_put_record and bb_flush_last refuse further work.
 */
#include "orsel/backup/block.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "orsel/backup/crc.h"
#include "orsel/backup/records.h"
#include "platform/console/cp866.h"
#include "tape/error_routine.h"

namespace vmsbackup {

namespace {

const char* const kOpRead = " Чтение блока "_cp;
const char* const kOpWrite = " Запись блока "_cp;

void show_driver_error(const BackupBlockReader& r, int code) {
  error_box(kOpRead, mt_error_text(*r.drive, code));
}

// Two bytes of the field go to the count and the closing NUL, so a 32-byte field takes 30
// characters and longer text is cut. "DEMO" becomes 4, D, E, M, O, 0; the rest of the field is
// left as it was.
void put_counted(std::uint8_t* at, std::size_t field, std::string_view text) {
  const std::size_t n = std::min(text.size(), field - 2);
  at[0] = static_cast<std::uint8_t>(n);
  std::memcpy(at + 1, text.data(), n);
  at[1 + n] = 0;
}

void init_header(const BackupBlockWriter& w, std::uint8_t* b) {
  // Clears the record area too. The XOR buffer depends on this: a group's XOR has to start from
  // zeros. The block number and both check fields stay zero until the block is written.
  std::memset(b, 0, kWriteBlockSize);
  put16(b + 0, 256);
  put16(b + 2, 0x0400);
  put16(b + 4, 1);
  put16(b + 6, BLOCK_DATA);
  put16(b + 32, kStructureLevel);
  put16(b + 34, 1);
  put32(b + 40, kWriteBlockSize);
  put_counted(b + 48, 32, w.set_name);
  put16(b + 86, 1);
  put16(b + 88, 1);
  put16(b + 90, 1);
  if (w.no_file_fields) return;
  put16(b + 80, w.file_number);
  put16(b + 82, 1);
  put16(b + 84, 1);
  put_counted(b + 92, 128, w.file_name);
  const std::uint8_t* ra = w.record_attributes.data();
  b[220] = ra[0];
  b[221] = ra[1];
  b[222] = ra[2];
  b[223] = ra[3];
  b[224] = ra[14];
  b[225] = ra[15];
  b[226] = ra[16];
  b[227] = ra[17];
  put32(b + 228, w.allocated);
}

// x ^= d over n bytes, n a multiple of 64.
void xor_into(std::uint8_t* x, const std::uint8_t* d, std::size_t n) {
#if defined(__SSE2__)
  for (std::size_t i = 0; i < n; i += 64) {
    __m128i* xv = reinterpret_cast<__m128i*>(x + i);
    const __m128i* dv = reinterpret_cast<const __m128i*>(d + i);
    for (int k = 0; k < 4; ++k) _mm_storeu_si128(xv + k, _mm_xor_si128(_mm_loadu_si128(xv + k), _mm_loadu_si128(dv + k)));
  }
#else
  for (std::size_t i = 0; i < n; i += 8) {
    std::uint64_t a, b;
    std::memcpy(&a, x + i, 8);
    std::memcpy(&b, d + i, 8);
    a ^= b;
    std::memcpy(x + i, &a, 8);
  }
#endif
}

bool retry_code(int code) {
  return code == MT_ERR_CHECK || code == MT_ERR_BAD_TAPE || code == MT_ERR_HARDWARE ||
         code == MT_ERR_PROGRAM;
}

// A check or bad-tape error comes after the block went over the head: a spoilt copy of it is on
// the tape, which a later read would stop at.
bool spoilt_copy_on_tape(int code) { return code == MT_ERR_CHECK || code == MT_ERR_BAD_TAPE; }

// Two attempts; a write that fails both times is a failure. 1 written; 0 written, but Esc ends
// the set; -1 failed. A failed attempt leaves no spoilt copy behind: the tape is taken back over
// it, so that the second attempt, or after a failure the trailer, replaces it.
int tape_write(BackupBlockWriter& w, const pc::DmaBuffer& buffer) {
  int rc = mt_write_block(*w.drive, buffer.far(), static_cast<int>(kWriteBlockSize));
  if (rc < 0 && retry_code(rc)) {
    ++w.rewritten;
    if (spoilt_copy_on_tape(rc) && mt_command(*w.drive, MT_CMD_SPACE_REV, 1) != 0) {
      // Where the tape stands is not known: the block is not tried again.
      error_box(kOpWrite, mt_error_text(*w.drive, rc));
      w.failed = true;
      return -1;
    }
    rc = mt_write_block(*w.drive, buffer.far(), static_cast<int>(kWriteBlockSize));
    if (spoilt_copy_on_tape(rc)) mt_command(*w.drive, MT_CMD_SPACE_REV, 1);
  }
  if (rc == MT_ERR_ESC) {
    // The block went to tape before the key was seen.
    error_box(kOpWrite, mt_error_text(*w.drive, rc));
    w.failed = true;
    w.stopped_by_user = true;
    return 0;
  }
  if (rc < 0) {
    error_box(kOpWrite, mt_error_text(*w.drive, rc));
    w.failed = true;
    return -1;
  }
  return 1;
}

// Writes the data block, and the group's XOR block after its last data block unless this is
// the save set's last block.
int write_block(BackupBlockWriter& w, bool last) {
  std::uint8_t* d = w.data->data();
  std::uint8_t* x = w.xor_block->data();
  // The number goes in before sealing, as both check values cover it. The XOR takes only bytes 256
  // and up, so it can be done before the header is final.
  put32(d + 8, w.next_number);
  static_assert((kWriteBlockSize - 256) % 64 == 0);
  xor_into(x + 256, d + 256, kWriteBlockSize - 256);
  bb_seal_block(d, kWriteBlockSize, w.no_crc);
  const int rc = tape_write(w, *w.data);
  if (rc < 0) return -1;
  // A result of 0 means Esc with the block already on tape, so both counters advance before the -1
  // that stops the caller; bb_block_count then includes that block.
  ++w.next_number;
  ++w.group_pos;
  if (rc == 0) return -1;
  // group_pos starts at 1 and is 11 after the tenth data block: blocks 1 to 10 are data, 11 is the
  // XOR block and 12 starts the next group.
  if (w.group_pos > kWriteGroupSize && !last) {
    put32(x + 8, w.next_number);
    put16(x + 6, BLOCK_XOR);
    bb_seal_block(x, kWriteBlockSize, w.no_crc);
    const int xrc = tape_write(w, *w.xor_block);
    if (xrc < 0) return -1;
    ++w.next_number;
    if (xrc == 0) return -1;
    w.group_pos = 1;
    // The XOR block carries no file fields.
    BackupBlockWriter plain = w;
    // Set in a copy, because w's own flag is still needed for the data header below.
    plain.no_file_fields = true;
    init_header(plain, x);
  }
  // The next block's header is built here, from the file details held at this moment; a later
  // bb_set_file_info does not alter it.
  init_header(w, d);
  w.fill = 256;
  return 1;
}

}  // namespace

void bb_seal_block(std::uint8_t* block, std::size_t length, bool no_crc) {
  put32(block + 36, 0);
  put16(block + 254, 0);
  // The flag word is settled before either value is computed, since both cover it, and neither is
  // stored until both are known.
  const std::uint32_t flags = get32(block + 44);
  put32(block + 44, no_crc ? flags | kBlockFlagNoCrc : flags & ~kBlockFlagNoCrc);
  const std::uint32_t crc = no_crc ? 0 : crc32(block, length);
  const std::uint16_t sum = crc16_arc(block, 256);
  put32(block + 36, crc);
  put16(block + 254, sum);
}

void bb_reader_init(BackupBlockReader& r, TapeDrive& drive, const pc::DmaBuffer& buffer) {
  r = BackupBlockReader{};
  r.drive = &drive;
  r.buffer = &buffer;
}

void bb_reader_restart(BackupBlockReader& r) {
  r.current = 0;
  r.expected = 1;
  r.kind = 0;
  r.length = 0;
  r.block_size = kWriteBlockSize;
  r.group_size = kWriteGroupSize;
}

int bb_set_geometry(BackupBlockReader& r, std::uint32_t block_size, std::uint16_t group_size) {
  if (block_size < 512 || block_size > kMaxBlockSize) {
    error_box(kOpRead, " Недопустимые паpаметpы в summary "_cp);
    return -1;
  }
  r.block_size = block_size;
  r.group_size = group_size;
  return 1;
}

int bb_read_raw(BackupBlockReader& r) {
  std::uint8_t* b = r.buffer->data();
  const int n = mt_read_block(*r.drive, r.buffer->far(),
                              static_cast<int>(std::min(r.buffer->size(), kMaxBlockSize)));
  if (n == 0) return BB_TAPE_MARK;
  if (n < 0) {
    show_driver_error(r, n);
    return BB_ERROR;
  }
  const auto len = static_cast<std::size_t>(n);
  // The length is tested first, so that a short block is not judged by bytes left in the buffer
  // from an earlier one.
  if (len < 256 || get16(b) != 256 || get32(b + 40) != len) {
    error_box(kOpRead, " Неверный формат блока "_cp);
    return BB_ERROR;
  }
  const std::uint32_t stored_crc = get32(b + 36);
  const std::uint16_t stored_sum = get16(b + 254);
  put32(b + 36, 0);
  put16(b + 254, 0);
  const bool sum_ok = crc16_arc(b, 256) == stored_sum;
  const bool crc_ok = (get32(b + 44) & kBlockFlagNoCrc) != 0 || crc32(b, len) == stored_crc;
  put32(b + 36, stored_crc);
  put16(b + 254, stored_sum);
  if (!sum_ok) {
    error_box(kOpRead, " Ошибка CRC заголовка "_cp);
    return BB_ERROR;
  }
  if (!crc_ok) {
    error_box(kOpRead, " Ошибка CRC блока "_cp);
    return BB_ERROR;
  }
  // Set only after the checks, so after BB_ERROR these still describe the last block that passed.
  r.length = len;
  r.current = get32(b + 8);
  r.kind = get16(b + 6);
  return BB_DATA;
}

// With 7 expected, a 6 is read past and the 7 after it returned as BB_DATA. If a 9 comes instead,
// the gap is shown, expected becomes 10 and the 9 is returned as BB_MISSING; if that 9 is an XOR
// block, the data block after it carries BB_MISSING.
int bb_read_next(BackupBlockReader& r, const std::uint8_t*& block, std::size_t& length) {
  bool passing_resent = false;
  bool gap = false;
  for (;;) {
    const int rc = bb_read_raw(r);
    if (rc == BB_TAPE_MARK && passing_resent) {
      error_box(kOpRead, " Конец набора вместо блока "_cp);
      return BB_TAPE_MARK;
    }
    if (rc != BB_DATA) return rc;
    if (r.current < r.expected) {
      // A block that came again (rewritten on the tape): read past it.
      passing_resent = true;
      continue;
    }
    passing_resent = false;
    if (r.current > r.expected && !gap) {
      error_box(kOpRead, " Пропущен блок "_cp);
      gap = true;
    }
    // Advanced before the XOR test, because XOR blocks take a number too.
    r.expected = r.current + 1;
    if (r.kind == BLOCK_XOR) continue;
    block = r.buffer->data();
    length = r.length;
    return gap ? BB_MISSING : BB_DATA;
  }
}

void bb_writer_init(BackupBlockWriter& w, TapeDrive& drive, const pc::DmaBuffer& data,
                    const pc::DmaBuffer& xor_block, bool no_crc, std::string_view set_name) {
  w = BackupBlockWriter{};
  w.drive = &drive;
  w.data = &data;
  w.xor_block = &xor_block;
  w.no_crc = no_crc;
  w.set_name = std::string(set_name.substr(0, 30));
  init_header(w, w.data->data());
  init_header(w, w.xor_block->data());
}

void bb_set_file_info(BackupBlockWriter& w, std::string_view name,
                      const std::array<std::uint8_t, 32>& record_attributes,
                      std::uint32_t allocated, std::uint16_t file_number) {
  w.file_name = std::string(name.substr(0, 126));
  w.record_attributes = record_attributes;
  w.allocated = allocated;
  w.file_number = file_number;
}

int bb_put_record(BackupBlockWriter& w, std::uint16_t type, const std::uint8_t* data,
                  std::size_t size, std::uint32_t vbn) {
  if (w.failed || size > kMaxRecordData) return -1;
  std::uint8_t* d = w.data->data();
  const std::size_t free = kWriteBlockSize - w.fill;
  // The record stays in this block if it fills it exactly or leaves at least 32 bytes behind it.
  // With 100 bytes free, 84 data bytes fit exactly and up to 52 fit with room left, while 53 to 83
  // go to a new block.
  if (!(size + 16 == free || size + 48 <= free)) {
    if (free > 0) put_record_header(d + w.fill, static_cast<std::uint16_t>(free - 16), REC_NULL, 0);
    // Concerns the header of the block to come, so it must be set before write_block builds it.
    // File fields are written only when a data record follows a file or data record, that is, when
    // the new block carries on with a file.
    w.no_file_fields = !((w.last_type == REC_FILE || w.last_type == REC_VBN) && type == REC_VBN);
    if (write_block(w, false) < 0) return -1;
  }
  put_record_header(d + w.fill, static_cast<std::uint16_t>(size), type, vbn);
  w.fill += 16;
  w.last_type = type;
  if (size > 0) std::memcpy(d + w.fill, data, size);
  w.fill += size;
  return 1;
}

int bb_flush_last(BackupBlockWriter& w) {
  if (w.failed) return -1;
  if (w.fill == 256) return 1;
  const std::size_t free = kWriteBlockSize - w.fill;
  if (free > 0) put_record_header(w.data->data() + w.fill, static_cast<std::uint16_t>(free - 16), REC_NULL, 0);
  return write_block(w, true);
}

}  // namespace vmsbackup
