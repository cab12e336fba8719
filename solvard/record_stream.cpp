/*
 * Packs records into tape blocks and unpacks them again, working directly in the caller's buffer.
 * Reading hands out pointers into the current block and fetches another through record_stream_fill
 * once that block is spent. Writing collects records at position and sends a block through
 * record_stream_put_block only when the next record does not fit, so the last block stays in the
 * buffer until record_stream_flush. Both directions share position and block_length, so a stream
 * serves one direction at a time after record_stream_init.
 */
#include "solvard/record_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/console/cp866.h"
#include "tape/error_routine.h"
#include "tape/labels.h"

namespace {

constexpr std::uint8_t kFill = '^';

const char* bad_record_text() { return " Недопустимая длина записи "_cp; }

std::uint8_t* data(RecordStream& s) { return s.buffer->data(); }

// Returns -1 so that a caller can keep the code, show the box and leave in a single return
// statement.
int fail(RecordStream& s, int code, const char* operation, const char* text) {
  s.error = code;
  error_box(operation, text);
  return -1;
}

// The 'D' length field at the position, or -1 when it is not four digits.
int d_length(const std::uint8_t* p) {
  int n = 0;
  for (int i = 0; i < 4; ++i) {
    if (p[i] < '0' || p[i] > '9') return -1;
    n = n * 10 + (p[i] - '0');
  }
  return n;
}

// Turns the result of a fill into the reader's end signal: 0 gives length 0, a negative result
// gives -1, both with nullptr.
const std::uint8_t* end_of_data(int result, int& length) {
  length = result < 0 ? -1 : 0;
  return nullptr;
}

bool all_fill(const std::uint8_t* p, int n) {
  return std::all_of(p, p + n, [](std::uint8_t c) { return c == kFill; });
}

const std::uint8_t* read_d(RecordStream& s, int& length) {
  // Fill ends a block: the next record is in the next block that does not begin with fill.
  while (s.position >= s.block_length || data(s)[s.position] == kFill) {
    const int n = record_stream_fill(s);
    if (n <= 0) return end_of_data(n, length);
  }
  // With fewer than four bytes left the length field itself would cross the block's end, so n
  // becomes -1 and fails the same test as a malformed field.
  const int left = s.block_length - s.position;
  const std::uint8_t* p = data(s) + s.position;
  const int n = left >= 4 ? d_length(p) : -1;
  if (n < 4 || n > left) {
    fail(s, STREAM_BAD_RECORD, " Чтение блока "_cp, bad_record_text());
    return end_of_data(-1, length);
  }
  s.position += n;
  // The field counts itself: "0009" moves position by 9 and yields 5 bytes of text. "0004" is a
  // valid empty record, so the end of data is told by nullptr, not by length 0.
  length = n - 4;
  return p + 4;
}

const std::uint8_t* read_f(RecordStream& s, int& length) {
  // A zero length would never move position, and the loop below would not end.
  if (s.record_length <= 0) {
    fail(s, STREAM_BAD_RECORD, " Чтение блока "_cp, bad_record_text());
    return end_of_data(-1, length);
  }
  for (;;) {
    if (s.position >= s.block_length) {
      const int n = record_stream_fill(s);
      if (n <= 0) return end_of_data(n, length);
    }
    const std::uint8_t* p = data(s) + s.position;
    const int left = s.block_length - s.position;
    // With 30-byte records in a 100-byte block, three records leave 10 bytes, which are passed
    // over only if all of them are '^'.
    if (s.record_length > left) {
      // A short tail of fill is padding; anything else is a record cut by the block's end.
      if (all_fill(p, left)) {
        s.position = s.block_length;
        continue;
      }
      fail(s, STREAM_BAD_RECORD, " Чтение блока "_cp, bad_record_text());
      return end_of_data(-1, length);
    }
    s.position += s.record_length;
    if (!all_fill(p, s.record_length)) {
      length = s.record_length;
      return p;
    }
  }
}

}  // namespace

void record_stream_init(RecordStream& s, TapeDrive& drive, char mode, const pc::DmaBuffer& buffer,
                        char format, int block_length, int record_length) {
  s.drive = &drive;
  s.buffer = &buffer;
  s.mode = mode;
  s.format = format;
  s.block_length = block_length;
  s.record_length = record_length;
  // For reading, position at block_length looks like a spent block, which makes the first read
  // fetch one.
  s.position = mode == 'r' ? block_length : 0;
  s.block_count = 0;
  s.error = 0;
  s.closed = false;
}

