// The record stream of Files-11 labelled tapes: the data blocks of one tape file (between the
// tape mark after its header labels and the one before its trailer labels) as a sequence of
// records, and back.
//
// Formats:
//   'F'  fixed-length records of `record_length` bytes; a record of nothing but '^' is fill and
//        is skipped when reading.
//   'D'  variable-length records: four ASCII digits giving the length of the whole record (the
//        four digits included), then the text without a terminator ("0009HELLO"); the rest of a
//        full block is filled with '^'.
// Every block is written `block_length` long except the last, which is written short; a stream
// with nothing in it writes no block at all.
//
// Reading takes blocks of up to kStreamMaxBlock bytes (foreign tapes use larger blocks than the
// 2048 written here). A damaged block never makes the reader read outside it or loop: a 'D'
// length field that is not four digits, is below 4 or runs past the block, an 'F' record that
// runs past the block, and an 'F' record length of 0 end the data with an error box and -1.
//
// The stream works on the caller's buffer and drive and owns neither.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"
#include "tape/mt_driver.h"

inline constexpr int kStreamMaxBlock = 65535;
// The longest 'D' text a record of a `block_length` block can carry.
inline constexpr int stream_max_text(int block_length) { return block_length - 4; }

// Failures that are not the driver's (RecordStream::error).
enum : int {
  STREAM_BAD_RECORD = -100,     // a damaged record on reading
  STREAM_TOO_MANY_BLOCKS = -101,  // a block beyond what EOF1 can count
  STREAM_RECORD_TOO_LONG = -102,  // a 'D' text longer than a block can carry
};

struct RecordStream {
  TapeDrive* drive = nullptr;
  const pc::DmaBuffer* buffer = nullptr;
  int block_length = 0;   // writing: of every full block; reading: bytes of the block in the buffer
  int record_length = 0;  // of an 'F' record
  int position = 0;       // offset in the buffer of the next record
  char format = 'F';
  char mode = 'r';
  std::uint32_t block_count = 0;  // blocks written so far
  int error = 0;          // the last failure: a driver code or one of STREAM_*; 0 if none
  bool closed = false;    // after record_stream_flush
};

// mode 'r' or 'w'. Reading starts with an empty block (the first read fetches one).
void record_stream_init(RecordStream& s, TapeDrive& drive, char mode, const pc::DmaBuffer& buffer,
                        char format, int block_length, int record_length);

// Reads the next block: its byte count (position 0), 0 at a tape mark (consumed), or -1 after
// the driver's message.
int record_stream_fill(RecordStream& s);
// Writes `block_length` bytes: 1 (position 0, one more block counted), or -1 after the message.
// A write that Esc interrupted has reached the tape and is counted.
int record_stream_put_block(RecordStream& s);

// The next record: a pointer into the buffer and its length in `length`. At the end of the data
// nullptr with length 0 (the tape mark, consumed) or -1 (a failure, already shown).
const std::uint8_t* record_stream_read(RecordStream& s, int& length);

// Appends one record: 'F' takes `record_length` bytes, 'D' `length` bytes of text (at most
// stream_max_text(block_length)). 1, or -1 after a failed block write (shown).
int record_stream_write(RecordStream& s, const std::uint8_t* record, int length);
// Writes what is left as the short last block (nothing when the buffer is empty); the stream
// then takes no more records. 1 or -1.
int record_stream_flush(RecordStream& s);
// Blocks written so far (EOF1's block count).
std::uint32_t record_stream_block_count(const RecordStream& s);
