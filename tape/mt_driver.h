// The tape driver of the format programs: one `TapeDrive` per program, opened with the five
// drive settings of the command line. Results are 0 or a positive count for success and one of
// the sixteen MT_ERR_* codes for a failure; mt_error_text gives each its fixed message.
//
// Long spaces and file skips run in pieces of 256 records; after each piece, and after each
// record read or written, one waiting key is taken and Esc ends the operation with MT_ERR_ESC
// (the piece or record has completed; the tape is not moved back).
//
// Buffers are far addresses in the machine's conventional memory (pc::DmaBuffer), so the data
// moves by DMA straight into and out of them.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"

struct TapeDrive {
  std::uint16_t drive_type_bits = 0;  // 0x00, 0x20, 0x40, 0x60, OR-ed into every command byte
  std::int16_t write_retries = 0;     // write, write tape mark, write with extended gap
  std::int16_t read_retries = 0;
  std::int16_t op_retries = 0;        // space forward and back
  std::int16_t rewrite_with_gap = 0;  // 1: a write that used up its retries goes again as 6
  std::int16_t is_open = 0;
};

enum : int {
  MT_CMD_READ = 1,
  MT_CMD_WRITE = 2,
  MT_CMD_WRITE_TM = 3,
  MT_CMD_SPACE_FWD = 4,
  MT_CMD_WRITE_GAP = 6,
  MT_CMD_SPACE_REV = 13,
  MT_CMD_REWIND = 15,
  MT_CMD_RESET = 16,
  MT_CMD_SKIP_FILES_FWD = 17,
  MT_CMD_SKIP_FILES_REV = 18,
  MT_CMD_19 = 19,
  MT_CMD_STATUS = 32,
  MT_CMD_OPEN = 64,
  MT_CMD_COUNT = 96,
  MT_CMD_CLOSE = 128,
  MT_CMD_DMA_RESIDUE = 192,
};

enum : int {
  MT_ERR_CHECK = -1,
  MT_ERR_EOF = -2,
  MT_ERR_EOT = -3,
  MT_ERR_BAD_TAPE = -4,
  MT_ERR_NOT_SELECTED = -5,
  MT_ERR_WRITE_PROTECT = -6,
  MT_ERR_MARKER = -7,
  MT_ERR_HARDWARE = -8,
  MT_ERR_PROGRAM = -9,
  MT_ERR_DATA_LOST = -10,
  MT_ERR_LONG_RECORD = -11,
  MT_ERR_NOT_LOADED = -12,
  MT_ERR_OFFLINE = -13,
  MT_ERR_BAD_COMMAND = -14,
  MT_ERR_NO_INTERFACE = -15,
  MT_ERR_ESC = -16,
};

// Stores the settings, opens the driver (probe, reset, hook) and rewinds. Opening an open driver
// does not hook the interrupt a second time. When the rewind fails the driver stays open.
int mt_open(TapeDrive& drive, int type_index, int write_retries, int read_retries,
            int op_retries, int rewrite_with_gap);
// Resets the controller and gives the interrupt back. 0, or MT_ERR_HARDWARE when the
// controller never became ready again (the interrupt is given back all the same).
int mt_close(TapeDrive& drive);
// Every command but the record transfers; unknown codes give MT_ERR_BAD_COMMAND.
int mt_command(TapeDrive& drive, int code, int count);
// Ends the tape with `marks` tape marks behind its first `files` tape files, over whatever is
// there (what a failed write left): from the load point, past `leading` records (a volume label)
// and `files` tape marks. 1, or the driver's error.
int mt_end_tape_behind(TapeDrive& drive, int leading, int files, int marks);
// Bytes read (at most size), 0 for a tape mark, or a failure code.
int mt_read_block(TapeDrive& drive, pc::FarPtr buffer, int size);
// 0 or a failure code; a write-protected tape gives MT_ERR_WRITE_PROTECT before it moves.
int mt_write_block(TapeDrive& drive, pc::FarPtr buffer, int length);
int mt_write_block_gap(TapeDrive& drive, pc::FarPtr buffer, int length);
// The message of failure code -1 to -16 (CP866, centred with blanks); "" for any other code.
const char* mt_error_text(const TapeDrive& drive, int code);

// Inner operations, open to tests.
int mt_execute(TapeDrive& drive, int code, int count, pc::FarPtr buffer);
void mt_irq_handler();
int mt_poll_key();