int record_stream_fill(RecordStream& s) {
  const int size = static_cast<int>(std::min<std::size_t>(s.buffer->size(), kStreamMaxBlock));
  const int n = mt_read_block(*s.drive, s.buffer->far(), size);
  if (n < 0) return fail(s, n, " Чтение блока "_cp, mt_error_text(*s.drive, n));
  // At a tape mark position and block_length both become 0, so another read would go to the tape
  // again, beyond the mark; callers must stop at the first nullptr.
  s.position = 0;
  s.block_length = n;
  return n;
}

int record_stream_put_block(RecordStream& s) {
  // Tested before the write, so a block over the limit never reaches the tape.
  if (s.block_count >= static_cast<std::uint32_t>(kLabelMaxBlockCount)) {
    return fail(s, STREAM_TOO_MANY_BLOCKS, " Запись блока "_cp, " Файл длиннее 999999 блоков "_cp);
  }
  const int r = mt_write_block(*s.drive, s.buffer->far(), s.block_length);
  if (r < 0) {
    if (r == MT_ERR_ESC) ++s.block_count;  // the block was written before Esc was seen
    return fail(s, r, " Запись блока "_cp, mt_error_text(*s.drive, r));
  }
  s.position = 0;
  ++s.block_count;
  return 1;
}

const std::uint8_t* record_stream_read(RecordStream& s, int& length) {
  if (s.format == 'D') return read_d(s, length);
  if (s.format == 'F') return read_f(s, length);
  fail(s, STREAM_BAD_RECORD, " Чтение блока "_cp, bad_record_text());
  return end_of_data(-1, length);
}

int record_stream_write(RecordStream& s, const std::uint8_t* record, int length) {
  if (s.closed) return -1;
  if (s.format == 'F') {
    // The length argument is not used for 'F'. With 512-byte records and 2048-byte blocks, the
    // fifth record finds position at 2048 and first sends out the full block.
    if (s.position + s.record_length > s.block_length && record_stream_put_block(s) < 0) return -1;
    std::memcpy(data(s) + s.position, record, static_cast<std::size_t>(s.record_length));
    s.position += s.record_length;
    return 1;
  }
  // Tested before the buffer is touched, so a refused text leaves the records already collected
  // intact. Four digits count to 9999, which holds the text to 9995 bytes even in larger blocks.
  if (length < 0 || length > stream_max_text(s.block_length) || length + 4 > 9999) {
    return fail(s, STREAM_RECORD_TOO_LONG, " Запись блока "_cp, bad_record_text());
  }
  // In a 2048-byte block at position 2040, a 4-byte text still fits exactly; a 5-byte text gives
  // 2040 > 2039, so the last 8 bytes become fill and the block goes out.
  if (s.position > s.block_length - length - 4) {
    std::memset(data(s) + s.position, kFill, static_cast<std::size_t>(s.block_length - s.position));
    if (record_stream_put_block(s) < 0) return -1;
  }
  // the four digits as two pairs from a table: one division instead of a chain of four
  static constexpr char kPairs[] =
      "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
      "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";
  // Must be taken after the possible block write above, which sets position back to 0.
  std::uint8_t* field = data(s) + s.position;
  // A 5-byte text gives n = 9: pair 0 is "00" and pair 9 is "09", together "0009". The 9999 limit
  // above keeps n / 100 inside the table.
  const int n = length + 4;
  std::memcpy(field, kPairs + 2 * (n / 100), 2);
  std::memcpy(field + 2, kPairs + 2 * (n % 100), 2);
  if (length > 0) std::memcpy(data(s) + s.position + 4, record, static_cast<std::size_t>(length));
  s.position += length + 4;
  return 1;
}

int record_stream_flush(RecordStream& s) {
  if (s.closed) return 1;
  // Set before the write, so a second flush returns 1 without writing, whatever this one comes to.
  s.closed = true;
  if (s.position == 0) return 1;
  const int full = s.block_length;
  // record_stream_put_block writes block_length bytes, so the length is cut to what was collected
  // for this one call and put back even if it fails.
  s.block_length = s.position;
  const int r = record_stream_put_block(s);
  s.block_length = full;
  return r;
}

std::uint32_t record_stream_block_count(const RecordStream& s) { return s.block_count; }
