// The driver of ganvik and lorvan: one operation per call, every wait bounded on the clock,
// settings copied at each open from the program's running DriveSettings record.
//
// Results: 0 success, 1 retries used up, 2 tape mark, 3 end of tape; -1 bad tape (also no
// interface at open), -2 drive not selected, -3 write protected, -4 load-point marker met,
// -5 hardware error, -6 programming error, -7 data lost, -8 record longer than the transfer,
// -9 driver not open, -10 time-out. Operations 32, 96 and 192 give their value instead.
//
// Time-outs: 300000 ms more when the drive is rewinding as the operation starts, then 7000 ms
// per operation (count times 7000 for a space); ganvik's reset has exactly 10 ms, lorvan's
// reset 7000 like any other operation. On expiry the line is acknowledged and -10 comes back.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"
#include "tape/drive_settings.h"

enum class TapeDrvFlavour {
  ganvik,  // reset waits at most 10 ms
  lorvan,  // reset waits like any other operation
};
void tape_drv_set_flavour(TapeDrvFlavour flavour);

// The running record that each open copies; set once at start-up. Without one the driver
// opens with type 0 and no retries. The record must outlive every open.
void tape_drv_use_settings(const DriveSettings* running);

// The settings copied at the last open. ganvik's manual operations change the retries and the
// rewrite flag here after opening.
struct TapeDrvSettings {
  std::uint8_t type_code = 0;   // OR-ed into every command byte: 0x00, 0x20, 0x40, 0x80
  int write_retries = 0;        // write, tape mark, write with extended gap
  int read_retries = 0;
  int op_retries = 0;           // space forward and back
  int rewrite_with_gap = 0;     // not 0: a write that used up its retries goes again as 6
};
TapeDrvSettings& tape_drv_settings();

// One operation: 1 read, 2 write, 3 one tape mark, 4 space forward, 6 write with extended gap,
// 13 space back, 15 rewind, 16 reset, 32 status (РОШ << 8 | РС), 64 open, 96 records of the
// last space not passed, 128 close, 192 DMA residue. count is the byte count for 1, 2 and 6
// (1 to 65536, inside one DMA page, else -6) and the record count for 4 and 13 (0 passes
// nothing; more than 256 goes in pieces of 256, stopping at the first result that is not 0).
// A read gives 0, not a length: the length is count minus the DMA residue (192). Any other
// code is written to the command register as it is, waited for and decoded, without retries.
int tape_drv_op(int op, unsigned count, pc::FarPtr buffer);

// Programs DMA channel 0 for a transfer (direction 1 device to memory, else memory to device)
// without touching the controller; the command tests start raw commands after it.
void tape_dma_start(int direction, unsigned count, pc::FarPtr buffer);

// The handler of interrupt line 5 while the driver is open.
void tape_drv_irq5();

bool tape_drv_is_open();
